// The mini-games' effects: the win effect's record, its normal end and its cut-short end, and the
// rules box's fades, text and end.
#include <gtest/gtest.h>

#include <string>

#include "quest/script.h"
#include "scene/mini_game_effects.h"
#include "tests/minigames/mini_game_fixture.h"

namespace {

class MiniGameEffectsTest : public MiniGameTest {
protected:
    void SetUp() override {
        MiniGameTest::SetUp();
        for (const char* file : {"animator.xml", "layers.xml", "batch.xml"})
            Write(std::string("assets/dialogs/hint_mini_back/") + file,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("minigames/hint_mini_back/") + file)));
        Write("assets/dialogs/hint_mini_back/box.png", EncodePng(Pattern(16, 16), 16, 16));
    }
};

TEST_F(MiniGameEffectsTest, TheWinEffectRecordsTheWinAtOnceAndCompletesTheGameAtItsEnd) {
    TBoardGame* board = AddBoard();
    auto effect = std::make_unique<CMiniFinish>(board);
    CMiniFinish* finish = effect.get();
    EXPECT_EQ(CMiniFinish::GetCurrent(), finish);
    EXPECT_EQ(ProfileString("eff_done_board"), "true");
    board->AddEffect(std::move(effect), true);

    // Half a second is not enough; the first frame past it ends the effect.
    for (int i = 0; i < 5; ++i) board->Update(0.1f);
    EXPECT_FALSE(finish->HasEnded());
    EXPECT_EQ(board->completions, 0);
    board->Update(0.1f);
    EXPECT_TRUE(finish->HasEnded());
    EXPECT_EQ(board->completions, 1);
    EXPECT_TRUE(board->IsComplete());
    // Its end action runs once, also when a flush asks again.
    finish->OnFinish();
    EXPECT_EQ(board->completions, 1);
    board->Update(0.1f);
    EXPECT_EQ(CMiniFinish::GetCurrent(), nullptr);
}

TEST_F(MiniGameEffectsTest, AWinEffectCutShortQueuesTheFinishForItsView) {
    TBoardGame* board = AddBoard();
    board->AddEffect(std::make_unique<CMiniFinish>(board), true);
    board->Update(0.1f);
    TXmlNode saved("BOARDGAMEVIEW");
    board->Save(saved);
    EXPECT_EQ(CMiniFinish::GetCurrent(), nullptr);
    EXPECT_EQ(board->completions, 0);
    ASSERT_EQ(quest_->GetMessages().size(), 1u);
    EXPECT_EQ(quest_->GetMessages()[0].first, "board");
    EXPECT_EQ(quest_->GetMessages()[0].second, "OnMiniFinish(" + QuoteLuaString("board") + ");");
}

TEST_F(MiniGameEffectsTest, TheRulesBoxFadesInFromWhereItStandsAndLeavesOnceHidden) {
    auto box = std::make_unique<CMiniHint>("boardhint");
    CMiniHint* hint = box.get();
    ASSERT_TRUE(quest_->AddEffect(std::move(box)));
    EXPECT_EQ(CMiniHint::GetCurrent(), hint);
    // No text in the string table: the box shows its id.
    EXPECT_EQ(hint->GetShownText(), "boardhint");
    EXPECT_NEAR(hint->GetTextOpacity(), 0.0f, 1e-4f);

    quest_->Update(0.25f);
    EXPECT_NEAR(hint->GetTextOpacity(), 0.5f, 0.02f);
    // Half visible: shown again, it takes a quarter of a second to be full.
    hint->ShowText("boardhint");
    quest_->Update(0.125f);
    EXPECT_NEAR(hint->GetTextOpacity(), 0.75f, 0.02f);
    quest_->Update(0.125f);
    EXPECT_NEAR(hint->GetTextOpacity(), 1.0f, 0.02f);

    // A new id changes the text.
    hint->ShowText("riddlehint");
    EXPECT_EQ(hint->GetShownText(), "riddlehint");

    hint->HideText();
    quest_->Update(0.25f);
    EXPECT_NEAR(hint->GetTextOpacity(), 0.5f, 0.02f);
    EXPECT_EQ(CMiniHint::GetCurrent(), hint);
    for (int i = 0; i < 5; ++i) quest_->Update(0.1f);
    EXPECT_EQ(CMiniHint::GetCurrent(), nullptr);
}

TEST_F(MiniGameEffectsTest, OnlyTheRulesBoxIsTakenWhileAViewOpens) {
    ViewOpeningFlag = 1;
    EXPECT_FALSE(quest_->AddEffect(std::make_unique<CMiniFinish>(nullptr)));
    EXPECT_TRUE(quest_->AddEffect(std::make_unique<CMiniHint>("boardhint")));
    ViewOpeningFlag = 0;
}

}  // namespace
