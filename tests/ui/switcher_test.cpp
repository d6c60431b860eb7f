// The scene switchers on a real device: the zoom placement, a view switch with and without a
// hot-spot (what the switcher shows of its two captures, the view change behind it and the
// screen handed back with the view-switch flag cleared), the close-ups closed at the start with
// the zoom taken from the close-up's layer, and the shot switcher leaving the flag alone.
#include "quest/view_switcher.h"

#include "animation/anim_function.h"
#include "quest/view.h"
#include "tests/ui/switcher_fixture.h"
#include "quest/view_fader.h"

namespace {

TEST(SwitcherZoomTest, ScaleAndPlacement) {
    struct Case {
        TRect area;
        TVec2 backBuffer;
        float scale;
        TVec2 position;
    };
    const Case cases[] = {
        // 320 x 240 about (320, 240): k = 4, limited; moved to cover the screen's top left.
        {TRect(160, 120, 480, 360), TVec2(1280, 768), 1.3f, TVec2(832.0f, 499.2f)},
        // The same on a narrower back buffer: only the visible 1024 columns need covering.
        {TRect(160, 120, 480, 360), TVec2(1024, 768), 1.3f, TVec2(794.0f, 499.2f)},
        // Taller than wide: the height chooses; 400 high is limited, 700 high is not.
        {TRect(590, 184, 690, 584), TVec2(1280, 768), 1.3f, TVec2(640.0f, 384.0f)},
        {TRect(590, 34, 690, 734), TVec2(1280, 768), 768.0f / 700.0f, TVec2(640.0f, 384.0f)},
        // Larger than the screen: no zoom.
        {TRect(0, 0, 1400, 900), TVec2(1280, 768), 1.0f, TVec2(640.0f, 384.0f)},
        // A tiny corner spot: limited, and pulled back to cover the canvas.
        {TRect(0, 0, 10, 10), TVec2(1280, 768), 1.3f, TVec2(832.0f, 499.2f)},
        // The lower right: moved to cover the right and bottom edges.
        {TRect(795, 496, 895, 596), TVec2(1280, 768), 1.3f, TVec2(448.5f, 269.4f)},
    };
    for (const Case& c : cases) {
        float k = 0.0f;
        TVec2 p;
        ComputeSwitcherZoom(c.area, c.backBuffer, k, p);
        EXPECT_NEAR(k, c.scale, 1e-5) << c.area.left << "," << c.area.top;
        EXPECT_NEAR(p.x, c.position.x, 0.01) << c.area.left << "," << c.area.top;
        EXPECT_NEAR(p.y, c.position.y, 0.01) << c.area.left << "," << c.area.top;
    }
}

TVec2 LastPoint(CAnimator& animator, const char* function) {
    auto* pos = DynamicCast<CAnimFunction2D>(animator.FindAnimation("start")->FindFunction(function));
    return pos != nullptr ? pos->GetPoints().GetKeys().back().value : TVec2(-1, -1);
}

}  // namespace

TEST_F(SwitcherTest, ViewSwitchZoomsChangesTheViewBehindItsPictureAndHandsTheScreenBack) {
    CQuest* quest = quest_.get();
    IView* hall = quest->FindView("hall");
    ViewSwitchFlag = 1;
    const std::vector<DWORD> live = Draw();
    auto* switcher = new CViewSwitcher(quest, "garden", "door");
    // The switcher has the quest's place; the zoom of "start" is aimed at the door.
    EXPECT_EQ(GetTopOpenWindow(), switcher);
    EXPECT_FALSE(IsOpen(quest));
    EXPECT_EQ(switcher->GetLayers().GetCurrentAnimationName(), "start");
    auto* scale = DynamicCast<CAnimFunction1D>(switcher->GetLayers().FindAnimation("start")->FindFunction("scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->GetPoints().GetKeys().front().value, 1.0f);
    EXPECT_NEAR(scale->GetPoints().GetKeys().back().value, 1.3f, 1e-6);
    EXPECT_NEAR(LastPoint(switcher->GetLayers(), "pos").x, 832.0f, 0.01);
    EXPECT_NEAR(LastPoint(switcher->GetLayers(), "pos").y, 499.2f, 0.01);
    // What shows is the capture of the hall, both halves of it.
    std::vector<DWORD> pixels = Draw();
    EXPECT_EQ(At(live, 500, 400), kRed);
    EXPECT_EQ(At(live, 1000, 400), kBlack);  // the hall's picture ends short of it
    for (int x : {0, 500, 880, 1000, 1279}) EXPECT_EQ(At(pixels, x, 400), At(live, x, 400)) << x;

    Step(0.5f);  // zooming: the hall's top-left quarter grows toward the screen's corner
    EXPECT_EQ(quest->GetActiveView(), hall);
    // The captured hall grows to the right with the zoom.
    EXPECT_EQ(At(Draw(), 1000, 400), kRed);

    Step(0.6f);  // "start" has ended: the view change ran behind the picture
    EXPECT_EQ(hall->GetValue("log"), "oc");
    ASSERT_NE(quest->GetActiveView(), nullptr);
    EXPECT_EQ(quest->GetActiveView()->GetName(), "garden");
    EXPECT_EQ(quest->FindView("box"), nullptr);  // the garden does not link the box
    EXPECT_EQ(ProfileString("cur_view"), "garden");
    EXPECT_EQ(switcher->GetLayers().GetCurrentAnimationName(), "end");
    EXPECT_EQ(ViewSwitchFlag, 1);
    EXPECT_FALSE(IsOpen(quest));
    EXPECT_EQ(At(Draw(), 500, 400), kGreen);  // the new capture, still the switcher's picture

    Step(0.5f);
    EXPECT_TRUE(Near(At(Draw(), 100, 400), 0, 127, 0));

    Step(0.6f);  // "end" has ended: the quest has the screen back, live
    EXPECT_EQ(GetTopOpenWindow(), quest);
    EXPECT_EQ(ViewSwitchFlag, 0);
    pixels = Draw();
    EXPECT_EQ(At(pixels, 500, 400), kGreen);
    EXPECT_EQ(At(pixels, 1000, 400), kBlack);
}

// No hot-spot, or one that names no layer: "switch" holds the old picture, then the same change.
TEST_F(SwitcherTest, WithoutAZoomAreaTheSwitcherPlaysSwitch) {
    for (const char* hotspot : {"", "nowhere"}) {
        CQuest* quest = quest_.get();
        const std::string target = quest->GetActiveView()->GetName() == "hall" ? "garden" : "hall";
        auto* switcher = new CViewSwitcher(quest, target, hotspot);
        EXPECT_EQ(switcher->GetLayers().GetCurrentAnimationName(), "switch") << hotspot;
        Step(1.1f);
        EXPECT_EQ(quest->GetActiveView()->GetName(), target) << hotspot;
        EXPECT_EQ(At(Draw(), 500, 400), target == "garden" ? kGreen : kRed) << hotspot;
        Step(1.1f);
        EXPECT_EQ(GetTopOpenWindow(), quest) << hotspot;
    }
}

// An open close-up is closed when the switcher starts, and the zoom aims at its layer in screen
// coordinates (the box's lower right corner, not the same numbers in the scene).
TEST_F(SwitcherTest, SwitcherClosesTheCloseUpAndZoomsFromItsLayer) {
    CQuest* quest = quest_.get();
    IView* box = quest->FindView("box");
    new TViewFader(quest, "box", FaderFilePath("mini_view.xml"), "assets/view_back/");
    Step(1.1f);
    ASSERT_EQ(quest->GetCurrentView(), box);
    auto* switcher = new CViewSwitcher(quest, "garden", "lid");
    EXPECT_EQ(quest->GetCurrentView(), nullptr);
    EXPECT_EQ(box->GetParent(), nullptr);
    EXPECT_EQ(box->GetValue("log"), "oc");
    EXPECT_EQ(switcher->GetLayers().GetCurrentAnimationName(), "start");
    EXPECT_NEAR(LastPoint(switcher->GetLayers(), "pos").x, 448.5f, 0.01);
    EXPECT_NEAR(LastPoint(switcher->GetLayers(), "pos").y, 269.4f, 0.01);
    // The capture was taken with the close-up open.
    EXPECT_EQ(At(Draw(), 640, 341), kBlue);
    Step(1.1f);
    Step(1.1f);
    EXPECT_EQ(GetTopOpenWindow(), quest);
    EXPECT_EQ(quest->GetActiveView()->GetName(), "garden");
}

TEST_F(SwitcherTest, ShotSwitcherReloadsTheViewAndLeavesTheFlagAlone) {
    CQuest* quest = quest_.get();
    for (unsigned char flag : {1, 0}) {
        ViewSwitchFlag = flag;
        const std::string target = quest->GetActiveView()->GetName() == "hall" ? "garden" : "hall";
        auto* switcher = new CShotSwitcher(quest, target);
        EXPECT_EQ(GetTopOpenWindow(), switcher);
        EXPECT_EQ(switcher->GetLayers().GetCurrentAnimationName(), "switch");
        Step(1.1f);
        EXPECT_EQ(quest->GetActiveView()->GetName(), target);
        Step(1.1f);
        EXPECT_EQ(GetTopOpenWindow(), quest);
        EXPECT_EQ(ViewSwitchFlag, flag);
    }
}
