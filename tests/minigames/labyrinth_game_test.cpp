#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minigames/labyrinth_game.h"

namespace {

// A board from the rows given (each padded with empty cells to 28), the rest empty.
CBallBoard Board(const std::vector<std::string>& rows) {
    CBallBoard board;
    for (int id = 1; id <= CBallBoard::kSize; ++id) {
        std::string line = id <= static_cast<int>(rows.size()) ? rows[id - 1] : std::string();
        line.resize(CBallBoard::kSize, '0');
        EXPECT_TRUE(board.SetRow(id, line));
    }
    return board;
}

// The ball block's top-left cell as "row,column", or "none".
std::string Ball(const CBallBoard& board) {
    int row = 0;
    int column = 0;
    if (!board.FindBall(row, column)) return "none";
    return std::to_string(row) + "," + std::to_string(column);
}

std::string Move(const CBallBoard::SMove& move) {
    if (!move.valid) return "none";
    return std::to_string(move.row) + "," + std::to_string(move.column) + (move.rim ? " rim" : "") +
           (move.hitSound ? " hit" : "");
}

TEST(BallBoardTest, RowsReadTwentyEightCellsBesideBlanks) {
    CBallBoard board;
    // Blanks are skipped; an unknown letter repeats the cell before it, and at the start of a
    // line stands for an empty cell.
    ASSERT_TRUE(board.SetRow(1, "x w b f ? 0" + std::string(20, '0') + "wwwwww"));
    const int expected[] = {0, 1, 2, 3, 3, 0};
    for (int column = 0; column < 6; ++column) EXPECT_EQ(board.GetCell(0, column), expected[column]) << column;
    // Only the first 28 count: the last four walls fall off.
    EXPECT_EQ(board.GetCell(0, 27), 1);
    EXPECT_EQ(board.GetCell(0, 26), 1);
    EXPECT_EQ(board.GetCell(0, 25), 0);
    EXPECT_FALSE(board.SetRow(2, std::string(27, 'w')));
    EXPECT_EQ(board.GetCell(1, 0), 0);
    EXPECT_FALSE(board.SetRow(0, std::string(28, 'w')));
    EXPECT_FALSE(board.SetRow(29, std::string(28, 'w')));
    // Outside the grid is wall.
    EXPECT_EQ(board.GetCell(28, 0), CBallBoard::kWall);
    EXPECT_EQ(board.GetCell(0, -1), CBallBoard::kWall);
}

TEST(BallBoardTest, OneBallBlockOnly) {
    EXPECT_TRUE(Board({"", "00ff", "00ff"}).HasOneBall());
    EXPECT_FALSE(Board({"", "00ff", "000f"}).HasOneBall());
    EXPECT_FALSE(Board({"", "00ff", "00ff", "", "f"}).HasOneBall());
    EXPECT_FALSE(Board({}).HasOneBall());
    EXPECT_FALSE(Board({std::string(27, '0') + "f"}).HasOneBall());
}

TEST(BallBoardTest, QuarterTurnsMoveCellsAboutTheCentre) {
    struct Case {
        std::vector<bool> turns;  // true clockwise
        int row;                  // where the wall of (0, 1) went
        int column;
        int angle;
        float offsetX;
        float offsetY;
    };
    const Case cases[] = {
        {{}, 0, 1, 0, 0, 0},
        {{true}, 1, 27, 90, 3, 3},
        {{true, true}, 27, 26, 180, 0, 6},
        {{true, true, true}, 26, 0, 270, -3, 3},
        {{true, true, true, true}, 0, 1, 0, 0, 0},
        {{false}, 26, 0, 270, -3, 3},
        {{false, true}, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CBallBoard board = Board({"0w"});
        for (const bool clockwise : c.turns) board.Rotate(clockwise);
        EXPECT_EQ(board.GetCell(c.row, c.column), CBallBoard::kWall) << ::testing::PrintToString(c.turns);
        EXPECT_EQ(board.GetAngle(), c.angle);
        EXPECT_EQ(board.GetOriginOffset().x, c.offsetX);
        EXPECT_EQ(board.GetOriginOffset().y, c.offsetY);
    }
}

TEST(BallBoardTest, TheBallFallsUntilAWallOrTheRim) {
    struct Case {
        std::vector<std::string> rows;
        const char* move;
    };
    const Case cases[] = {
        // A wall four rows under the block: the ball lands on it (no hit sound on a wall).
        {{"", "ff", "ff", "", "", "", "", "ww"}, "5,0"},
        // One wall cell under either column stops it.
        {{"", "ff", "ff", "", "0w"}, "2,0"},
        // Already resting on a wall: nothing.
        {{"", "ff", "ff", "w"}, "none"},
        // The rim right under the block: a move in rim mode to where it is.
        {{"", "ff", "ff", "0b"}, "1,0 rim"},
        // The rim far below: a straight move with the hit sound (more than 5 rows).
        {{"", "ff", "ff", "", "", "", "", "bb"}, "5,0 hit"},
        {{"", "ff", "ff", "", "", "", "bb"}, "4,0"},
        // Nothing below: nothing.
        {{"", "ff", "ff"}, "none"},
        // A wall under the rim cell does not matter once the rim is found.
        {{"", "ff", "ff", "", "b", "w"}, "2,0"},
    };
    for (const Case& c : cases) {
        const CBallBoard board = Board(c.rows);
        EXPECT_EQ(Move(board.Fall()), c.move) << ::testing::PrintToString(c.rows);
    }
}

TEST(BallBoardTest, LandingRollsAlongTheRimTowardsTheMiddle) {
    const std::string gap(10, '0');
    struct Case {
        std::vector<std::string> rows;
        int column;  // the landing block
        int row;
        bool hit;
        const char* ball;
        const char* next;
        bool hitSound;
    };
    const Case cases[] = {
        // On a wall: the hit sound always, no roll.
        {{"ff", "ff", "", "", "ww"}, 0, 2, false, "2,0", "none", true},
        // On the rim left of the middle: the ball rolls right until it meets something under
        // its new columns: here the rim one row lower.
        {{"", "", "bb", "00bb"}, 0, 0, true, "0,0", "0,1 rim", true},
        {{"", "", "b", "00b"}, 0, 0, false, "0,0", "1,1 rim", false},
        // Right of the middle it rolls left.
        {{"", "", gap + "00000bb", gap + "0000bb"}, 15, 0, false, "0,15", "0,14 rim", false},
        // In columns 13 and 14 it stays.
        {{"", "", gap + "000bb"}, 13, 0, false, "0,13", "none", false},
        {{"", "", gap + "0000bb"}, 14, 0, false, "0,14", "none", false},
        // A wall beside the block on the rolling side keeps it where it is.
        {{"00w", "", "bb", "00bb"}, 0, 0, false, "0,0", "none", false},
        // Neither wall nor rim below: nothing.
        {{"", "", "", "bb"}, 0, 0, true, "0,0", "none", false},
    };
    for (const Case& c : cases) {
        CBallBoard board = Board(c.rows);
        board.SetExit(20, 20);
        const CBallBoard::SLanding landing = board.Land(c.column, c.row, c.hit);
        EXPECT_EQ(Ball(board), c.ball) << ::testing::PrintToString(c.rows);
        EXPECT_EQ(Move(landing.next), c.next) << ::testing::PrintToString(c.rows);
        EXPECT_EQ(landing.hitSound, c.hitSound) << ::testing::PrintToString(c.rows);
        EXPECT_FALSE(landing.atExit);
    }
}

TEST(BallBoardTest, LandingMovesTheWholeBlock) {
    CBallBoard board = Board({"", "ff", "ff", "", "", "", "", "ww"});
    board.Land(0, 5, false);
    EXPECT_EQ(Ball(board), "5,0");
    for (int row = 0; row < 28; ++row)
        for (int column = 0; column < 28; ++column)
            EXPECT_EQ(board.GetCell(row, column) == CBallBoard::kBall, (row == 5 || row == 6) && column < 2)
                << row << "," << column;
}

TEST(BallBoardTest, TheExitCountsOnlyUprightAndOnLanding) {
    // Exit cell (column 4, row 5); the ball falls onto a wall right over it.
    CBallBoard board = Board({"", "0000ff", "0000ff", "", "", "", "", "0000ww"});
    board.SetExit(4, 5);
    EXPECT_FALSE(board.IsAtExit());
    const CBallBoard::SMove fall = board.Fall();
    ASSERT_EQ(Move(fall), "5,4");
    EXPECT_TRUE(board.Land(fall.column, fall.row, fall.hitSound).atExit);
    // Any one of the four exit cells under the ball is enough.
    board.SetExit(5, 6);
    EXPECT_TRUE(board.IsAtExit());
    board.SetExit(6, 6);
    EXPECT_FALSE(board.IsAtExit());
    // Turned, the labyrinth is never at its exit, whatever the cells hold.
    board.SetExit(4, 5);
    board.Rotate(true);
    board.SetCell(5, 4, CBallBoard::kBall);
    EXPECT_FALSE(board.IsAtExit());
}

TEST(BallBoardTest, ResetTurnsUprightAndPutsTheBallOnItsStart) {
    for (const int clockwiseTurns : {0, 1, 2, 3}) {
        CBallBoard board = Board({"w", "", "", "", "", "", "", "", "", "0000000ff", "0000000ff"});
        board.SetStart(2, 3);
        for (int i = 0; i < clockwiseTurns; ++i) board.Rotate(true);
        board.Reset();
        EXPECT_EQ(board.GetAngle(), 0);
        EXPECT_EQ(board.GetCell(0, 0), CBallBoard::kWall) << clockwiseTurns;
        EXPECT_EQ(Ball(board), "3,2");
        EXPECT_TRUE(board.HasOneBall());
    }
}

}  // namespace
