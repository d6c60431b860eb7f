// The script-driven mini-game: the MINI view is made by the quest's factory, and its rules are
// the view script's: OnInit after InitMiniGame, OnSkip on the skip, and OnMiniFinish from the
// script, each followed by the framework's handshake.
#include <gtest/gtest.h>

#include <string>

#include "minigames/script_mini_game.h"
#include "scene/mini_game_effects.h"
#include "tests/minigames/mini_game_fixture.h"

namespace {

using ScriptMiniGameTest = MiniGameTest;

TEST_F(ScriptMiniGameTest, TheFactoryMakesTheScriptGameForMini) {
    ASSERT_NE(DynamicCast<CMiniSimple>(quest_->FindView("riddle")), nullptr);
    EXPECT_EQ(Riddle()->GetKind(), "MINI");
    EXPECT_EQ(DynamicCast<CMiniGame>(quest_->FindView("hall")), nullptr);
}

TEST_F(ScriptMiniGameTest, AScriptThatCallsOnMiniFinishClosesAtOnceAndIsReadyAfterTheWinEffect) {
    quest_->SetCurrentView(Riddle());
    quest_->InitMiniGame("riddle");
    EXPECT_EQ(RiddleLog(), "init;");
    EXPECT_NE(CMiniHint::GetCurrent(), nullptr);
    quest_->RunGlobalView("riddle", "Solve", "", "");
    EXPECT_EQ(RiddleLog(), "init;close;");
    EXPECT_NE(CMiniFinish::GetCurrent(), nullptr);
    EXPECT_FALSE(Riddle()->IsComplete());
    Frames(Riddle(), 7);
    EXPECT_EQ(RiddleLog(), "init;close;ready;");
    EXPECT_EQ(Riddle()->GetValue("is_done"), "true");
}

TEST_F(ScriptMiniGameTest, TheSkipRunsOnSkipThenTheWinEffectThenOnReady) {
    quest_->SetCurrentView(Riddle());
    quest_->InitMiniGame("riddle");
    EXPECT_TRUE(quest_->RequestHint());
    EXPECT_EQ(RiddleLog(), "init;skip;");
    // The script game leaves the locked flag to its script.
    EXPECT_FALSE(Riddle()->IsLocked());
    Frames(Riddle(), 7);
    EXPECT_EQ(RiddleLog(), "init;skip;ready;");
}

TEST_F(ScriptMiniGameTest, AViewScriptWithoutOnSkipIsStillCompletedBySkipping) {
    // A script that only mentions OnSkip in a comment must not have it called.
    TXmlNode definition("MINI");
    definition.SetAttribute("name", "quiet");
    definition.SetAttribute("type", "child");
    definition.AddChild("SCRIPT")->SetContent("-- no OnSkip here\nfunction OnReady() SetViewValue(myId, 'ready', 'yes') end");
    definition.Finalize();
    auto* quiet = static_cast<CMiniGame*>(quest_->AddView(std::make_unique<CMiniSimple>(definition, quest_.get(), nullptr)));
    quest_->SetCurrentView(quiet);
    quest_->InitMiniGame("quiet");
    EXPECT_TRUE(quest_->RequestHint());
    Frames(quiet, 7);
    EXPECT_TRUE(quiet->IsComplete());
    EXPECT_EQ(quiet->GetValue("ready"), "yes");
}

TEST_F(ScriptMiniGameTest, ARebuiltGameKeepsItsStateWithoutRaisingOnInitAgain) {
    quest_->InitMiniGame("riddle");
    RestartQuest();
    EXPECT_TRUE(Riddle()->IsInitialized());
    EXPECT_EQ(RiddleLog(), "init;");
    // Done and rebuilt: the constructor's completion changes nothing.
    quest_->RunGlobalView("riddle", "Solve", "", "");
    Frames(Riddle(), 7);
    RestartQuest();
    EXPECT_TRUE(Riddle()->IsComplete());
    EXPECT_EQ(RiddleLog(), "init;close;ready;");
    EXPECT_EQ(CMiniFinish::GetCurrent(), nullptr);
}

}  // namespace
