// The pipe game ("TRUBAGAMEVIEW"): a grid of at most 8 x 8 pipe pieces, each turned a quarter
// turn clockwise by a click; gas enters the source pipe from its left side and floods every
// piece connected to it, and the game is won when the gas fills the end pipe.
//
// CPipeBoard: the rules alone, on the grid: the pieces of the "cells" text, their turns, the
// flood from the source and the random turns of a new board.
#pragma once

#include <string>

class CPipeBoard {
public:
    static constexpr int kSize = 8;
    static constexpr int kCellCount = kSize * kSize;
    // Rounds of random turns tried before a board that every round leaves solved is kept.
    static constexpr int kScrambleRounds = 100;

    // Directions: 0 right (column + 1), 1 down (row + 1), 2 left (column - 1), 3 up (row - 1).
    static int Opposite(int direction) { return (direction + 2) % 4; }
    static int RowStep(int direction) { return direction == 1 ? 1 : (direction == 3 ? -1 : 0); }
    static int ColumnStep(int direction) { return direction == 0 ? 1 : (direction == 2 ? -1 : 0); }

    struct SCell {
        // 'y' elbow, 'x' straight, 's' the source, 'e' the end (both straight); 0 no piece.
        char kind = 0;
        int endA = 0;
        int endB = 0;
        int step = 0;
        bool full = false;
        // The direction in which the gas travelled to reach the piece.
        int arrival = 0;
        // The cell index of the piece that filled this one; -1 for none and for the source.
        int source = -1;
        bool visited = false;

        bool IsPipe() const { return kind != 0; }
        bool IsElbow() const { return kind == 'y'; }
        bool HasEnd(int direction) const { return endA == direction || endB == direction; }
    };

    // The pieces of "cells", one character per cell, row by row: at most 64 characters are
    // read, the rest is ignored. Every piece starts at step 0: a straight pipe with its ends
    // left and right (2, 0), an elbow left and down (2, 1).
    void Load(const std::string& cells);
    // Exactly one source and one end among the cells read.
    bool IsWellFormed() const;

    const SCell& GetCell(int index) const { return cells_[index]; }
    const SCell& GetCell(int row, int column) const { return cells_[row * kSize + column]; }
    int GetSource() const { return source_; }
    int GetEnd() const { return end_; }
    static bool IsInside(int row, int column) { return row >= 0 && row < kSize && column >= 0 && column < kSize; }

    // A quarter turn clockwise: both ends and the step advance by one (3 wraps to 0).
    void Rotate(int index);
    // The flood from the source: the visited marks cleared; the source filled when it has a left
    // end (entering travelling right), else emptied; from a full source, depth first, each
    // neighbour in directions 0 to 3 that connects and is not yet visited is filled; every full
    // piece that was not visited is emptied.
    void RecomputeFlow();
    // p has an end towards q and q the opposite end.
    static bool ConnectsTo(const SCell& p, const SCell& q, int direction) {
        return p.HasEnd(direction) && q.HasEnd(Opposite(direction));
    }
    // The gas reaches the end pipe from the source as the pieces stand (flow marks untouched).
    bool IsSolved() const;

    // The random turns of a new board: every piece but a source turns n times, n the whole
    // part of RandomFloat (0, 5), in cell order; more rounds while the board is solved (at most
    // kScrambleRounds rounds).
    void Scramble();

private:
    void FillFrom(int index);
    void SetFull(int index, bool full, int arrival, int source);

    SCell cells_[kCellCount];
    int source_ = -1;
    int end_ = -1;
    int sourceCount_ = 0;
    int endCount_ = 0;
};
