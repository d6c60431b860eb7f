// The symbol-sequence game: its rules as a table of entries, and the game played through the
// platform's input path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minigames/sequence_game.h"
#include "scene/visual.h"
#include "tests/minigames/memory_games_fixture.h"

namespace {

using EEntry = CSymbolSequences::EEntry;

TEST(SymbolSequenceRules, EntriesAreJudgedAgainstTheCurrentSequence) {
    struct SStep {
        int symbol;  // -1: the judged sequence advances
        EEntry entry;
        int count;
        int current;
    };
    const std::vector<SStep> steps = {
        {1, EEntry::Wait, 1, 0},     {2, EEntry::Entered, 2, 0},  {-1, EEntry::Wait, 0, 1},
        {3, EEntry::Wait, 1, 1},     {4, EEntry::Failure, 0, 1},  // the right symbols in a wrong order
        {3, EEntry::Wait, 1, 1},     {1, EEntry::Wait, 2, 1},     {4, EEntry::Entered, 3, 1},
    };
    CSymbolSequences rules;
    rules.AddSequence({1, 2});
    rules.AddSequence({3, 1, 4});
    rules.AddSequence({2});
    EXPECT_EQ(rules.GetPhase(), -1);
    rules.SetPhase(1);
    for (const SStep& step : steps) {
        if (step.symbol < 0) {
            EXPECT_FALSE(rules.Advance());
            rules.SetPhase(1);
        } else {
            EXPECT_EQ(rules.IsExpected(step.symbol), step.entry != EEntry::Failure) << step.symbol;
            EXPECT_EQ(rules.Entered(step.symbol), step.entry) << step.symbol;
            if (step.entry != EEntry::Wait) {
                EXPECT_EQ(rules.GetPhase(), 2);
                rules.SetPhase(0);
                rules.SetPhase(1);
            }
        }
        if (step.entry == EEntry::Wait) {
            EXPECT_EQ(rules.GetCount(), step.count) << step.symbol;
        }
        EXPECT_EQ(rules.GetCurrent(), step.current) << step.symbol;
    }
    EXPECT_FALSE(rules.Advance());
    EXPECT_TRUE(rules.Advance());
    EXPECT_FALSE(rules.IsExpected(2));
}

class SequenceGamePlayTest : public MemoryGamesPlayTest {
protected:
    CDragonGameView* Start(const std::string& text = "") {
        WriteLocation("sequence", "dragon", text);
        StartGame(1);
        return Game<CDragonGameView>("dragon");
    }
    static TVec2 At(CSymbol* symbol) { return symbol->GetCVisual()->GetPosition(); }
    // Frames until the game waits for clicks (at most 12 s).
    void WaitForEntry(CDragonGameView* game) {
        for (int i = 0; i < 120 && (game->GetPhase() != 1 || CSymbolEffect::GetCurrent() != nullptr); ++i) Frames(1);
    }
    // A click, then the frames of its one-symbol effect (about 1.15 s).
    void Enter(CDragonGameView* game, int symbol) {
        Click(At(game->GetSymbol(symbol)));
        for (int i = 0; i < 20 && CSymbolEffect::GetCurrent() != nullptr; ++i) Frames(1);
    }
};

TEST_F(SequenceGamePlayTest, PlayedToItsSolutionThroughTheInputPath) {
    CDragonGameView* game = Start();
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsMalformed());
    ASSERT_TRUE(game->IsInitialized());
    // Showing the first sequence: its symbols fade in one after another; clicks are ignored.
    EXPECT_EQ(game->GetPhase(), 0);
    EXPECT_NE(CSymbolEffect::GetCurrent(), nullptr);
    Frames(3);
    EXPECT_GT(game->GetSymbol(0)->GetOpacity(), 0.0f);
    EXPECT_EQ(game->GetSymbol(1)->GetOpacity(), 0.0f);
    WaitForEntry(game);
    // After the showing the sequence's symbols pulse.
    EXPECT_TRUE(game->GetSymbol(0)->IsLit());
    EXPECT_TRUE(game->GetSymbol(1)->IsLit());
    EXPECT_FALSE(game->GetSymbol(2)->IsLit());

    // A second click while the first one's effect runs is ignored.
    Click(At(game->GetSymbol(0)));
    Click(At(game->GetSymbol(1)));
    for (int i = 0; i < 20 && CSymbolEffect::GetCurrent() != nullptr; ++i) Frames(1);
    EXPECT_EQ(game->GetRules().GetCount(), 1);
    Enter(game, 1);
    // The sequence is entered: its star lights and stays lit; the next sequence is shown.
    for (int i = 0; i < 10 && game->GetRules().GetCurrent() == 0; ++i) Frames(1);
    EXPECT_EQ(game->GetRules().GetCurrent(), 1);
    EXPECT_EQ(game->GetStar(0)->GetOpacity(), 1.0f);
    WaitForEntry(game);
    Enter(game, 2);
    Enter(game, 0);
    Enter(game, 3);
    // The third sequence has one symbol: its own showing counts as entered, and the game is won.
    for (int i = 0; i < 40 && !game->IsLocked(); ++i) Frames(1);
    EXPECT_TRUE(game->IsLocked());
    EXPECT_EQ(game->GetStar(2)->GetOpacity(), 1.0f);
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(game->GetValue("ready"), "x");
}

TEST_F(SequenceGamePlayTest, AWrongSymbolStartsTheEyesAndShowsTheSameSequenceAgain) {
    CDragonGameView* game = Start();
    ASSERT_NE(game, nullptr);
    WaitForEntry(game);
    Enter(game, 0);
    Enter(game, 1);
    WaitForEntry(game);
    ASSERT_EQ(game->GetRules().GetCurrent(), 1);
    Enter(game, 2);
    Enter(game, 3);  // symbol 1 was expected
    EXPECT_EQ(game->GetPhase(), 2);
    EXPECT_EQ(game->GetRules().GetCount(), 0);
    EXPECT_TRUE(game->GetEyes()->IsActive());
    // The eyes take 3 s; then the same sequence is shown again, the first star still lit.
    Frames(20);
    EXPECT_EQ(game->GetPhase(), 2);
    Frames(12);
    EXPECT_FALSE(game->GetEyes()->IsActive());
    EXPECT_EQ(game->GetRules().GetCurrent(), 1);
    EXPECT_NE(CSymbolEffect::GetCurrent(), nullptr);
    EXPECT_EQ(game->GetStar(0)->GetOpacity(), 1.0f);
    EXPECT_FALSE(game->IsComplete());
}

TEST_F(SequenceGamePlayTest, ASequenceNamingAMissingSymbolIsReportedAndTheGameCanOnlyBeSkipped) {
    std::string text = testing_support::ReadFile(testing_support::TestDataPath("minigames/sequence/quest.xml"));
    text.replace(text.find("<UNIT id=\"4\"/>"), std::string("<UNIT id=\"4\"/>").size(), "<UNIT id=\"9\"/>");
    CDragonGameView* game = Start(text);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsMalformed());
    EXPECT_NE(ErrorLog().find("Mini-game view dragon: sequence \"2\" names the symbol \"symbol9\", which is missing"),
              std::string::npos)
        << ErrorLog();
    // Nothing is shown, clicks do nothing; the skip completes it.
    Frames(5);
    EXPECT_EQ(CSymbolEffect::GetCurrent(), nullptr);
    Click(At(game->GetSymbol(0)));
    EXPECT_EQ(CSymbolEffect::GetCurrent(), nullptr);
    EXPECT_TRUE(game->SkipGame());
    game->Complete();
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
}

}  // namespace
