// A light's glow under the mouse and its star mark, a plant's sway under the mouse in a close-up
// placed off the screen's corner, and a scene button whose release over it runs OnButtonClick.
#include <gtest/gtest.h>

#include "animation/handle.h"
#include "scene/button_entity.h"
#include "scene/light_entity.h"
#include "scene/plant_entity.h"
#include "tests/scene/kinds_fixture.h"
#include "ui/input_event.h"

namespace {

constexpr DWORD kGrey = 0xFF808080u;

int RedOf(DWORD pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }

}  // namespace

TEST_F(KindsTest, AnActiveLightGlowsUnderTheMouseFadesWhenLeftAndAnApplyLeavesAStarMark) {
    WriteLayout("hall", {{"lamp", 100, 100, 40, 40, kGrey}});
    BuildView(R"(<VIEW name="hall" type="base">
  <ENLIGHT id="lamp" active="true">
    <SCRIPT>function Apply(item) return 'true' end function Pick() return 'true' end</SCRIPT>
  </ENLIGHT>
</VIEW>)");
    auto* lamp = DynamicCast<CLightEntity>(view_->FindEntity("lamp"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetType(), "ENLIGHT");
    const TPoint over(120, 120), away(600, 600);

    // The attribute alone does not make the light active: the mouse does nothing.
    EXPECT_FALSE(lamp->IsActive());
    EXPECT_FALSE(lamp->OnMouseMove(away, over));
    EXPECT_TRUE(lamp->IsHovered());
    view_->Update(1.0f);
    EXPECT_EQ(RedOf(Pixel(DrawView(), 120, 120)), 0x80);

    Run("SetValue('lamp', 'active', 'true')");
    EXPECT_TRUE(lamp->IsActive());
    EXPECT_TRUE(lamp->OnMouseMove(away, over));
    EXPECT_TRUE(lamp->IsLit());
    EXPECT_TRUE(lamp->OnMouseMove(over, over));
    view_->Update(0.6f);
    const int lit = RedOf(Pixel(DrawView(), 120, 120));
    EXPECT_GT(lit, 0xA0);
    EXPECT_EQ(RedOf(Pixel(DrawView(), 90, 90)), 0);  // only the picture glows

    EXPECT_FALSE(lamp->OnMouseMove(over, away));
    EXPECT_FALSE(lamp->IsLit());
    view_->Update(0.6f);
    EXPECT_EQ(RedOf(Pixel(DrawView(), 120, 120)), 0x80);

    // Switching the light off fades a lit light out; the mouse then does nothing.
    EXPECT_TRUE(lamp->OnMouseMove(away, over));
    view_->Update(0.6f);
    Run("SetValue('lamp', 'active', 'false')");
    EXPECT_FALSE(lamp->IsLit());
    view_->Update(0.6f);
    EXPECT_EQ(RedOf(Pixel(DrawView(), 120, 120)), 0x80);
    EXPECT_FALSE(lamp->OnMouseMove(away, over));

    // A successful Apply leaves a star mark; after a press in the view a Pick leaves none.
    const std::size_t before = lamp->GetEffects().size();
    EXPECT_TRUE(lamp->RunScript("Apply", "coin", ""));
    EXPECT_EQ(lamp->GetEffects().size(), before + 1);
    view_->OnMouseDown(away);
    EXPECT_TRUE(lamp->RunScript("Pick", "", ""));
    EXPECT_EQ(lamp->GetEffects().size(), before + 1);
}

TEST_F(KindsTest, ALightGlowsWithTheNewPictureAfterSetModel) {
    constexpr DWORD kBlueish = 0xFF000080u;
    WriteLayout("hall", {{"lamp", 100, 100, 40, 40, kGrey}, {"lamp_blue", 100, 100, 40, 40, kBlueish}});
    BuildView(R"(<VIEW name="hall" type="base"><ENLIGHT id="lamp"/></VIEW>)");
    auto* lamp = DynamicCast<CLightEntity>(view_->FindEntity("lamp"));
    ASSERT_NE(lamp, nullptr);
    Run("SetValue('lamp', 'active', 'true')");
    EXPECT_TRUE(lamp->OnMouseMove(TPoint(600, 600), TPoint(120, 120)));
    view_->Update(0.3f);
    Run("SetModel('lamp', 'lamp_blue')");
    ASSERT_TRUE(lamp->IsLit());
    view_->Update(0.3f);
    // The blue picture brightens; the grey one it replaced glows no more.
    const DWORD lit = Pixel(DrawView(), 120, 120);
    EXPECT_EQ(RedOf(lit), 0) << std::hex << lit;
    EXPECT_GT(lit & 0xFF, 0x90u) << std::hex << lit;
    // Leaving it fades the glow out as before.
    EXPECT_FALSE(lamp->OnMouseMove(TPoint(120, 120), TPoint(600, 600)));
    view_->Update(1.0f);
    EXPECT_EQ(Pixel(DrawView(), 120, 120), kBlueish);
}

TEST_F(KindsTest, APlantInACloseUpSpeedsUpUnderTheMouseAndCalmsDownWithinFourSeconds) {
    CopyKindsFixture("sway.xml", "assets/sway.xml");
    // A close-up of 300 x 200: placed at (490, 189) on the screen.
    WriteLayout("pond", {{"background", 0, 0, 300, 200, 0}, {"fern*", 100, 50, 20, 20, kGrey},
                         {"reed", 200, 50, 20, 20, kGrey}});
    BuildView(R"(<VIEW name="pond" type="child">
  <PLANT id="fern*" animator="sway.xml" animation="sway" cent_x="10" cent_y="10"/>
  <PLANT id="reed" animator="sway.xml" animation="sway" cent_x="10" cent_y="10"/>
</VIEW>)");
    ASSERT_EQ(Str(view_->GetRect()), "490,189,790,389");
    auto* fern = DynamicCast<CPlantEntity>(view_->FindEntity("fern*"));
    auto* reed = DynamicCast<CPlantEntity>(view_->FindEntity("reed"));
    ASSERT_NE(fern, nullptr);
    ASSERT_NE(reed, nullptr);
    EXPECT_TRUE(fern->Reacts());
    EXPECT_FALSE(reed->Reacts());
    auto angle = [](CPlantEntity* plant) {
        return DynamicCast<CFloatHandle>(plant->GetVisual()->GetHandle("entity.angle"))->Get();
    };
    view_->Update(0.0f);
    EXPECT_EQ(fern->GetSpeedFactor(), 1.0f);

    // The fern's picture is (100, 50) to (120, 70) in the close-up; the screen point (600, 250)
    // lies on it once the close-up's offset is taken off.
    SetMousePosition(TPoint(600, 250));
    EXPECT_FALSE(fern->OnMouseMove(TPoint(), TPoint(600, 250)));
    EXPECT_TRUE(fern->IsTouched());
    EXPECT_EQ(fern->GetSpeedFactor(), 5.0f);
    EXPECT_FALSE(reed->OnMouseMove(TPoint(), TPoint()));

    // The boost loses a second of factor per second and scales the frame time.
    const float start = angle(fern);
    const float reedStart = angle(reed);
    for (float expected : {4.0f, 3.0f, 2.0f, 1.0f, 1.0f}) {
        view_->Update(1.0f);
        EXPECT_EQ(fern->GetSpeedFactor(), expected);
    }
    EXPECT_NEAR(angle(fern) - start, 4 + 3 + 2 + 1 + 1, 0.01);
    EXPECT_NEAR(angle(reed) - reedStart, 5, 0.01);
    EXPECT_EQ(reed->GetSpeedFactor(), 0.0f);

    // Touching again counts only once the plant was left and is calm again.
    fern->OnMouseMove(TPoint(), TPoint());
    EXPECT_EQ(fern->GetSpeedFactor(), 1.0f);
    SetMousePosition(TPoint(490 + 5, 189 + 5));  // the close-up's corner: no plant there
    fern->OnMouseMove(TPoint(), TPoint());
    EXPECT_FALSE(fern->IsTouched());
    SetMousePosition(TPoint(600, 250));
    fern->OnMouseMove(TPoint(), TPoint());
    EXPECT_EQ(fern->GetSpeedFactor(), 5.0f);
    view_->Update(0.5f);
    SetMousePosition(TPoint(490 + 5, 189 + 5));
    fern->OnMouseMove(TPoint(), TPoint());
    SetMousePosition(TPoint(600, 250));
    fern->OnMouseMove(TPoint(), TPoint());
    EXPECT_EQ(fern->GetSpeedFactor(), 4.5f);  // not calm yet: no new boost
}

TEST_F(KindsTest, ASceneButtonClicksWhenReleasedOverItAndNotWhenReleasedOutside) {
    Write("assets/buttons/batch.xml", R"(<?xml version="1.0"?>
<BATCH name="go" w="30" h="20"><ITEM id="go" left="0" top="0" right="10" bottom="20"/>
<ITEM id="go_down" left="10" top="0" right="20" bottom="20"/><ITEM id="go_move" left="20" top="0" right="30" bottom="20"/></BATCH>)");
    Write("assets/buttons/layers.xml", "<?xml version=\"1.0\"?>\n<LAYER tex=\"go\" x=\"0\" y=\"0\" w=\"10\" h=\"20\"/>\n");
    WritePng("assets/buttons/go.png", 30, 20, [](int x, int) { return x < 10 ? kBlue : x < 20 ? kGreen : kRed; });
    // The start-up preloads the buttons folder; the quest's panels may have asked for it before
    // the pictures were written, so it is read again.
    GetAtlas("assets/buttons/")->Load("assets/buttons/");
    WriteLayout("hall", {{"go", 300, 300, 10, 20, kGrey}});
    BuildView(R"(<VIEW name="hall" type="base">
  <BUTTONMAIN id="go" tex="go">
    <SCRIPT>function OnButtonClick(a) SetValue(myId, 'clicks', GetValue(myId, 'clicks') .. 'x' .. (a or '')) return 'true' end</SCRIPT>
  </BUTTONMAIN>
</VIEW>)");
    auto* button = DynamicCast<CButtonEntity>(view_->FindEntity("go"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetType(), "BUTTONMAIN");
    EXPECT_EQ(button->GetValue("pick"), "false");
    const TPoint over(305, 310), away(600, 600);
    auto press = [&](const TPoint& point) {
        SInputEvent down;
        down.type = SInputEvent::LeftDown;
        down.x = point.x;
        down.y = point.y;
        GetWindowManager()->DispatchInput(&down);
        view_->OnMouseDown(point);
    };
    auto release = [&](const TPoint& point) {
        SInputEvent up;
        up.type = SInputEvent::LeftUp;
        up.x = point.x;
        up.y = point.y;
        GetWindowManager()->DispatchInput(&up);
        SetMousePosition(point);
        view_->OnMouseUp(point);
        view_->Update(0.0f);
    };
    EXPECT_EQ(Pixel(DrawView(), 305, 310), kBlue);  // the normal picture

    press(over);
    EXPECT_TRUE(button->IsPressed());
    view_->Update(0.0f);  // still held: nothing
    EXPECT_EQ(Pixel(DrawView(), 305, 310), kGreen);
    EXPECT_EQ(button->GetValue("clicks"), "");
    release(over);
    EXPECT_EQ(button->GetValue("clicks"), "x");  // no argument reaches the script
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(Pixel(DrawView(), 305, 310), kRed);  // the mouse is over it: the hover picture

    // Released outside: no click, and the normal picture.
    press(over);
    view_->OnMouseMove(away);
    release(away);
    EXPECT_EQ(button->GetValue("clicks"), "x");
    EXPECT_EQ(Pixel(DrawView(), 305, 310), kBlue);

    // Moved out and back before the release: a click.
    press(over);
    view_->OnMouseMove(away);
    view_->OnMouseMove(over);
    release(over);
    EXPECT_EQ(button->GetValue("clicks"), "xx");

    // A press beside the button is not taken.
    press(away);
    EXPECT_FALSE(button->IsPressed());
    release(away);
    EXPECT_EQ(button->GetValue("clicks"), "xx");
}
