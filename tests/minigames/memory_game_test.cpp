// The crystal memory game: its rules as tables of moves and phases, and the game played through
// the platform's input path from a seeded start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minigames/memory_game.h"
#include "platform/crt.h"
#include "scene/visual.h"
#include "tests/minigames/memory_games_fixture.h"

namespace {

using ESelect = CCrystalMemory::ESelect;
using EEyes = CCrystalMemory::EEyes;

CCrystalMemory Board(const std::vector<int>& crystals, const std::vector<int>& triangles) {
    CCrystalMemory board;
    for (int place = 0; place < CCrystalMemory::kPlaces; ++place) {
        board.SetCrystalColor(place, crystals[place]);
        board.SetTriangleColor(place, triangles[place]);
    }
    return board;
}

TEST(CrystalMemoryRules, SelectingAndSwappingByPhase) {
    struct SMove {
        int phase;
        int place;
        ESelect result;
        int selectedAfter;
    };
    // Starting with nothing selected: moves in order on one board.
    const std::vector<SMove> moves = {
        {0, 3, ESelect::Refused, -1},  // the pattern is shown: no crystal moves
        {2, 3, ESelect::Refused, -1},  // judged: no crystal moves
        {1, 3, ESelect::Selected, 3},
        {1, 3, ESelect::Refused, 3},   // the selected crystal again: it stays selected
        {1, 5, ESelect::Swapped, -1},
        {1, 8, ESelect::Refused, -1},  // no such place
    };
    CCrystalMemory board = Board({1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8});
    for (const SMove& move : moves) {
        board.SetPhase(move.phase);
        EXPECT_EQ(board.Select(move.place, true), move.result) << "phase " << move.phase << " place " << move.place;
        EXPECT_EQ(board.GetSelected(), move.selectedAfter);
    }
    EXPECT_EQ(board.GetCrystalColor(3), 6);
    EXPECT_EQ(board.GetCrystalColor(5), 4);
    EXPECT_FALSE(board.IsSolved());
    // Not initialised: refused in phase 1 too.
    EXPECT_EQ(board.Select(0, false), ESelect::Refused);
}

TEST(CrystalMemoryRules, TheCheckCycleAndItsEyes) {
    struct SCase {
        bool solved;
        int phase;
        bool redShown;
        int nextPhase;
        std::vector<EEyes> eyes;
    };
    const std::vector<SCase> cases = {
        {false, 0, false, 1, {EEyes::BlueHide}},
        {true, 1, false, 2, {EEyes::BlueShow}},
        {false, 1, false, 2, {EEyes::RedShow}},
        // After a wrong answer the red eyes go out and the blue ones come back.
        {false, 2, true, 0, {EEyes::RedHide, EEyes::BlueShow}},
        {false, 2, false, 0, {EEyes::BlueShow}},
    };
    for (const SCase& c : cases) {
        CCrystalMemory board = Board({1, 2, 3, 4, 5, 6, 7, 8}, c.solved ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}
                                                                        : std::vector<int>{2, 1, 3, 4, 5, 6, 7, 8});
        board.SetPhase(c.phase);
        EXPECT_EQ(board.NextPhase(c.redShown), c.eyes) << "phase " << c.phase;
        EXPECT_EQ(board.GetPhase(), c.nextPhase);
    }
}

TEST(CrystalMemoryRules, AShuffleIsSixteenSeededSwapsAndNeverLeavesTheBoardSolved) {
    srand(7);
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < CCrystalMemory::kShuffleSwaps; ++i) expected.push_back(CCrystalMemory::PickSwap());
    for (const auto& [a, b] : expected) {
        EXPECT_GE(a, 0);
        EXPECT_LE(b, 7);
    }
    for (unsigned seed = 1; seed <= 200; ++seed) {
        CCrystalMemory board = Board({1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8});
        srand(seed);
        const auto swaps = board.Shuffle();
        EXPECT_FALSE(board.IsSolved()) << "seed " << seed;
        EXPECT_EQ(swaps.size() % CCrystalMemory::kShuffleSwaps, 0u);
        if (seed == 7) {
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), swaps.begin()));
        }
    }
    // A pattern that every shuffle leaves solved (one colour everywhere) is kept after the
    // bounded number of rounds.
    CCrystalMemory plain = Board({1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(plain.Shuffle().size(), std::size_t(CCrystalMemory::kShuffleSwaps * CCrystalMemory::kShuffleRounds));
}

class CrystalGamePlayTest : public MemoryGamesPlayTest {
protected:
    CCrystalGameView* Start(unsigned seed) {
        WriteLocation("crystal", "crystals");
        StartGame(seed);
        return Game<CCrystalGameView>("crystals");
    }
    // Frames until the panel rests (at most 4 s).
    void WaitForPanel(CCrystalGameView* game) {
        for (int i = 0; i < 40 && (game->IsPanelMoving() || game->GetLever()->IsPulling()); ++i) Frames(1);
    }
    void PullLever(CCrystalGameView* game) {
        Click(game->GetLever()->GetCVisual()->GetPosition());
        WaitForPanel(game);
    }
    std::vector<int> Pattern(CCrystalGameView* game) const {
        std::vector<int> colors;
        for (int place = 0; place < CCrystalMemory::kPlaces; ++place) colors.push_back(game->GetRules().GetTriangleColor(place));
        return colors;
    }
    // Swaps crystals by clicks until they repeat the pattern.
    void Arrange(CCrystalGameView* game) {
        for (int place = 0; place < CCrystalMemory::kPlaces; ++place) {
            const int wanted = game->GetRules().GetTriangleColor(place);
            if (game->GetRules().GetCrystalColor(place) == wanted) continue;
            int from = place + 1;
            while (game->GetRules().GetCrystalColor(from) != wanted) ++from;
            Click(game->GetCrystal(place)->GetPicturePos());
            Click(game->GetCrystal(from)->GetPicturePos());
            Frames(9);  // the flight takes 0.75 s
        }
    }
};

TEST_F(CrystalGamePlayTest, TheYellowBallOfTheDefinitionIsHiddenUntilTheGameStarts) {
    // A view script that does not start the game when the view opens.
    std::string quest = testing_support::ReadFile(testing_support::TestDataPath("minigames/crystal/quest.xml"));
    const std::string opening = "function OnOpen() InitMiniGame(myId) end";
    ASSERT_NE(quest.find(opening), std::string::npos);
    quest.replace(quest.find(opening), opening.size(), "");
    WriteLocation("crystal", "crystals", quest);
    StartGame(11);
    auto* game = DynamicCast<CCrystalGameView>(quest_->FindView("crystals"));
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsInitialized());
    EXPECT_EQ(quest_->GetValue("yellow_ball", "draw"), "false");
    EXPECT_EQ(quest_->GetValue("lever", "draw"), "false");
    quest_->InitMiniGame("crystals");
    EXPECT_EQ(quest_->GetValue("yellow_ball", "draw"), "true");
}

TEST_F(CrystalGamePlayTest, PlayedToItsSolutionThroughTheInputPath) {
    CCrystalGameView* game = Start(11);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsMalformed());
    ASSERT_TRUE(game->IsInitialized());
    // The colour "8.9" is read as a whole number.
    EXPECT_EQ(game->GetCrystal(7)->GetColor(), 8);
    // Built shuffled: the pattern differs from the crystals, the same way for the same seed.
    EXPECT_FALSE(game->IsSolved());
    const std::vector<int> first = Pattern(game);
    EXPECT_EQ(quest_->GetValue("lever", "draw"), "true");
    EXPECT_EQ(quest_->GetValue("yellow_ball", "draw"), "true");

    // Phase 0: the panel comes back for the player to memorise. A crystal click does nothing.
    WaitForPanel(game);
    EXPECT_EQ(game->GetPhase(), 0);
    EXPECT_EQ(game->GetPanelOffset().y, 0.0f);
    Click(game->GetCrystal(0)->GetPicturePos());
    EXPECT_EQ(game->GetRules().GetSelected(), -1);

    PullLever(game);
    EXPECT_EQ(game->GetPhase(), 1);
    EXPECT_EQ(game->GetPanelOffset().y, -170.0f);
    EXPECT_EQ(quest_->GetValue("eyes_blue", "animation"), "hide");
    Arrange(game);
    EXPECT_TRUE(game->IsSolved());
    EXPECT_EQ(Pattern(game), first);
    // Each crystal stands where its place is.
    for (int place = 0; place < CCrystalMemory::kPlaces; ++place)
        EXPECT_EQ(game->GetCrystal(place)->GetPicturePos().x, 108.0f + 60.0f * place) << place;

    PullLever(game);
    EXPECT_EQ(quest_->GetValue("eyes_blue", "animation"), "show");
    EXPECT_TRUE(game->IsLocked());
    // The win effect runs, then the game is done and the script hears OnReady once.
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(game->GetValue("is_done"), "true");
    EXPECT_EQ(game->GetValue("ready"), "x");
    // A done game's lever no longer pulls.
    PullLever(game);
    EXPECT_EQ(game->GetPhase(), 2);
}

TEST_F(CrystalGamePlayTest, AWrongArrangementShowsTheRedEyesAndTheNextPullShufflesAgain) {
    CCrystalGameView* game = Start(5);
    ASSERT_NE(game, nullptr);
    WaitForPanel(game);
    PullLever(game);
    const std::vector<int> first = Pattern(game);
    // Judged as the crystals stand (the shuffle never leaves them solved).
    PullLever(game);
    EXPECT_EQ(game->GetPhase(), 2);
    EXPECT_EQ(quest_->GetValue("eyes_red", "animation"), "show");
    EXPECT_FALSE(game->IsLocked());
    Click(game->GetLever()->GetCVisual()->GetPosition());
    EXPECT_TRUE(game->GetLever()->IsPulling());
    Frames(8);
    EXPECT_TRUE(game->IsPanelMoving());
    EXPECT_EQ(game->GetPhase(), 0);
    EXPECT_EQ(quest_->GetValue("eyes_red", "animation"), "hide");
    EXPECT_EQ(quest_->GetValue("eyes_blue", "animation"), "show");
    // A pull while the panel moves does nothing.
    Click(game->GetLever()->GetCVisual()->GetPosition());
    EXPECT_FALSE(game->GetLever()->IsPulling());
    WaitForPanel(game);
    EXPECT_EQ(game->GetPhase(), 0);
    EXPECT_FALSE(game->IsSolved());
    EXPECT_NE(Pattern(game), first);
    EXPECT_FALSE(game->IsComplete());
}

// The board is not saved: a restart builds the game again from its elements, shuffled anew.
TEST_F(CrystalGamePlayTest, AGameLeftMidwayIsBuiltAgainAfterARestart) {
    CCrystalGameView* game = Start(11);
    ASSERT_NE(game, nullptr);
    WaitForPanel(game);
    PullLever(game);
    QuitGame();

    StartGame(99);
    game = Game<CCrystalGameView>("crystals");
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->IsMalformed()) << ErrorLog();
    EXPECT_EQ(game->GetCrystal(7)->GetColor(), 8);
    // One piece per element: the saved view holds no copies of the pieces as plain entities.
    int crystals = 0;
    for (const auto& entity : game->GetEntities()) crystals += entity->GetName() == "crystal7" ? 1 : 0;
    EXPECT_EQ(crystals, 1);
    EXPECT_FALSE(game->IsSolved());
}

TEST_F(CrystalGamePlayTest, AViewWithoutItsPartsIsReportedAndCanOnlyBeSkipped) {
    // Seven crystals, a crystal whose picture is not in the layout, no lever.
    std::string text = testing_support::ReadFile(testing_support::TestDataPath("minigames/crystal/quest.xml"));
    text.replace(text.find("<CRYSTAL id=\"crystal7\""), std::string("<CRYSTAL id=\"crystal7\" defModel=\"c7\" color=\"8.9\"/>").size(), "");
    text.replace(text.find("defModel=\"c0\""), std::string("defModel=\"c0\"").size(), "defModel=\"nothing\"");
    text.replace(text.find("<LEVER"), text.find("/>", text.find("<LEVER")) + 2 - text.find("<LEVER"), "");
    WriteLocation("crystal", "crystals", text);
    StartGame(3);
    const std::string log = ErrorLog();
    auto* game = Game<CCrystalGameView>("crystals");
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsMalformed());
    EXPECT_TRUE(game->IsLocked());
    EXPECT_NE(log.find("Mini-game view crystals: the picture \"nothing\" is not in the layout"), std::string::npos) << log;
    // One line for the view, however many parts are wrong.
    EXPECT_EQ(log.find("Mini-game view crystals", log.find("Mini-game view crystals") + 1), std::string::npos) << log;
    // Clicks do nothing; the hint button's skip completes it.
    Click(game->GetCrystal(0)->GetPicturePos());
    EXPECT_EQ(game->GetRules().GetSelected(), -1);
    EXPECT_TRUE(game->SkipGame());
    game->Complete();
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
}

}  // namespace
