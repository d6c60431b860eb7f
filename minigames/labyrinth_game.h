// The rotating-labyrinth mini-game ("BALLGAMEVIEW"): a labyrinth of 28 x 28 cells turned by
// quarter turns while a ball of 2 x 2 cells falls through it; the game is won when the ball
// lands on the exit cell while the labyrinth stands upright.
//
// CBallBoard: the rules alone, on the grid: the rows of the definition, the quarter turn, the
// fall after a turn, the landing with its roll along the rim, the exit test and the reset.
#pragma once

#include <string>

#include "foundation/vector.h"

class CBallBoard {
public:
    static constexpr int kSize = 28;
    enum ECell { kEmpty = 0, kWall = 1, kRim = 2, kBall = 3 };

    // A move of the ball to the block whose top-left cell is (column, row); rim mode keeps the
    // ball at its distance from the labyrinth's centre. No move when valid is false.
    struct SMove {
        bool valid = false;
        int column = 0;
        int row = 0;
        bool rim = false;
        bool hitSound = false;
    };
    // What a landing gives: whether the hit sound plays, whether the exit test succeeded, and
    // the roll that follows.
    struct SLanding {
        bool hitSound = false;
        bool atExit = false;
        SMove next;
    };

    // Row id (1 to 28) from its "line": the first 28 characters that are not blanks, '0' empty,
    // 'w' wall, 'b' rim, 'f' ball; any other character repeats the cell before it (empty at
    // the start of the line). False (the row unchanged) for a row id outside 1 to 28 or a line
    // with fewer than 28 such characters.
    bool SetRow(int id, const std::string& line);
    // Exactly one block of 2 x 2 ball cells and no other ball cell.
    bool HasOneBall() const;
    void SetCell(int row, int column, int code) { grid_[row][column] = code; }
    // The cell's code; cells outside the grid count as walls.
    int GetCell(int row, int column) const;

    void SetStart(int column, int row) { startColumn_ = column; startRow_ = row; }
    void SetExit(int column, int row) { exitColumn_ = column; exitRow_ = row; }
    // A block with the cell as its top-left corner lies inside the grid.
    static bool IsBlockInside(int column, int row);

    // The first ball cell, rows from the top, columns from the left; false when there is none.
    bool FindBall(int& row, int& column) const;
    // The labyrinth's angle in degrees: 0, 90, 180 or 270.
    int GetAngle() const { return angle_; }
    // The offset of the board origin at the current angle: 0 (0, 0), 90 (3, 3), 180 (0, 6),
    // 270 (-3, 3).
    TVec2 GetOriginOffset() const;

    // A quarter turn of every cell about the grid's centre and of the angle.
    void Rotate(bool clockwise);
    // Where the ball falls after a turn; no move when it already rests on a wall or nothing
    // stops it.
    SMove Fall() const;
    // The ball block moved to the block at (column, row), then what lies below decides.
    SLanding Land(int column, int row, bool hitSound);
    // The labyrinth stands upright and one of the four exit cells holds the ball.
    bool IsAtExit() const;
    // The labyrinth turned back upright (clockwise quarter turns) and the ball put on its
    // start block.
    void Reset();

private:
    bool IsWall(int row, int column) const { return GetCell(row, column) == kWall; }
    bool IsRim(int row, int column) const { return GetCell(row, column) == kRim; }
    bool IsFree(int row, int column) const { return GetCell(row, column) == kEmpty; }
    // The ball block at the first ball cell cleared, the block at (column, row) set.
    void MoveBall(int column, int row);

    int grid_[kSize][kSize] = {};
    int angle_ = 0;
    int startColumn_ = 0;
    int startRow_ = 0;
    int exitColumn_ = 0;
    int exitRow_ = 0;
};
