// The mini-game framework on a small board game and on the location's script-driven riddle:
// opening, the rules box and the HUD's skip mode, play to completion through the win effect,
// the skip through the hint request, a won game closed and opened again, a save and load in the
// middle of the win effect, the MINI state block, the developer keys, the malformed-view rule
// and the sound table's repeat guard.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "scene/mini_game_effects.h"
#include "screens/hint_button.h"
#include "screens/panel.h"
#include "screens/quest_hud.h"
#include "tests/minigames/mini_game_fixture.h"
#include "tests/support/ogg_writer.h"

namespace {

int CountIn(const TEffectList& effects, bool (*is)(CBaseEffect*)) {
    int count = 0;
    for (const auto& effect : effects) count += is(effect.get()) ? 1 : 0;
    return count;
}
bool IsFinish(CBaseEffect* effect) { return DynamicCast<CMiniFinish>(effect) != nullptr; }
bool IsHint(CBaseEffect* effect) { return DynamicCast<CMiniHint>(effect) != nullptr; }

TEST_F(MiniGameTest, APlayedBoardShowsItsRulesThenWinsThroughTheFinishEffectAndRunsOnReadyOnce) {
    TBoardGame* board = AddBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->elements, 4);  // SCRIPT, two PIECEs and the MINI block
    quest_->SetCurrentView(board);
    // Not initialised: no rules box, no moves.
    EXPECT_EQ(CMiniHint::GetCurrent(), nullptr);
    EXPECT_FALSE(board->SwitchOn("left"));

    quest_->InitMiniGame("board");
    EXPECT_TRUE(board->IsInitialized());
    EXPECT_EQ(board->GetValue("is_init"), "true");
    // The rules box in the quest's list with the id as its text (no string table), the HUD in
    // skip mode and the panel neither drawn nor shown.
    ASSERT_NE(CMiniHint::GetCurrent(), nullptr);
    EXPECT_EQ(CountIn(quest_->GetEffects(), IsHint), 1);
    EXPECT_EQ(CMiniHint::GetCurrent()->GetTextId(), "boardhint");
    EXPECT_TRUE(GetHudSkipModeRequest());
    ASSERT_NE(quest_->GetHud(), nullptr);
    EXPECT_EQ(quest_->GetHud()->GetHintButton()->GetMode(), 1);
    IPanel* panel = quest_->GetCurrentPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsDrawEnabled());
    EXPECT_FALSE(panel->IsShowAllowed());

    EXPECT_TRUE(board->SwitchOn("left"));
    Frames(board, 1);
    EXPECT_EQ(board->completions, 0);
    EXPECT_TRUE(board->SwitchOn("right"));
    Frames(board, 1);
    // Solved: locked, the win effect in the view's own list, the win recorded for the player.
    EXPECT_TRUE(board->IsLocked());
    EXPECT_EQ(board->completions, 1);
    EXPECT_EQ(CountIn(board->GetEffects(), IsFinish), 1);
    EXPECT_EQ(ProfileString("eff_done_board"), "true");
    EXPECT_FALSE(board->IsComplete());
    EXPECT_EQ(board->GetValue("ready"), "");
    EXPECT_FALSE(board->SwitchOn("left"));

    // The effect ends after more than half a second without particles.
    Frames(board, 4);
    EXPECT_FALSE(board->IsComplete());
    Frames(board, 2);
    EXPECT_TRUE(board->IsComplete());
    EXPECT_EQ(board->GetValue("is_done"), "true");
    EXPECT_EQ(board->GetValue("ready"), "x");
    EXPECT_FALSE(GetHudSkipModeRequest());
    EXPECT_EQ(quest_->GetHud()->GetHintButton()->GetMode(), 0);
    EXPECT_TRUE(panel->IsDrawEnabled());
    EXPECT_TRUE(panel->IsShowAllowed());
    // The rules box fades out and leaves the quest's list; OnReady ran once.
    Frames(board, 10);
    EXPECT_EQ(CMiniHint::GetCurrent(), nullptr);
    EXPECT_EQ(CMiniFinish::GetCurrent(), nullptr);
    EXPECT_EQ(board->GetValue("ready"), "x");
    EXPECT_EQ(board->completions, 2);
}

TEST_F(MiniGameTest, TheHintRequestSkipsAnOpenGameOnlyWhileItIsBeingPlayed) {
    TBoardGame* board = AddBoard();
    quest_->SetCurrentView(board);
    // Not initialised: the ordinary hint search runs and the game is not touched.
    quest_->RequestHint();
    EXPECT_EQ(board->skips, 0);
    EXPECT_FALSE(board->IsLocked());

    quest_->InitMiniGame("board");
    EXPECT_TRUE(quest_->RequestHint());
    EXPECT_EQ(board->skips, 1);
    EXPECT_TRUE(board->IsLocked());
    EXPECT_TRUE(board->IsOn("left") && board->IsOn("right"));
    ASSERT_NE(CMiniFinish::GetCurrent(), nullptr);
    // While the win effect runs a second request does not skip again.
    quest_->RequestHint();
    EXPECT_EQ(board->skips, 1);
    Frames(board, 7);
    EXPECT_TRUE(board->IsComplete());
    EXPECT_EQ(board->GetValue("ready"), "x");
    // Done: nothing more to skip.
    quest_->RequestHint();
    EXPECT_EQ(board->skips, 1);
}

TEST_F(MiniGameTest, TheAutomaticHintOfTheRelaxModeNeverSkips) {
    TBoardGame* board = AddBoard();
    quest_->SetCurrentView(board);
    quest_->InitMiniGame("board");
    GetSettings()->SetString("game_mode_" + User(), "relax", "default");
    for (int i = 0; i < 200; ++i) quest_->Update(0.1f);
    EXPECT_EQ(board->skips, 0);
    EXPECT_FALSE(board->IsLocked());
}

TEST_F(MiniGameTest, AWonGameClosedAndOpenedAgainStaysDoneWithoutAnotherWinEffect) {
    quest_->InitMiniGame("riddle");
    quest_->RunGlobalView("riddle", "Solve", "", "");
    EXPECT_EQ(RiddleLog(), "init;close;");
    Frames(Riddle(), 7);
    EXPECT_TRUE(Riddle()->IsComplete());
    EXPECT_EQ(RiddleLog(), "init;close;ready;");

    // The view is unloaded (folded into its definition) and built again.
    RestartQuest();
    ASSERT_NE(Riddle(), nullptr);
    EXPECT_TRUE(Riddle()->IsInitialized());
    EXPECT_TRUE(Riddle()->IsComplete());
    quest_->SetCurrentView(Riddle());
    EXPECT_EQ(CMiniHint::GetCurrent(), nullptr);
    EXPECT_EQ(CMiniFinish::GetCurrent(), nullptr);
    // The skip button does nothing for a won game; a completion changes nothing.
    EXPECT_TRUE(Riddle()->Complete());
    Frames(Riddle(), 7);
    EXPECT_EQ(RiddleLog(), "init;close;ready;");
    EXPECT_EQ(CountIn(Riddle()->GetEffects(), IsFinish), 0);
}

TEST_F(MiniGameTest, ASaveDuringTheWinEffectCompletesTheGameWhenItOpensAgain) {
    quest_->InitMiniGame("riddle");
    quest_->RunGlobalView("riddle", "Solve", "", "");
    Frames(Riddle(), 2);
    ASSERT_FALSE(Riddle()->IsComplete());

    // The save flushes the view's effects: the cut-short win effect queues OnMiniFinish for the
    // view, and the quest keeps the message in the profile.
    quest_->SaveState();
    EXPECT_EQ(CMiniFinish::GetCurrent(), nullptr);
    ASSERT_EQ(quest_->GetMessages().size(), 1u);
    EXPECT_EQ(quest_->GetMessages()[0].first, "riddle");
    EXPECT_EQ(quest_->GetMessages()[0].second, "OnMiniFinish('riddle');");

    // Built again, the view runs the queued text: OnReady, then OnClose, no second win effect.
    RestartQuest();
    CMiniGame* riddle = Riddle();
    ASSERT_NE(riddle, nullptr);
    EXPECT_TRUE(riddle->IsComplete());
    EXPECT_EQ(riddle->GetValue("is_done"), "true");
    EXPECT_EQ(RiddleLog(), "init;close;ready;close;");
    EXPECT_EQ(CountIn(riddle->GetEffects(), IsFinish), 0);
    EXPECT_EQ(quest_->GetMessages().size(), 0u);
}

TEST_F(MiniGameTest, OpeningAGameWonButNotDoneCompletesItWithoutTheWinEffect) {
    // As from older saved state: the profile says won, the view has no "is_done".
    quest_->InitMiniGame("riddle");
    GetSettings()->SetString("eff_done_riddle", "true", User());
    quest_->SetCurrentView(Riddle());
    EXPECT_TRUE(Riddle()->IsComplete());
    EXPECT_EQ(RiddleLog(), "init;ready;close;");
    EXPECT_EQ(CMiniFinish::GetCurrent(), nullptr);
    // Opened again: nothing more.
    quest_->SetCurrentView(quest_->FindView("hall"));
    quest_->SetCurrentView(Riddle());
    EXPECT_EQ(RiddleLog(), "init;ready;close;");
}

TEST_F(MiniGameTest, AGameSavedMidwayComesBackInitialisedAndShowsItsRulesWhenCurrent) {
    quest_->InitMiniGame("riddle");
    RestartQuest();
    ASSERT_NE(Riddle(), nullptr);
    EXPECT_TRUE(Riddle()->IsInitialized());
    EXPECT_FALSE(Riddle()->IsComplete());
    EXPECT_EQ(RiddleLog(), "init;");
    quest_->SetCurrentView(Riddle());
    ASSERT_NE(CMiniHint::GetCurrent(), nullptr);
    EXPECT_EQ(CMiniHint::GetCurrent()->GetTextId(), "riddlehint");
    EXPECT_TRUE(GetHudSkipModeRequest());
}

TEST_F(MiniGameTest, TheMiniBlockOfTheDefinitionGoesIntoEverySaveUnchanged) {
    TBoardGame* board = AddBoard();
    TXmlNode saved("BOARDGAMEVIEW");
    board->Save(saved);
    saved.Finalize();
    std::string minis;
    TXmlNode* child = nullptr;
    while (saved.NextChild(child))
        if (child->IsName("MINI")) minis += Dump(*child) + "|";
    EXPECT_EQ(minis, "MINI seed=7{STEP n=1;STEP n=2 note=a & b;}|");

    // Without one, none is written.
    TBoardGame* plain = AddBoard(false, "<BOARDGAMEVIEW name=\"board\" type=\"child\"><PIECE id=\"left\"/></BOARDGAMEVIEW>");
    TXmlNode again("BOARDGAMEVIEW");
    plain->Save(again);
    again.Finalize();
    bool any = false;
    while (again.NextChild(child)) any = any || child->IsName("MINI");
    EXPECT_FALSE(any);
    EXPECT_EQ(plain->GetStateNode().HasRecord(), false);
}

TEST_F(MiniGameTest, APieceSavesItsValuesAndScriptButNoPicture) {
    TBoardGame* board = AddBoard();
    CBaseEntity* left = board->FindEntity("left");
    ASSERT_NE(left, nullptr);
    // Whole numbers of the element stay as written; the value map is what is saved.
    EXPECT_EQ(left->GetValue("weight"), "2.9");
    TXmlNode saved("PIECE");
    left->Save(saved);
    saved.Finalize();
    EXPECT_EQ(Dump(saved), "PIECE id=left defModel=cell weight=2.9");
}

TEST_F(MiniGameTest, DeveloperKeysCompleteAndAreSwallowedEvenWhenOff) {
    TBoardGame* board = AddBoard();
    quest_->SetCurrentView(board);
    // Off: every key is taken and nothing happens.
    EXPECT_TRUE(board->OnKeyDown(CMiniGame::kCompleteKey));
    EXPECT_TRUE(board->OnKeyDown('z'));
    EXPECT_EQ(board->completions, 0);

    if (!IsDeveloperMode()) ToggleDeveloperMode();
    EXPECT_TRUE(board->OnKeyDown(CMiniGame::kCompleteKey));
    EXPECT_EQ(board->completions, 1);
    ASSERT_NE(CMiniFinish::GetCurrent(), nullptr);
    // Pressed again while the win effect runs: done at once; the effect's end changes nothing.
    EXPECT_TRUE(board->OnKeyDown(CMiniGame::kCompleteKey));
    EXPECT_TRUE(board->IsComplete());
    EXPECT_EQ(board->GetValue("ready"), "x");
    Frames(board, 7);
    EXPECT_EQ(board->GetValue("ready"), "x");
    EXPECT_EQ(CMiniFinish::GetCurrent(), nullptr);
    ToggleDeveloperMode();
}

TEST_F(MiniGameTest, AMalformedBoardIsReportedOnceStaysClosedToPlayAndCanBeSkipped) {
    testing::internal::CaptureStderr();
    TBoardGame* board = AddBoard(true);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(log, "Mini-game view board: the board frame \"frame\" is not in the layout; the game cannot be played "
                   "and can only be skipped\n");
    EXPECT_TRUE(board->IsMalformed());
    quest_->SetCurrentView(board);
    quest_->InitMiniGame("board");
    EXPECT_FALSE(board->SwitchOn("left"));
    // The skip leaves the board alone (the game's own skip would play on it) and wins the game.
    EXPECT_TRUE(quest_->RequestHint());
    EXPECT_EQ(board->skips, 0);
    EXPECT_FALSE(board->IsOn("left"));
    Frames(board, 7);
    EXPECT_TRUE(board->IsComplete());

    // A well-formed board reports nothing.
    testing::internal::CaptureStderr();
    TBoardGame* good = AddBoard(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(good->IsMalformed());
    EXPECT_FALSE(good->IsLocked());
}

// ---- The sound table ----

class MiniGameSoundTest : public MiniGameTest {
protected:
    void SetUp() override {
        MiniGameTest::SetUp();
        SetProcessClockForTesting([this] { return now_; });
        std::filesystem::create_directories(dir_.Path() / "assets" / "sounds");
        for (const char* name : {"a", "b", "c", "d", "e"})
            ASSERT_TRUE(testing_support::WriteOggFile(dir_.Path() / "assets" / "sounds" / (std::string(name) + ".ogg"), 22050,
                                                      1, testing_support::ConstantSamples(1, 22050, 0.2f)));
        ClearNativePathCache();
    }
    void TearDown() override {
        SetProcessClockForTesting({});
        MiniGameTest::TearDown();
    }
    std::uint32_t now_ = 100000;
};

TEST_F(MiniGameSoundTest, TheRepeatGuardByTimeAndByTag) {
    TBoardGame* board = AddBoard();
    for (int i = 0; i < 5; ++i) board->AddSound(i, std::string(1, static_cast<char>('a' + i)));
    board->AddSound(4, "a");        // the first entry of an index stays
    board->AddSound(5, "missing");  // a file that is not there

    struct Step {
        std::uint32_t advanceMs;
        int index;
        int tag;
        std::size_t playing;  // the channels kept after the call
    };
    const std::vector<Step> steps = {
        {0, 3, 0, 1},    // plays
        {10, 3, 0, 1},   // again within 50 ms: nothing
        {90, 3, 7, 2},   // a new tag plays
        {0, 4, 7, 2},    // the same non-zero tag: nothing
        {0, 4, 0, 3},    // tag 0 never blocks
        {50, 3, 0, 3},   // 50 ms after index 3 started: still nothing
        {1, 3, 0, 4},    // 51 ms after: plays
        {0, 9, 8, 4},    // past the table: nothing, but tag 8 is remembered
        {100, 1, 8, 4},  // blocked by the remembered tag
        {0, 1, 9, 5},    // a new tag plays
        {0, 5, 0, 5},    // a sound that cannot be loaded plays nothing and is not kept
        {100, 5, 0, 5},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        now_ += steps[i].advanceMs;
        board->PlaySound(steps[i].index, steps[i].tag);
        EXPECT_EQ(board->GetPlayingSoundCount(), steps[i].playing) << "step " << i;
    }
}

}  // namespace
