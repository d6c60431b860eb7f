#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minigames/laser_beam.h"

namespace {

std::string Cell(SLaserCell cell) { return std::to_string(cell.row) + "," + std::to_string(cell.col); }

std::string Cells(const std::vector<SLaserCell>& cells) {
    std::string text;
    for (const SLaserCell& cell : cells) text += (text.empty() ? "" : " ") + Cell(cell);
    return text;
}

struct SMirror {
    int row;
    int col;
    bool flipped;
};

TEST(LaserBeamTest, MirrorsTurnTheBeamUntilItLeavesTheBoard) {
    struct Case {
        const char* what;
        std::vector<SMirror> mirrors;
        SLaserCell start;
        int dir;
        const char* met;
        const char* exit;
        int exitDir;
        bool looped;
    };
    const Case cases[] = {
        {"an empty row", {}, {0, 0}, kLaserRight, "", "0,6", kLaserRight, false},
        {"an empty column upwards", {}, {5, 3}, kLaserUp, "", "-1,3", kLaserUp, false},
        {"a plain mirror turns right into down", {{0, 3, false}}, {0, 0}, kLaserRight, "0,3", "6,3", kLaserDown, false},
        {"a flipped mirror turns right into up", {{0, 3, true}}, {0, 0}, kLaserRight, "0,3", "-1,3", kLaserUp, false},
        {"a plain mirror turns up into left", {{2, 0, false}}, {5, 0}, kLaserUp, "2,0", "2,-1", kLaserLeft, false},
        {"a flipped mirror turns left into down", {{3, 1, true}}, {3, 5}, kLaserLeft, "3,1", "6,1", kLaserDown, false},
        {"two mirrors", {{0, 3, false}, {4, 3, true}}, {0, 0}, kLaserRight, "0,3 4,3", "4,-1", kLaserLeft, false},
        {"a mirror on the emitter's own cell", {{0, 0, false}}, {0, 0}, kLaserRight, "0,0", "6,0", kLaserDown, false},
        {"a mirror beside the path is missed", {{1, 3, false}}, {0, 0}, kLaserRight, "", "0,6", kLaserRight, false},
        // The beam crosses its own path at (2, 4) and meets the mirror at (2, 2) from both of
        // its sides: neither is a loop.
        {"a mirror met twice",
         {{2, 2, false}, {4, 2, false}, {4, 4, true}, {1, 4, false}, {1, 2, true}},
         {2, 0},
         kLaserRight,
         "2,2 4,2 4,4 1,4 1,2 2,2",
         "2,6",
         kLaserRight,
         false},
        // An emitter inside a closed ring of four mirrors: the walk comes back to its start and
        // is cut there, leaving the board in the direction it was going.
        {"a closed ring",
         {{1, 4, false}, {4, 4, true}, {4, 1, false}, {1, 1, true}},
         {1, 2},
         kLaserRight,
         "1,4 4,4 4,1 1,1",
         "1,2",
         kLaserRight,
         true},
        // The same ring with the emitter on a corner mirror: the walk is cut when it enters
        // that corner again in the same direction, each mirror met once.
        {"a ring entered on a corner",
         {{1, 4, false}, {4, 4, true}, {4, 1, false}, {1, 1, true}},
         {1, 4},
         kLaserRight,
         "1,4 4,4 4,1 1,1",
         "1,4",
         kLaserRight,
         true},
    };
    for (const Case& c : cases) {
        TLaserBeam::TMirrorTable table = TLaserBeam::EmptyTable();
        for (const SMirror& m : c.mirrors)
            table[m.row][m.col] = m.flipped ? TLaserBeam::kFlippedMirror : TLaserBeam::kMirror;
        const TLaserBeam beam = TLaserBeam::Trace(table, c.start, c.dir);
        EXPECT_EQ(Cells(beam.GetMirrors()), c.met) << c.what;
        EXPECT_EQ(Cell(beam.GetExitCell()), c.exit) << c.what;
        EXPECT_EQ(beam.GetExitDir(), c.exitDir) << c.what;
        EXPECT_EQ(beam.IsLooped(), c.looped) << c.what;
    }
}

TEST(LaserBeamTest, ReflectionsPairTheDirectionsOfEachDiagonal) {
    // Plain: right <-> down, up <-> left. Flipped: right <-> up, left <-> down.
    const int plain[] = {kLaserDown, kLaserLeft, kLaserUp, kLaserRight};
    const int flipped[] = {kLaserUp, kLaserRight, kLaserDown, kLaserLeft};
    for (int dir = 0; dir < 4; ++dir) {
        EXPECT_EQ(TLaserBeam::Reflect(dir, false), plain[dir]) << dir;
        EXPECT_EQ(TLaserBeam::Reflect(dir, true), flipped[dir]) << dir;
        EXPECT_EQ(TLaserBeam::StepBack(TLaserBeam::Step({2, 3}, dir), dir), (SLaserCell{2, 3})) << dir;
    }
}

}  // namespace
