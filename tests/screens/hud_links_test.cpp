// The HUD's links into the game, on a small location (tests/data/screens/hud_links/) under the
// HUD of the HUD fixture: the hint button pressed through the window manager's input spends its
// charge and sends a flight from the medallion to the key; a press on the HUD while a close-up is
// open reaches the HUD before the close-up's click-away close; AcquireItem closes the diary.
#include <gtest/gtest.h>

#include "quest/view.h"
#include "scene/hint_effects.h"
#include "screens/item_popup.h"
#include "tests/screens/hud_fixture.h"
#include "quest/view_fader.h"
#include "ui/window_fader.h"

namespace {

class HudLinksTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        auto copy = [this](const std::string& from, const std::string& to) {
            Write(to, testing_support::ReadFile(testing_support::TestDataPath(from)));
        };
        for (const char* name : {"view_switcher.xml", "shot_switcher.xml", "view_fader.xml", "fade.xml"})
            copy(std::string("quest/play/effects/") + name, std::string("assets/effects/") + name);
        for (const char* name : {"hint_effect_single.xml", "star_hint.xml", "star_area.xml", "shine.xml"})
            copy(std::string("quest/hint_effects/") + name, std::string("assets/effects/") + name);
        copy("screens/hud_links/quest.xml", "assets/images/scenes/quest.xml");
        Write("assets/images/scenes/loc.xml", R"(<LOCATION loc="hall"/>)");
        // The fixture's counting quest gives way to a real location.
        delete quest_;
        quest_ = nullptr;
        Step(0.0f);
        game_ = new CQuest();
        game_->Load("start");
        ShowTopWindow(game_);
        renderer_->RunFrame();  // the HUD's pictures are hit where they were drawn
    }

    CQuestHud* GameHud() const { return game_->GetHud(); }
    TWindowFader* DiaryFader() { return DynamicCast<TWindowFader>(GetWindowManager()->FindChild("diary")); }
    TViewFader* CloseUpFader() {
        IView* view = game_->GetCurrentView();
        return view != nullptr ? DynamicCast<TViewFader>(view->GetParent()) : nullptr;
    }

    CQuest* game_ = nullptr;
};

// The bottom-right corner asks for a hint; the search points at the key: the charge is spent
// (the button fades, then refills over the full minute), the sound "hint" plays and the sparks
// fly from the HUD's medallion to the key's point.
TEST_F(HudLinksTest, TheHintButtonSpendsItsChargeOnAFlightFromTheMedallionToTheKey) {
    ASSERT_NE(game_->GetActiveView(), nullptr);
    CHintButton* button = GameHud()->GetHintButton();
    ASSERT_TRUE(GameHud()->IsHintReady());
    ClickAt(TPoint(1200, 740));

    const CHintEffect* flight = game_->FindHintEffect();
    ASSERT_NE(flight, nullptr);
    const TVec2 medallion = GameHud()->GetMedallionPoint();
    EXPECT_EQ(medallion.x, 640.0f - 20.0f + 20.0f + 38.0f);  // the medallion's centre, 38 right
    EXPECT_EQ(flight->GetPath().p[0].x, medallion.x);
    EXPECT_EQ(flight->GetPath().p[0].y, medallion.y);
    EXPECT_EQ(flight->GetTarget().x, 300.0f);
    EXPECT_EQ(flight->GetTarget().y, 200.0f);
    int sounds = 0;
    for (const auto& effect : game_->GetEffects()) sounds += DynamicCast<CSoundEffect>(effect.get()) != nullptr;
    EXPECT_EQ(sounds, 1);

    EXPECT_FALSE(GameHud()->IsHintReady());
    for (int i = 0; i < 3; ++i) Step(0.1f);
    EXPECT_LT(button->GetHintCharge(), 0.01f);  // faded out: the charge starts over
    for (int i = 0; i < 14; ++i) Step(0.1f);
    EXPECT_TRUE(flight == game_->FindHintEffect() && flight->IsArrived());
    EXPECT_EQ(flight->GetPath().p[3].x, 300.0f);
    // A spend that pointed at the goal itself recharges in the full time, not the quick 2 s.
    for (int i = 0; i < 30; ++i) Step(0.1f);
    EXPECT_FALSE(GameHud()->IsHintReady());
    EXPECT_NEAR(button->GetHintCharge(), 4.5f / 60.0f, 0.005f);
}

// With the box open: a press on the HUD's book goes to the HUD (the diary opens) and the box
// stays; a press beside the box that nothing takes closes it.
TEST_F(HudLinksTest, APressOnTheHudOverAnOpenCloseUpReachesTheHudFirst) {
    GameHud()->AcquireDiary();
    GameHud()->ShowBook();
    game_->OpenView("box", "");
    TViewFader* fader = CloseUpFader();
    ASSERT_NE(fader, nullptr);
    for (int i = 0; i < 10; ++i) Step(0.1f);
    ASSERT_EQ(fader->GetChildren().size(), 1u);

    ClickAt(TPoint(70, 680));
    EXPECT_NE(DiaryFader(), nullptr);
    EXPECT_FALSE(fader->IsHideRequested());
    EXPECT_EQ(CloseUpFader(), fader);

    // The diary gone again, a press beside the box closes the box.
    for (int i = 0; i < 10; ++i) Step(0.1f);
    GameHud()->CloseDiaryDialog();
    for (int i = 0; i < 20; ++i) Step(0.1f);
    ASSERT_EQ(DiaryFader(), nullptr);
    ClickAt(TPoint(640, 60));
    for (int i = 0; i < 20; ++i) Step(0.1f);
    EXPECT_EQ(game_->GetCurrentView(), nullptr);
}

// The item popup of AcquireItem takes the screen from the diary: the HUD's dialog is asked to
// hide and goes, and the diary outlives its fader.
TEST_F(HudLinksTest, AcquireItemClosesTheHudsDialog) {
    GameHud()->AcquireDiary();
    GameHud()->OpenDiary();
    TWindowFader* diary = DiaryFader();
    ASSERT_NE(diary, nullptr);
    for (int i = 0; i < 10; ++i) Step(0.1f);
    ASSERT_TRUE(diary->IsShown());

    game_->AcquireItem("key", "");
    EXPECT_TRUE(diary->IsHideRequested() || !diary->IsShown());
    TDialogFader* popup = game_->GetTopDialogFader();
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(DynamicCast<CGetItem>(popup->GetDialog()), nullptr);
    for (int i = 0; i < 20; ++i) Step(0.1f);
    EXPECT_EQ(DiaryFader(), nullptr);
    EXPECT_EQ(GameHud()->GetDiary()->GetParent(), nullptr);
}

}  // namespace
