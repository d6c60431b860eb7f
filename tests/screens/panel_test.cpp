// The inventory strip (places added, removed, scrolled, found by name and by point) and the
// panel window's slide and cursor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/tinyxml_node.h"
#include "foundation/xml_loader.h"
#include "foundation/xml_node.h"
#include "screens/panel.h"
#include "tests/support/test_environment.h"

namespace {

// A place of 90 x 80 pixels that records what the strip asks of it.
class FakeMover : public TPanel::IPlaceMover {
public:
    // The mover keeps only an x; y is fixed at 0. The release log belongs to the caller, must
    // outlive the mover's use of it, and may be null.
    FakeMover(const std::string& name, int x, std::vector<std::string>* released, bool taken = false)
        : x_(x), taken_(taken), released_(released) {
        name_ = name;
    }
    void Update(float) override { ++updates; }
    void Draw() override {}
    // A glide lands at once here, so a test can read the strip's final layout without running
    // frames. Whether the place counts as moving is set separately through the moving flag.
    void MoveBy(float dx, float dy) override { ShiftBy(dx, dy); }
    void ShiftBy(float dx, float) override { x_ += static_cast<int>(dx); }
    void SetPositionNow(float x, float) override { x_ = static_cast<int>(x); }
    TPoint GetPosition() const override { return TPoint(x_, 0); }
    void SetPosition(int x, int) override { x_ = x; }
    void Release() override {
        if (released_ != nullptr) released_->push_back(name_);
    }
    bool Matches(const std::string& name) const override { return name == name_; }
    // Both edges count, so a place at 0 covers 0 to 90 and the points 91 to 99 before the next
    // place belong to none.
    bool HitTest(const TPoint& p) const override { return p.x >= x_ && p.x <= x_ + 90 && p.y >= 0 && p.y <= 80; }
    bool IsTaken() const override { return taken_; }
    bool IsMoving() const override { return moving; }

    bool moving = false;
    int updates = 0;

private:
    int x_;
    bool taken_;
    std::vector<std::string>* released_;
};

class StripTest : public ::testing::Test {
protected:
    // Places "p0" .. "p<n-1>" laid out at 100-pixel steps.
    void Fill(int n) {
        // The offset is asked for anew before each place is added, so the places line up behind
        // those already there. The names restart at "p0" on every call: Fill(7) followed by
        // Fill(1) gives two places of that name.
        for (int i = 0; i < n; ++i) {
            strip_.AddPlace(std::make_unique<FakeMover>("p" + std::to_string(i), strip_.GetNextPlaceOffset(false),
                                                        &released_));
        }
    }
    std::vector<int> Xs() const {
        std::vector<int> xs;
        for (const auto& mover : strip_.GetPlaces()) xs.push_back(mover->GetPosition().x);
        return xs;
    }
    // The index counts places marked for removal too, until an Update erases them, so the same
    // index can mean another place afterwards. The cast relies on the tests adding nothing but
    // FakeMovers.
    FakeMover* At(int i) const { return static_cast<FakeMover*>(strip_.GetPlaces()[i].get()); }

    TPanel strip_;
    std::vector<std::string> released_;
};

// Seven places of 100 pixels fill the visible strip. With seven in it the next offset is 700, just
// past the edge, or 600, the last visible slot, when the argument is true. Scrolling to the end
// moves all eight by -100.
TEST_F(StripTest, AnEighthPlaceIsHiddenAtTheRightAndScrollingToTheEndShowsIt) {
    Fill(7);
    EXPECT_EQ(strip_.GetHiddenRight(), 0);
    EXPECT_EQ(strip_.GetNextPlaceOffset(false), 700);
    EXPECT_EQ(strip_.GetNextPlaceOffset(true), 600);
    Fill(1);
    EXPECT_EQ(strip_.GetHiddenRight(), 1);
    strip_.ScrollToEnd();
    EXPECT_EQ(strip_.GetHiddenLeft(), 1);
    EXPECT_EQ(strip_.GetHiddenRight(), 0);
    EXPECT_EQ(Xs(), (std::vector<int>{-100, 0, 100, 200, 300, 400, 500, 600}));
}

// Nine places leave two hidden at the right, so two scrolls of -1 take effect and the third is
// ignored, stopping at -200. The hidden counts and the seven visible places always add up to nine.
TEST_F(StripTest, ScrollingMovesOnePlaceOnlyWhenPlacesAreHiddenOnThatSide) {
    Fill(9);
    strip_.Scroll(1);  // nothing hidden at the left
    EXPECT_EQ(At(0)->GetPosition().x, 0);
    strip_.Scroll(-1);
    EXPECT_EQ(At(0)->GetPosition().x, -100);
    EXPECT_EQ(strip_.GetHiddenLeft(), 1);
    EXPECT_EQ(strip_.GetHiddenRight(), 1);
    strip_.Scroll(-1);
    strip_.Scroll(-1);  // nothing hidden at the right any more
    EXPECT_EQ(At(0)->GetPosition().x, -200);
    EXPECT_EQ(strip_.GetHiddenLeft() + 7 + strip_.GetHiddenRight(), 9);
    strip_.Scroll(1);
    EXPECT_EQ(At(0)->GetPosition().x, -100);
}

TEST_F(StripTest, RemovingTheSecondOfThreeClosesTheGapAndDeletesItOnceItStops) {
    Fill(3);
    At(1)->moving = true;
    strip_.RemovePlace("p1");
    // The removed place moves left together with those after it: "p1" goes from 100 to 0 and "p2"
    // from 200 to 100. Until it is erased, "p1" therefore shares its x with "p0".
    EXPECT_EQ(Xs(), (std::vector<int>{0, 0, 100}));
    // GetCount leaves out a place marked for removal, while GetPlaceCount includes it until it is
    // erased.
    EXPECT_EQ(strip_.GetCount(), 2u);
    strip_.Update(0.1f);  // still moving: stays
    EXPECT_EQ(strip_.GetPlaceCount(), 3);
    At(1)->moving = false;
    strip_.Update(0.1f);
    ASSERT_EQ(strip_.GetPlaceCount(), 2);
    EXPECT_EQ(released_, (std::vector<std::string>{"p1"}));
    // The removal ended the frame's walk: the place after it was not updated in that frame.
    EXPECT_EQ(At(0)->updates, 2);
    EXPECT_EQ(At(1)->updates, 1);
}

TEST_F(StripTest, RemovingTheFirstOfNineScrolledToTheEndMovesThePlacesBeforeIt) {
    Fill(9);
    strip_.ScrollToEnd();
    strip_.RemovePlace("p0");
    EXPECT_EQ(strip_.GetHiddenLeft(), 1);
    EXPECT_EQ(strip_.GetCount(), 8u);
    // Scrolled to the end, the places run from -200 to 600. Nothing stands before "p0", so no
    // place moves, and only the hidden count at the left drops from 2 to 1.
    EXPECT_EQ(Xs(), (std::vector<int>{-200, -100, 0, 100, 200, 300, 400, 500, 600}));
    // With a place after the removed one it is those before it that move right.
    strip_.Update(0.0f);
    strip_.RemovePlace("p5");
    // "p1" to "p4" move right by 100, from -100..200 to 0..300, while "p5" stays at 300 until it
    // is erased. Filling the gap from the left keeps the right end of the strip occupied.
    EXPECT_EQ(Xs(), (std::vector<int>{0, 100, 200, 300, 300, 400, 500, 600}));
    EXPECT_EQ(strip_.GetHiddenLeft(), 0);
}

// The second argument of FindPlace decides whether a taken place may be returned: "held" is found
// with true and passed over with false.
TEST_F(StripTest, FindingByNameAndByPoint) {
    Fill(2);
    strip_.AddPlace(std::make_unique<FakeMover>("held", 200, &released_, true));
    EXPECT_EQ(strip_.FindPlace("p1", true), At(1));
    EXPECT_EQ(strip_.FindPlace("held", true), At(2));
    EXPECT_EQ(strip_.FindPlace("held", false), nullptr);
    EXPECT_EQ(strip_.FindPlace("none", true), nullptr);
    EXPECT_EQ(strip_.PlaceAt(TPoint(150, 40)), At(1));
    EXPECT_EQ(strip_.PlaceAt(TPoint(95, 40)), nullptr);  // the gap
    EXPECT_EQ(strip_.PlaceAt(TPoint(150, 90)), nullptr);
}

TEST_F(StripTest, AnItemRemovedAndAddedAgainInOneFrameKeepsItsNewPlace) {
    Fill(2);
    strip_.RemovePlace("p0");
    strip_.AddPlace(std::make_unique<FakeMover>("p0", strip_.GetNextPlaceOffset(false), &released_));
    // The old "p0" is still at index 0 but marked, so the search passes it over and returns the
    // new one at index 2. Once the old one is erased, the new one moves to index 1.
    EXPECT_EQ(strip_.FindPlace("p0", true), At(2));
    strip_.Update(0.0f);
    ASSERT_EQ(strip_.GetPlaceCount(), 2);
    EXPECT_EQ(strip_.FindPlace("p0", true), At(1));
    // A second removal of the name marks the live place, not the deleted one.
    strip_.RemovePlace("p0");
    strip_.Update(0.0f);
    EXPECT_EQ(strip_.GetPlaceCount(), 1);
    // A name no place has changes nothing.
    strip_.RemovePlace("none");
    EXPECT_EQ(strip_.GetCount(), 1u);
    EXPECT_EQ(Xs(), (std::vector<int>{0}));
}

// A panel 168 pixels high at y 600 with the slide of the fixture.
class PanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        XmlNode text;
        text.LoadFile(testing_support::TestDataPath("screens/panel_move.xml").string());
        TXmlNode root;
        root.Build("file");
        ConvertXmlToBinary(root, text);
        root.Finalize();
        TXmlNode* element = nullptr;
        while (root.NextChild(element)) {
            if (element->IsName("ANIMATOR")) panel_.GetLayers().Load(*element, false);
        }
        panel_.SetPosition(0, 600);
        panel_.SetSize(1280, 168);
        panel_.BuildMoveEffect();
        // A fatal failure in SetUp keeps the test body from running, so a fixture without the
        // slide's animation or handle is reported here and not as a wrong position later.
        ASSERT_NE(panel_.GetLayers().FindAnimation("go"), nullptr);
        ASSERT_NE(panel_.GetLayers().GetHandle("pos"), nullptr);
    }
    IPanel panel_{nullptr};
};

// The hidden position is one panel height below the resting one: 600 + 168 = 768. The slide is
// still running after 0.3 s and over after 0.6 s, and x stays at 0 throughout.
TEST_F(PanelWindowTest, ShowSlidesInFromOneHeightLowerAndHideSlidesOut) {
    panel_.SetPosition(0, 600);
    panel_.Show();
    EXPECT_TRUE(panel_.IsShown());
    EXPECT_TRUE(panel_.IsMoving());
    EXPECT_GT(panel_.GetPosition().y, 750);  // the first frame applies at once
    panel_.Update(0.3f);
    EXPECT_TRUE(panel_.IsMoving());
    panel_.Update(0.3f);
    EXPECT_FALSE(panel_.IsMoving());
    EXPECT_EQ(panel_.GetPosition().y, 600);
    EXPECT_EQ(panel_.GetPosition().x, 0);
    panel_.Hide();
    // The shown state changes as soon as Hide is called, before the panel has slid out.
    EXPECT_FALSE(panel_.IsShown());
    panel_.Update(0.6f);
    EXPECT_EQ(panel_.GetPosition().y, 768);
}

TEST_F(PanelWindowTest, ASlideInProgressAndADisallowedShowBlockShowButNotHide) {
    panel_.Show();
    panel_.Update(0.6f);
    panel_.Hide();
    panel_.Update(0.1f);
    panel_.Show();  // "back" still plays
    EXPECT_FALSE(panel_.IsShown());
    // Lets the slide out finish, so that the next refused Show can be due only to DisableShow.
    panel_.Update(0.6f);
    panel_.DisableShow();
    panel_.Show();
    EXPECT_FALSE(panel_.IsShown());
    panel_.AllowShow();
    panel_.Show();
    panel_.Update(0.6f);
    panel_.DisableShow();
    panel_.Hide();
    EXPECT_FALSE(panel_.IsShown());
}

// The larger side decides: 168 / 336 = 0.5 whether 336 is the width or the height. An item of 40
// would allow 4.2, but the scale stops at 1, so small items are not enlarged.
TEST_F(PanelWindowTest, ItemScaleFitsThePanelHeight) {
    EXPECT_FLOAT_EQ(panel_.GetItemScale(336.0f, 84.0f), 0.5f);
    EXPECT_FLOAT_EQ(panel_.GetItemScale(50.0f, 336.0f), 0.5f);
    EXPECT_FLOAT_EQ(panel_.GetItemScale(40.0f, 40.0f), 1.0f);
}

}  // namespace
