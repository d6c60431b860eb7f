// The front-end dialogs through the platform's input path: the options' sliders and boxes change
// the settings (and, at shutdown, the files), the mode choice is stored, the confirmation answers
// its callers (also from its destructor), the message box, the credits scroll, and the in-game
// menu opens once, resumes and saves and exits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/sprite_models.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "media/sound.h"
#include "media/sound_effect.h"
#include "media/text_model.h"
#include "quest/quest.h"
#include "screens/confirm_menu.h"
#include "screens/credits.h"
#include "screens/game_mode.h"
#include "screens/menu.h"
#include "screens/options.h"
#include "screens/quest_menu.h"
#include "tests/screens/menus_fixture.h"

namespace {

// Records the answers it gets; accepts them as told. Optionally opens a window on an answer.
class AnswerLog : public IActionCallBack {
public:
    AnswerLog(std::vector<std::string>& log, bool accept, TWindow** opened = nullptr)
        : log_(log), accept_(accept), opened_(opened) {}
    bool Invoke(const std::string& text) override {
        log_.push_back(text);
        if (opened_ != nullptr) {
            *opened_ = new TWindow();
            ShowTopWindow(*opened_);
        }
        return accept_;
    }

private:
    std::vector<std::string>& log_;
    bool accept_;
    TWindow** opened_;
};

// The screen points of the options' widgets (dialog-local layer places plus the dialog's corner).
const TPoint kSfxLeft = MenusTest::Screen(100, 110);   // the effects track runs 100..300
const TPoint kMusicLeft = MenusTest::Screen(100, 170);  // the music track
const TPoint kFullscreenBox = MenusTest::Screen(110, 230);
const TPoint kHardCursorBox = MenusTest::Screen(110, 270);
const TPoint kOptionsOk = MenusTest::Screen(300, 350);
const TPoint kYes = MenusTest::Screen(140, 320);
const TPoint kNo = MenusTest::Screen(460, 320);

TPoint Along(const TPoint& left, float fraction) {
    return TPoint(left.x + static_cast<int>(200.0f * fraction), left.y);
}

}  // namespace

TEST_F(MenusTest, OptionsSlidersAndBoxesChangeTheSettingsAndTheFiles) {
    TSettings* settings = GetSettings();
    settings->SetMusicLevel(0.8f);
    settings->SetSfxLevel(1.0f);
    TDialogFader* fader = NewFader();
    auto* options = fader->AddPending(std::make_unique<COptions>(fader));
    fader->Show();
    Frames(4);
    ASSERT_EQ(fader->GetDialog(), options);
    ASSERT_TRUE(fader->HasChildren());

    // The knobs start at the stored levels; the caption split at its backslash.
    EXPECT_FLOAT_EQ(options->GetMusicSlider()->GetValue(), 0.8f);
    EXPECT_FLOAT_EQ(options->GetMusicSlider()->GetAnimator().GetVector("music.pos").x, 100.0f + 0.8f * 200.0f);
    EXPECT_EQ(options->GetMusicSlider()->GetAnimator().GetFloat("music.trans"), 1.0f);
    EXPECT_EQ(options->GetMusicSlider()->GetAnimator().GetFloat("volume.trans"), 0.0f);
    auto* line1 = DynamicCast<CText>(options->GetFullscreenBox()->GetAnimator().GetModel("text"));
    auto* line2 = DynamicCast<CText>(options->GetFullscreenBox()->GetAnimator().GetModel("text_line2"));
    ASSERT_NE(line1, nullptr);
    ASSERT_NE(line2, nullptr);
    EXPECT_EQ(line1->GetText(), "Full");
    EXPECT_EQ(line2->GetText(), "screen");
    EXPECT_FALSE(options->GetFullscreenBox()->IsChecked());

    // Dragging the music knob to 5 % of the track stores 0, not 0.05; a point past the track's
    // end changes nothing.
    Press(Along(kMusicLeft, 0.5f));
    EXPECT_FLOAT_EQ(settings->GetMusicLevel(), 0.5f);
    MoveTo(Along(kMusicLeft, 0.05f));
    EXPECT_FLOAT_EQ(options->GetMusicSlider()->GetValue(), 0.05f);
    EXPECT_EQ(settings->GetMusicLevel(), 0.0f);
    MoveTo(TPoint(kMusicLeft.x + 260, kMusicLeft.y));
    EXPECT_FLOAT_EQ(options->GetMusicSlider()->GetValue(), 0.05f);
    Release(TPoint(kMusicLeft.x + 260, kMusicLeft.y));
    EXPECT_FALSE(options->GetMusicSlider()->IsDragging());

    // Releasing the effects knob at 0.5 plays "not_take" at volume 0.5.
    Press(Along(kSfxLeft, 0.9f));
    MoveTo(Along(kSfxLeft, 0.5f));
    Release(Along(kSfxLeft, 0.5f));
    EXPECT_FLOAT_EQ(settings->GetSfxLevel(), 0.5f);
    ASSERT_EQ(options->GetSfxSlider()->GetEffects().size(), 1u);
    auto* sound = DynamicCast<CSoundEffect>(options->GetSfxSlider()->GetEffects()[0].get());
    ASSERT_NE(sound, nullptr);
    // Moves after the release drag nothing.
    MoveTo(Along(kSfxLeft, 0.2f));
    EXPECT_FLOAT_EQ(settings->GetSfxLevel(), 0.5f);

    // The boxes: the hardware cursor, and full screen on a desktop large enough.
    Click(kHardCursorBox);
    EXPECT_TRUE(settings->GetHardwareCursor());
    EXPECT_TRUE(options->GetHardCursorBox()->IsChecked());
    Click(kFullscreenBox);
    EXPECT_TRUE(settings->IsFullscreen());
    Frames(1);
    EXPECT_TRUE(options->GetFullscreenBox()->IsChecked());
    Click(kFullscreenBox);
    EXPECT_FALSE(settings->IsFullscreen());
    // A mode change made elsewhere shows in the box at the next update.
    settings->SetFullscreen(true);
    Frames(1);
    EXPECT_TRUE(options->GetFullscreenBox()->IsChecked());
    settings->SetFullscreen(false);
    Frames(1);

    // "ok" closes the dialog; the levels stay.
    Click(kOptionsOk);
    Frames(4);
    EXPECT_FALSE(IsOpen(fader));
    EXPECT_EQ(settings->GetMusicLevel(), 0.0f);

    // The shutdown writes them; a new store reads them back.
    StopEngine();
    CreateSettings();
    GetSettings()->SelectUser("Ann@1");
    EXPECT_EQ(GetSettings()->GetMusicLevel("Ann@1"), 0.0f);
    EXPECT_FLOAT_EQ(GetSettings()->GetSfxLevel("Ann@1"), 0.5f);
    EXPECT_TRUE(GetSettings()->GetHardwareCursor());
    DestroySettings();
}

TEST_F(MenusTest, OptionsKeysOnlyWhileTheirFaderIsOnTop) {
    TDialogFader* fader = NewFader();
    fader->AddPending(std::make_unique<COptions>(fader));
    fader->Show();
    Frames(4);
    // Another fader above: Esc does not reach the options' fader.
    TDialogFader* above = NewFader();
    above->AddPending(std::make_unique<CInfo>(above, "ok"));
    above->Show();
    Frames(4);
    auto* options = DynamicCast<COptions>(fader->GetDialog());
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->OnKeyDown(27));
    Frames(4);
    EXPECT_TRUE(IsOpen(fader));
    // The message takes Esc itself and goes; then Enter closes the options.
    PushEscape();
    Frames(4);
    EXPECT_FALSE(IsOpen(above));
    PushEnter();
    Frames(4);
    EXPECT_FALSE(IsOpen(fader));
}

TEST_F(MenusTest, TheModeChoiceIsStoredAndEscapeStoresNothing) {
    TSettings* settings = GetSettings();
    TDialogFader* fader = NewFader();
    fader->AddPending(std::make_unique<CChooseMode>(fader, nullptr));
    fader->Show();
    Frames(4);
    PushEscape();
    Frames(4);
    EXPECT_FALSE(IsOpen(fader));
    EXPECT_EQ(settings->GetString("game_mode_Ann@1", "none"), "none");

    struct Case {
        TPoint button;
        const char* mode;
    };
    for (const Case& c : {Case{kYes, "expert"}, Case{kNo, "relax"}}) {
        SCOPED_TRACE(c.mode);
        fader = NewFader();
        fader->AddPending(std::make_unique<CChooseMode>(fader, nullptr));
        fader->Show();
        Frames(4);
        // A press beside the buttons but inside the dialog is taken and closes nothing.
        Click(Screen(300, 250));
        Frames(4);
        EXPECT_TRUE(IsOpen(fader));
        Click(c.button);
        EXPECT_EQ(settings->GetString("game_mode_Ann@1", ""), c.mode);
        EXPECT_EQ(GetCurrentGameMode(), c.mode);
        Frames(4);
        EXPECT_FALSE(IsOpen(fader));
    }
}

TEST_F(MenusTest, TheConfirmationAnswersItsCallback) {
    std::vector<std::string> log;
    // A callback that refuses "yes" keeps the question open; "no" never asks it.
    TDialogFader* fader = NewFader();
    fader->AddPending(std::make_unique<CConfirmMenu>(fader, "deleteconfirm", std::make_unique<AnswerLog>(log, false)));
    fader->Show();
    Frames(4);
    Click(kYes);
    Frames(4);
    EXPECT_EQ(log, std::vector<std::string>{"yes"});
    EXPECT_TRUE(IsOpen(fader));
    Click(kNo);
    Frames(4);
    EXPECT_FALSE(IsOpen(fader));
    EXPECT_EQ(log, std::vector<std::string>{"yes"});

    // An accepting callback: Enter is "yes" and closes the question.
    log.clear();
    fader = NewFader();
    fader->AddPending(std::make_unique<CConfirmMenu>(fader, "deleteconfirm", std::make_unique<AnswerLog>(log, true)));
    fader->Show();
    Frames(4);
    PushEnter();
    Frames(4);
    EXPECT_EQ(log, std::vector<std::string>{"yes"});
    EXPECT_FALSE(IsOpen(fader));
    EXPECT_FALSE(Pump());
}

TEST_F(MenusTest, WithAnswerOnCloseTheCallbackRunsOnceAfterTheFadeOutAndMayOpenWindows) {
    struct Case {
        const char* name;
        int action;  // 0 yes, 1 Esc, 2 a press outside the dialog
        const char* answer;
    };
    const Case cases[] = {{"yes", 0, "yes"}, {"escape", 1, "no"}, {"outside", 2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        TWindow* opened = nullptr;
        TDialogFader* fader = NewFader();
        auto* question = fader->AddPending(
            std::make_unique<CConfirmMenu>(fader, "replay_game", std::make_unique<AnswerLog>(log, true, &opened)));
        question->SetAnswerOnClose();
        fader->Show();
        Frames(4);
        if (c.action == 0) Click(kYes);
        else if (c.action == 1) PushEscape();
        else Click(TPoint(20, 20));
        EXPECT_TRUE(log.empty());
        // The fade-out ends, the fader and its question are deleted at the next update, and the
        // callback opens a window from inside that deletion.
        Frames(4);
        EXPECT_FALSE(IsOpen(fader));
        EXPECT_EQ(log, std::vector<std::string>{c.answer});
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(IsOpen(opened));
        Frames(2);
        EXPECT_TRUE(IsOpen(opened));
        CloseTopWindow(opened);
        Frames(1);
        EXPECT_EQ(log.size(), 1u);
    }
}

TEST_F(MenusTest, TheQuitQuestionEndsTheLoopOnYesOnly) {
    TDialogFader* fader = NewFader();
    fader->AddPending(std::make_unique<CConfirmMenu>(fader, "quitconfirm", nullptr));
    fader->Show();
    Frames(4);
    EXPECT_EQ(GetOpenQuitConfirm(), fader->GetDialog());
    PushEscape();
    Frames(4);
    EXPECT_FALSE(IsOpen(fader));
    EXPECT_FALSE(quitSeen_);
    EXPECT_EQ(GetOpenQuitConfirm(), nullptr);

    fader = NewFader();
    fader->AddPending(std::make_unique<CConfirmMenu>(fader, "quitconfirm", nullptr));
    fader->Show();
    Frames(4);
    MoveTo(kYes);
    Press(kYes);
    PushMouse(SDL_MOUSEBUTTONUP, kYes);
    EXPECT_TRUE(quitSeen_);
}

TEST_F(MenusTest, TheMessageBoxClosesOnOkEnterAndEscape) {
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        TDialogFader* fader = NewFader();
        fader->AddPending(std::make_unique<CInfo>(fader, "nameinuse"));
        fader->Show();
        Frames(4);
        if (way == 0) Click(Screen(300, 320));
        else if (way == 1) PushEnter();
        else PushEscape();
        Frames(4);
        EXPECT_FALSE(IsOpen(fader));
    }
}

TEST_F(MenusTest, CreditsLinesFollowTheScrollingHandle) {
    TDialogFader* fader = NewFader();
    auto* credits = fader->AddPending(std::make_unique<CCredits>(fader));
    fader->Show();
    // "Code" with two names, then "Art" with one: 4 + 3 lines; the note is skipped.
    EXPECT_EQ(credits->GetLineCount(), 7);
    CAnimator& layers = credits->GetTextWindow()->GetLayers();
    auto* heading = DynamicCast<CText>(layers.GetModel("text_4"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->GetText(), "Art");
    EXPECT_EQ(DynamicCast<CText>(layers.GetModel("text_2"))->GetText(), "Bea");
    EXPECT_EQ(DynamicCast<CText>(layers.GetModel("text_3"))->GetText(), "");
    // The text window covers "_area".
    EXPECT_EQ(credits->GetTextWindow()->GetLocalRect().left, 150);
    EXPECT_EQ(credits->GetTextWindow()->GetLocalRect().bottom, 290);
    // Every line sits at "pos" plus 25 per line minus 240: line 4 at -140.
    const TVec2 start = layers.GetVector("pos.h");
    EXPECT_FLOAT_EQ(start.y, 360.0f);
    EXPECT_FLOAT_EQ(layers.GetVector("text_0.pos").y, 120.0f);
    EXPECT_FLOAT_EQ(layers.GetVector("text_4.pos").y, 360.0f - 140.0f);
    EXPECT_FLOAT_EQ(layers.GetVector("text_4.pos").x, 150.0f);

    // Time moves "pos", and every line with it, keeping their spacing.
    Frames(10);
    EXPECT_GT(start.y - layers.GetVector("pos.h").y, 50.0f);
    layers.Update(0.0f);
    const float line0 = layers.GetVector("text_0.pos").y;
    EXPECT_LT(line0, 120.0f - 50.0f);
    EXPECT_FLOAT_EQ(layers.GetVector("text_4.pos").y, line0 + 100.0f);
    EXPECT_FLOAT_EQ(layers.GetVector("text_6.pos").y, line0 + 150.0f);

    // A press on the text is taken by the dialog; Esc as a character closes it.
    Click(Screen(300, 150));
    Frames(4);
    EXPECT_TRUE(IsOpen(fader));
    EXPECT_TRUE(credits->OnChar(27));
    Frames(4);
    EXPECT_FALSE(IsOpen(fader));
}

TEST_F(MenusTest, AnEmptyCreditsFileGivesAnEmptyTextWindow) {
    Write("assets/credits.txt", "");
    TDialogFader* fader = NewFader();
    auto* credits = fader->AddPending(std::make_unique<CCredits>(fader));
    EXPECT_EQ(credits->GetLineCount(), 0);
    EXPECT_EQ(credits->GetTextWindow()->GetLayers().GetModel("text_0"), nullptr);
    CloseTopWindow(fader);
}

TEST_F(MenusTest, EscapeInAGameOpensOneInGameMenuThatPausesAndResumes) {
    auto* quest = new CQuest();
    ShowTopWindow(quest);
    Frames(1);
    // Escape arrives as a key and as a character: one menu, modal, in a pause fader.
    PushEscape();
    CQuestMenu* menu = CQuestMenu::GetCurrent();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetQuest(), quest);
    TDialogFader* fader = menu->GetOwner();
    ASSERT_NE(DynamicCast<TPauseFader>(fader), nullptr);
    EXPECT_TRUE(fader->HasFlags(TWindow::kModal));
    EXPECT_FALSE(OpenQuestMenu(quest));
    EXPECT_EQ(GetWindowManager()->OpenWindows().size(), 2u);
    Frames(4);
    ASSERT_TRUE(fader->HasChildren());

    // "resume" hides the menu; it is gone and the quest takes input again.
    Click(Screen(300, 120));
    Frames(4);
    EXPECT_EQ(CQuestMenu::GetCurrent(), nullptr);
    EXPECT_FALSE(IsOpen(fader));
    PushEscape();
    ASSERT_NE(CQuestMenu::GetCurrent(), nullptr);
    Frames(4);
    // Esc closes it again.
    PushEscape();
    Frames(4);
    EXPECT_EQ(CQuestMenu::GetCurrent(), nullptr);

    // The main-menu scene has no in-game menu.
    CloseTopWindow(quest);
    Frames(1);
    auto* scene = new Menu();
    ShowTopWindow(scene);
    PushEscape();
    EXPECT_EQ(CQuestMenu::GetCurrent(), nullptr);
}

TEST_F(MenusTest, TheInGameMenuOpensOptionsAndSavesAndExitsToTheMainMenu) {
    auto* quest = new CQuest();
    ShowTopWindow(quest);
    Frames(1);
    ASSERT_TRUE(OpenQuestMenu(quest));
    Frames(4);

    // "options" opens the options modally above the menu.
    Click(Screen(300, 200));
    TDialogFader* top = DynamicCast<TDialogFader>(GetTopWindowFader());
    ASSERT_NE(top, nullptr);
    EXPECT_NE(DynamicCast<COptions>(top->GetDialog()), nullptr);
    EXPECT_TRUE(top->HasFlags(TWindow::kModal));
    Frames(4);
    PushEscape();
    Frames(4);
    EXPECT_FALSE(IsOpen(top));
    ASSERT_NE(CQuestMenu::GetCurrent(), nullptr);

    // "save_and_exit": the quest goes (saving), the main-menu scene is on top.
    Click(Screen(300, 280));
    Frames(2);
    EXPECT_EQ(CQuest::GetCurrent(), nullptr);
    EXPECT_EQ(CQuestMenu::GetCurrent(), nullptr);
    EXPECT_NE(DynamicCast<Menu>(GetTopOpenWindow()), nullptr);
    EXPECT_EQ(GetWindowManager()->OpenWindows().size(), 1u);
}
