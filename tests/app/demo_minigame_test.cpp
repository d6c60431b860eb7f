// The pipe puzzle in the box under the hall's painting, played through the platform's input
// path: the close-up opens with its rules box and the skip button, the pipes are turned by
// clicks into the way the gas needs (worked out from the board the random turns left), the win
// gives the emerald and closes the close-up, and the box opens again onto the won board.
#include <gtest/gtest.h>

#include <string>

#include "minigames/pipe_game.h"
#include "scene/mini_game_effects.h"
#include "screens/collect_panel.h"
#include "screens/hint_button.h"
#include "screens/quest_hud.h"
#include "tests/app/demo_fixture.h"

using namespace demo_testing;

namespace {

constexpr int kBoxX = 320, kBoxY = 470;  // the box's brass boss
// The close-up (600 x 420) is centred across the screen and a third of the way down; its board
// of 80-pixel cells starts at (40, 110) inside it.
constexpr int kViewX = 340, kViewY = 116;
constexpr int kBoardX = kViewX + 40, kBoardY = kViewY + 110, kCell = 80;

constexpr std::uint32_t kGas = 0xFF60E070u;
constexpr std::uint32_t kWonWay = 0xFFF8E070u;

int CellX(int column) { return kBoardX + column * kCell + kCell / 2; }
int CellY(int row) { return kBoardY + row * kCell + kCell / 2; }

// The way of the gas: each piece between the source and the end with the two directions it
// must join (0 right, 1 down, 2 left, 3 up). The end only has to take the gas from the left.
struct SWayPiece {
    int row, column, endA, endB;
};
constexpr SWayPiece kWay[] = {{0, 1, 2, 0}, {0, 2, 2, 1}, {1, 2, 3, 1}, {2, 2, 3, 0},
                              {2, 3, 2, 0}, {2, 4, 2, 3}, {1, 4, 3, 1}, {0, 4, 1, 0}};
constexpr int kEndRow = 0, kEndColumn = 5;

// The quarter turns that bring the cell's ends to join the two directions (either order).
int TurnsToJoin(const CPipeBoard::SCell& cell, int a, int b) {
    for (int turns = 0; turns < 4; ++turns) {
        const int endA = (cell.endA + turns) % 4, endB = (cell.endB + turns) % 4;
        if ((endA == a && endB == b) || (endA == b && endB == a)) return turns;
    }
    return -1;
}

int TurnsToOpenLeft(const CPipeBoard::SCell& cell) {
    for (int turns = 0; turns < 4; ++turns)
        if ((cell.endA + turns) % 4 == 2 || (cell.endB + turns) % 4 == 2) return turns;
    return -1;
}

CPipeGameView* OpenPuzzle() {
    CQuest* quest = CQuest::GetCurrent();
    IView* shown = quest != nullptr ? quest->GetCurrentView() : nullptr;
    return shown != nullptr && shown->GetName() == "pipes" ? DynamicCast<CPipeGameView>(shown) : nullptr;
}

}  // namespace

TEST_F(DemoGameTest, TheBoxUnderThePaintingHoldsAPipePuzzleThatIsSolvedByClicksAndStaysWon) {
    const std::string before = ReadLog();
    EnterTheGameAs("Dora");
    ASSERT_EQ(ActiveViewName(), "hall");
    CQuest* quest = CQuest::GetCurrent();
    EXPECT_TRUE(IsClose(game_.PixelAt(kBoxX, kBoxY), 0xFFD8B050u)) << std::hex << game_.PixelAt(kBoxX, kBoxY);

    // The box opens the close-up; the game starts with its rules in the panel's place and the
    // hint button turned into the skip button.
    ASSERT_TRUE(ClickUntil(kBoxX, kBoxY, [] { return OpenPuzzle() != nullptr; }));
    game_.RunFrames(30);
    CPipeGameView* game = OpenPuzzle();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsInitialized());
    EXPECT_FALSE(game->IsComplete());
    EXPECT_EQ(game->GetValue("is_init"), "true");
    ASSERT_NE(CMiniHint::GetCurrent(), nullptr);
    EXPECT_EQ(CMiniHint::GetCurrent()->GetShownText().rfind("Turn the pipes", 0), 0u) << CMiniHint::GetCurrent()->GetShownText();
    EXPECT_TRUE(IsClose(game_.PixelAt(258, 710), 0xFFB08A50u, 24)) << std::hex << game_.PixelAt(258, 710);
    // The skip button charges before it shows; its caption says "Skip".
    ASSERT_NE(quest->GetHud(), nullptr);
    EXPECT_EQ(quest->GetHud()->GetHintButton()->GetMode(), 1);
    // The source has taken the gas.
    EXPECT_TRUE(IsClose(game_.PixelAt(CellX(0), CellY(0)), kGas, 16)) << std::hex << game_.PixelAt(CellX(0), CellY(0));

    // Every piece of the way is turned by clicks until it joins its neighbours, the end last.
    CPipeBoard& board = game->GetBoard();
    for (const SWayPiece& piece : kWay) {
        const int turns = TurnsToJoin(board.GetCell(piece.row, piece.column), piece.endA, piece.endB);
        ASSERT_GE(turns, 0) << piece.row << "," << piece.column;
        for (int n = 0; n < turns; ++n) {
            game_.Click(CellX(piece.column), CellY(piece.row));
            game_.RunFrames(1);
        }
        EXPECT_EQ(TurnsToJoin(board.GetCell(piece.row, piece.column), piece.endA, piece.endB), 0)
            << piece.row << "," << piece.column;
    }
    EXPECT_FALSE(game->IsComplete());
    const int endTurns = TurnsToOpenLeft(board.GetCell(kEndRow, kEndColumn));
    for (int n = 0; n < endTurns; ++n) {
        game_.Click(CellX(kEndColumn), CellY(kEndRow));
        game_.RunFrames(1);
    }
    ASSERT_TRUE(board.IsSolved());

    // The gas runs along the way into the end; the solved board shows and the win effect plays.
    ASSERT_TRUE(game_.RunUntil([] { return CMiniFinish::GetCurrent() != nullptr; }));
    EXPECT_EQ(game->FindEntity("ends")->GetValue("draw"), "true");
    EXPECT_EQ(GetSettings()->GetString("eff_done_pipes", "", GetSettings()->GetCurrentUser()), "true");
    EXPECT_TRUE(IsClose(game_.PixelAt(CellX(2), CellY(1)), kWonWay, 16)) << std::hex << game_.PixelAt(CellX(2), CellY(1));

    // The game is done: the emerald flies into the strip and the close-up closes with the
    // rules box, the hint button back.
    ASSERT_TRUE(game_.RunUntil([game] { return game->IsComplete(); }));
    EXPECT_EQ(game->GetValue("is_done"), "true");
    ASSERT_TRUE(game_.RunUntil([quest] { return quest->GetCurrentView() == nullptr && CMiniHint::GetCurrent() == nullptr; }));
    ASSERT_TRUE(game_.RunUntil([quest] {
        return quest->GetInventoryContent() != nullptr && quest->GetInventoryContent()->GetEntity("emerald") != nullptr &&
               quest->FindEntity("emerald") != nullptr && quest->FindEntity("emerald")->GetView() == nullptr;
    }));
    game_.RunFrames(20);
    EXPECT_EQ(ActiveViewName(), "hall");
    EXPECT_EQ(quest->GetHud()->GetHintButton()->GetMode(), 0);
    EXPECT_TRUE(IsClose(game_.PixelAt(kBoxX, kBoxY), 0xFFD8B050u)) << std::hex << game_.PixelAt(kBoxX, kBoxY);

    // Opened again, the box shows the won board; no rules, no skip, and a click turns nothing.
    ASSERT_TRUE(ClickUntil(kBoxX, kBoxY, [] { return OpenPuzzle() != nullptr; }));
    game_.RunFrames(30);
    ASSERT_EQ(OpenPuzzle(), game);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(CMiniHint::GetCurrent(), nullptr);
    EXPECT_EQ(CMiniFinish::GetCurrent(), nullptr);
    EXPECT_TRUE(IsClose(game_.PixelAt(CellX(2), CellY(1)), kWonWay, 16)) << std::hex << game_.PixelAt(CellX(2), CellY(1));
    EXPECT_EQ(quest->GetHud()->GetHintButton()->GetMode(), 0);
    const int step = board.GetCell(1, 2).step;
    game_.Click(CellX(2), CellY(1));
    game_.RunFrames(5);
    EXPECT_EQ(board.GetCell(1, 2).step, step);
    EXPECT_EQ(OpenPuzzle(), game);

    // A click beside the close-up closes it.
    ASSERT_TRUE(ClickUntil(150, 620, [quest] { return quest->GetCurrentView() == nullptr; }));
    game_.RunFrames(10);
    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}
