// The strip movers: immediate shifts, the one-second glide and its end, a scroll during a glide,
// the place's release and ownership, the calls passed on to the place, and a place removed from
// the strip while it glides.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/entity.h"
#include "screens/collect_panel.h"
#include "screens/panel.h"
#include "screens/panel_mover.h"

namespace {

// A 90 x 80 place that records what reaches it.
struct PlaceLog {
    std::vector<std::string> calls;
    int deleted = 0;
};

class FakePlace : public IPanelTask {
public:
    FakePlace(const std::string& name, int x, int y, PlaceLog* log) : IPanelTask(true), log_(log) {
        name_ = name;
        position_ = TPoint(x, y);
    }
    ~FakePlace() override { ++log_->deleted; }

    TVec2 GetSize() const override { return TVec2(100.0f, 80.0f); }
    void SetPosition(int x, int y) override { position_ = TPoint(x, y); }
    void Update(float) override { log_->calls.push_back("update"); }
    void Draw() override { log_->calls.push_back("draw"); }
    bool HitTest(const TPoint& p) override { return p.x == position_.x; }
    bool OnMouseDown(const TPoint&) override { return Log("down"); }
    bool OnMouseUp(const TPoint&) override { return Log("up"); }
    bool OnMouseMove(const TPoint&) override { return Log("move"); }
    void Save(TXmlNode&) override {}
    void Restore(TXmlNode&) override {}
    bool IsTaken() const override { return taken; }
    bool IsAnimating() const override { return false; }
    void Show() override {}
    void Hide() override {}
    bool IsOpen() const override { return true; }
    std::string Collect(const std::string&) override { return std::string(); }
    bool HasTarget(const std::string& name) const override { return name == name_; }
    void ClearEntity() { log_->calls.push_back("clear"); }

    bool taken = false;

private:
    bool Log(const std::string& call) {
        log_->calls.push_back(call);
        return false;  // a different answer from the movers' own defaults
    }
    PlaceLog* log_;
};

using Mover = TPlaceMover<FakePlace>;

std::string Str(const TPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
std::string Str(const TVec2& v) { return std::to_string(v.x) + "," + std::to_string(v.y); }

std::unique_ptr<Mover> MakeMover(int x, int y, PlaceLog* log) {
    return std::make_unique<Mover>(std::make_unique<FakePlace>("key", x, y, log));
}

TEST(PanelMoverTest, AShiftLandsInTheSameFrameAndLeavesTheMoverAtRest) {
    PlaceLog log;
    auto mover = MakeMover(300, 60, &log);
    mover->ShiftBy(-100.0f, 0.0f);
    EXPECT_EQ(Str(mover->GetPosition()), Str(TPoint(200, 60)));
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(Str(mover->GetFrom()), Str(TVec2(200.0f, 60.0f)));
    EXPECT_EQ(Str(mover->GetTo()), Str(TVec2(200.0f, 60.0f)));
    // Later frames keep it there: the mover writes its own value back every frame.
    for (int i = 0; i < 5; ++i) mover->Update(0.1f);
    EXPECT_EQ(Str(mover->GetPosition()), Str(TPoint(200, 60)));
    // A position set on the target alone is overwritten by the mover's next frame.
    mover->SetPosition(10, 10);
    mover->Update(0.1f);
    EXPECT_EQ(Str(mover->GetPosition()), Str(TPoint(200, 60)));
    mover->SetPositionNow(555.7f, 20.0f);
    EXPECT_EQ(Str(mover->GetPosition()), Str(TPoint(555, 20)));
    mover->Update(0.1f);
    EXPECT_EQ(Str(mover->GetPosition()), Str(TPoint(555, 20)));
}

TEST(PanelMoverTest, AGlideEasesOverOneSecondAndEndsExactlyAtItsAim) {
    PlaceLog log;
    auto mover = MakeMover(300, 60, &log);
    mover->MoveBy(100.0f, 0.0f);
    EXPECT_TRUE(mover->IsMoving());
    EXPECT_EQ(Str(mover->GetFrom()), Str(TVec2(300.0f, 60.0f)));
    EXPECT_EQ(Str(mover->GetTo()), Str(TVec2(400.0f, 60.0f)));
    std::vector<int> xs;
    for (int frame = 0; frame < 9; ++frame) {
        mover->Update(0.1f);
        EXPECT_TRUE(mover->IsMoving()) << frame;
        EXPECT_EQ(mover->GetPosition().y, 60);
        xs.push_back(mover->GetPosition().x);
    }
    // Forward all the way, slow at both ends, near the middle at half time.
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]);
    EXPECT_LT(xs[1] - xs[0], xs[5] - xs[4]);
    EXPECT_LT(xs[8] - xs[7], xs[5] - xs[4]);
    EXPECT_NEAR(xs[5], 350, 6);
    EXPECT_LT(xs.back(), 400);
    for (int frame = 0; frame < 3; ++frame) mover->Update(0.1f);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(Str(mover->GetPosition()), Str(TPoint(400, 60)));
    EXPECT_EQ(Str(mover->GetFrom()), Str(TVec2(400.0f, 60.0f)));
    mover->Update(0.1f);
    EXPECT_EQ(Str(mover->GetPosition()), Str(TPoint(400, 60)));

    // A second glide starts from where the first one ended.
    mover->MoveBy(0.0f, -50.0f);
    for (int frame = 0; frame < 12; ++frame) mover->Update(0.1f);
    EXPECT_EQ(Str(mover->GetPosition()), Str(TPoint(400, 10)));
    EXPECT_FALSE(mover->IsMoving());
}

TEST(PanelMoverTest, AScrollDuringAGlideMovesTheWholeGlide) {
    PlaceLog log;
    auto mover = MakeMover(300, 60, &log);
    mover->MoveBy(100.0f, 0.0f);
    for (int frame = 0; frame < 4; ++frame) mover->Update(0.1f);
    const int before = mover->GetPosition().x;
    mover->ShiftBy(-100.0f, 0.0f);
    EXPECT_EQ(mover->GetPosition().x, before - 100);  // at once
    EXPECT_TRUE(mover->IsMoving());
    EXPECT_EQ(Str(mover->GetTo()), Str(TVec2(300.0f, 60.0f)));
    for (int frame = 0; frame < 10; ++frame) mover->Update(0.1f);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(Str(mover->GetPosition()), Str(TPoint(300, 60)));
}

TEST(PanelMoverTest, ThePlaceIsOwnedReleasedOnceAndReachedByTheStripsCalls) {
    PlaceLog log;
    {
        auto mover = MakeMover(7, 0, &log);
        EXPECT_EQ(mover->GetName(), "key");
        EXPECT_EQ(Str(mover->GetSize()), Str(TVec2(100.0f, 80.0f)));
        EXPECT_TRUE(mover->Matches("key"));
        EXPECT_FALSE(mover->Matches("ke"));
        EXPECT_TRUE(mover->HitTest(TPoint(7, 0)));
        EXPECT_FALSE(mover->HitTest(TPoint(8, 0)));
        EXPECT_FALSE(mover->OnMouseDown(TPoint(0, 0)));
        EXPECT_FALSE(mover->OnMouseUp(TPoint(0, 0)));
        EXPECT_FALSE(mover->OnMouseMove(TPoint(0, 0)));
        EXPECT_FALSE(mover->IsTaken());
        mover->GetTarget()->taken = true;
        EXPECT_TRUE(mover->IsTaken());
        mover->Update(0.0f);
        mover->Draw();
        EXPECT_EQ(log.calls, (std::vector<std::string>{"down", "up", "move", "update", "draw"}));
    }
    EXPECT_EQ(log.deleted, 1);  // the place goes with its mover

    log = PlaceLog();
    auto mover = MakeMover(0, 0, &log);
    mover->Release();
    EXPECT_EQ(log.calls, std::vector<std::string>{"clear"});
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(mover->GetTarget(), nullptr);
    // A released mover answers like an empty one and touches nothing.
    mover->Release();
    mover->Update(0.1f);
    mover->ShiftBy(5.0f, 0.0f);
    EXPECT_TRUE(mover->IsTaken());
    EXPECT_FALSE(mover->Matches("key"));
    EXPECT_EQ(Str(mover->GetPosition()), Str(TPoint(0, 0)));
    mover.reset();
    EXPECT_EQ(log.deleted, 1);

    // A cleared target is left to its owner.
    FakePlace kept("kept", 0, 0, &log);
    {
        TSimpleMover<FakePlace> simple{std::unique_ptr<FakePlace>(&kept)};
        EXPECT_EQ(simple.GetName(), "");
        EXPECT_FALSE(simple.Matches("kept"));
        simple.ClearTarget();
    }
    EXPECT_EQ(log.deleted, 1);
}

// A strip place of the inventory glides while the strip is asked to remove it: the place stays
// until its glide ends, and the strip's shift still closes the gap.
TEST(PanelMoverTest, APlaceRemovedDuringItsGlideLeavesTheStripOnceItStops) {
    IPanel panel(nullptr);
    CActivePanel content(&panel);
    content.SetRect(TRect(100, 600, 800, 680));
    // The key's place owns it; the lamp's only shows it and leaves the strip without deleting it.
    auto key = std::make_unique<CEntity>("key", nullptr, nullptr);
    auto lampEntity = std::make_unique<CEntity>("lamp", nullptr, nullptr);
    content.Add(key.get());
    EXPECT_EQ(content.PutBack(std::move(key)), nullptr);
    content.Add(lampEntity.get());
    content.PutBackShared(lampEntity.get());
    TPanel& strip = content.GetStrip();
    TPanel::IPlaceMover* lamp = strip.FindPlace("lamp", true);
    ASSERT_NE(lamp, nullptr);
    const TPoint start = lamp->GetPosition();
    lamp->MoveBy(0.0f, -40.0f);
    content.Update(0.5f);
    content.Remove("lamp");
    EXPECT_EQ(lamp->GetPosition().x, start.x - 100);
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(strip.GetPlaceCount(), 2) << frame;
        content.Update(0.1f);
    }
    for (int frame = 0; frame < 5 && strip.GetPlaceCount() == 2; ++frame) content.Update(0.1f);
    EXPECT_EQ(strip.GetPlaceCount(), 1);
    EXPECT_EQ(strip.GetPlaces()[0]->GetName(), "key");
    EXPECT_EQ(Str(strip.GetOffset()), Str(TPoint(0, 0)));
}

}  // namespace
