// The walk of one laser beam over the 6 x 6 board of the laser-mirror game, as rules alone: from
// the emitter's cell in its direction, cell by cell, turned by every mirror it meets, until it
// leaves the board. The walk is bounded: when it comes back to a cell it already crossed in the
// same direction (a closed ring of mirrors around an emitter placed inside the board) it stops
// there and counts as a beam that leaves the board from that cell, so it can never hang.
#pragma once

#include <array>
#include <vector>

// Directions of a beam.
enum ELaserDir { kLaserRight = 0, kLaserUp = 1, kLaserLeft = 2, kLaserDown = 3 };

struct SLaserCell {
    int row = 0;
    int col = 0;
    bool operator==(const SLaserCell&) const = default;
};

class TLaserBeam {
public:
    static constexpr int kSize = 6;
    // What a cell of the mirror table holds.
    enum EMirror : signed char { kNoMirror = -1, kMirror = 0, kFlippedMirror = 1 };
    using TMirrorTable = std::array<std::array<signed char, kSize>, kSize>;

    static TMirrorTable EmptyTable();
    // Right col + 1, up row - 1, left col - 1, down row + 1; StepBack the reverse.
    static SLaserCell Step(SLaserCell cell, int dir);
    static SLaserCell StepBack(SLaserCell cell, int dir);
    static bool IsOnBoard(SLaserCell cell);
    // The direction after a mirror: a plain mirror turns right <-> down and up <-> left, a
    // flipped one right <-> up and left <-> down.
    static int Reflect(int dir, bool flipped);

    // The walk from the start cell in the direction (the start cell is tested like any other).
    static TLaserBeam Trace(const TMirrorTable& mirrors, SLaserCell start, int dir);

    // The cells of the mirrors met, in order (a mirror met from two sides appears twice).
    const std::vector<SLaserCell>& GetMirrors() const { return mirrors_; }
    // The cell just outside the board where the beam leaves it (a collector's cell), and the
    // direction it leaves in. For a looped walk: the next cell of the walk, still on the board.
    SLaserCell GetExitCell() const { return exit_; }
    int GetExitDir() const { return dir_; }
    // The last cell the beam crosses: StepBack of the exit cell.
    SLaserCell GetLastCell() const { return StepBack(exit_, dir_); }
    // The walk came back to a cell and direction it had crossed: it was cut there.
    bool IsLooped() const { return looped_; }

private:
    std::vector<SLaserCell> mirrors_;
    SLaserCell exit_;
    int dir_ = kLaserLeft;
    bool looped_ = false;
};
