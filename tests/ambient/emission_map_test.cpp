/*
 * Checks the rounding helper and three kinds of emission map that are built from the same file
 * layout: four bounds, column and row counts, then the cells. Each map test writes a small file,
 * loads it through the class's static Load, which gives null for a file it refuses, and queries
 * the result. The queries pick a random lit point, turn a position into a target position, or
 * sample a scale. A cell's size is the span of the bounds divided by the count, so expected
 * coordinates follow from the header.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "ambient/emission_map.h"
#include "tests/ambient/particle_fixture.h"

namespace {

using particle_test::DirCells;
using particle_test::MapFile;

class EmissionMapTest : public particle_test::InFolder {};

TEST(RoundHalfUpTest, RoundsHalvesUpAndOnlyTruncatesNegatives) {
    // Matches adding 0.5 and cutting toward zero: -0.7 becomes -0.2 and then 0, where a floor
    // would give -1.
    const std::pair<float, int> cases[] = {{2.49f, 2}, {2.5f, 3}, {0.0f, 0}, {-0.7f, 0}, {-1.5f, -1}, {7.99f, 8}};
    for (auto [in, out] : cases) EXPECT_EQ(RoundHalfUp(in), out) << in;
}

TEST_F(EmissionMapTest, GreyMapGivesItsLitCellsWithBrightCellsMoreOften) {
    // The explicit length keeps the leading zero byte, which would otherwise end the string. Cells
    // are 100 / 2 = 50 wide, so the lit column 1 starts at x = 50.
    Write("two.emp", MapFile(0, 100, 0, 10, 2, 1, std::string("\x00\xFF", 2)));
    auto two = CEmissionPointMap::Load("two.emp");
    ASSERT_NE(two, nullptr);
    std::srand(3);
    for (int i = 0; i < 200; ++i) {
        const TVec2 p = two->RandomPoint();
        ASSERT_EQ(p.x, 50.0f);
        ASSERT_EQ(p.y, 0.0f);
    }

    // The fixture: level 10 at column 1 of row 0 -> (10, 0), level 200 at column 3 of row 1
    // -> (30, 10), read through a "\" path. The dim point comes only when the drawn level is
    // at most 10, about 10 draws in 257.
    std::filesystem::create_directory("maps");
    std::filesystem::copy_file(testing_support::TestDataPath("ambient/sparks.emp"), "maps/sparks.emp");
    auto map = CEmissionPointMap::Load("maps\\sparks.emp");
    ASSERT_NE(map, nullptr);
    std::map<std::pair<float, float>, int> seen;
    std::srand(11);
    for (int i = 0; i < 25700; ++i) {
        const TVec2 p = map->RandomPoint();
        ++seen[{p.x, p.y}];
    }
    ASSERT_EQ(seen.size(), 2u);
    const int dim = seen[std::make_pair(10.0f, 0.0f)];
    // 25700 draws are 100 times 257, hence about 100 * 10 dim points; the margin is wide because
    // the draws are random.
    EXPECT_NEAR(dim, 1000, 150);
    EXPECT_EQ(seen[std::make_pair(30.0f, 10.0f)], 25700 - dim);
}

TEST_F(EmissionMapTest, MapWithoutLitCellGivesTheNoPointMark) {
    Write("dark.emp", MapFile(0, 10, 0, 10, 2, 2, std::string(4, '\0')));
    auto map = CEmissionPointMap::Load("dark.emp");
    ASSERT_NE(map, nullptr);
    // A dark map still loads, so callers must compare the point with (-1, -1) before using it.
    const TVec2 p = map->RandomPoint();
    EXPECT_EQ(p.x, -1.0f);
    EXPECT_EQ(p.y, -1.0f);
}

TEST_F(EmissionMapTest, HeaderWordsAreSignedAndDamagedFilesGiveNoMap) {
    // 0xFFF6 and 0xFFEC read as -10 and -20, 0x8000 as -32768.
    Write("neg.emp", MapFile(0xFFF6, 0xFFEC, 0x8000, 0x7FFF, 1, 1, "\x01"));
    auto map = CEmissionPointMap::Load("neg.emp");
    ASSERT_NE(map, nullptr);
    // Bounds that run backwards, from -10 to -20, are accepted.
    EXPECT_EQ(map->GetX0(), -10);
    EXPECT_EQ(map->GetX1(), -20);
    EXPECT_EQ(map->GetY0(), -32768);
    const TVec2 p = map->RandomPoint();
    EXPECT_EQ(p.x, -10.0f);
    EXPECT_EQ(p.y, -32768.0f);

    Write("short.emp", MapFile(0, 10, 0, 10, 4, 4, std::string(15, '\x01')));  // one cell missing
    Write("empty.emp", MapFile(0, 10, 0, 10, 0, 4, ""));
    Write("dir_short.emp", MapFile(0, 10, 0, 10, 2, 1, DirCells({{1, 1}})));
    Write("stub.emp", std::string("\x08\x00\x00\x00\x01\x00", 6));
    // The stub ends inside the header, and missing.emp is never written.
    for (const char* name : {"short.emp", "empty.emp", "stub.emp", "missing.emp"}) {
        EXPECT_EQ(CEmissionPointMap::Load(name), nullptr) << name;
        EXPECT_EQ(CEmissionScaleMap::Load(name), nullptr) << name;
    }
    EXPECT_EQ(CEmissionDirMap::Load("dir_short.emp"), nullptr);
}

TEST_F(EmissionMapTest, DirectionLookupReadsTheNearestCellAndClampsToTheEdges) {
    // 4 x 1 cells over x 0..400, y 0..100; cell i points at cell (3 - i, 0).
    Write("dir.emp", MapFile(0, 400, 0, 100, 4, 1, DirCells({{3, 0}, {2, 0}, {1, 0}, {0, 0}})));
    auto map = CEmissionDirMap::Load("dir.emp");
    ASSERT_NE(map, nullptr);
    const std::pair<float, float> cases[] = {
        {-500.0f, 300.0f},  // left of the map: column 0
        {40.0f, 300.0f},    // 0.4 of a cell: column 0
        {50.0f, 200.0f},    // half a cell rounds up: column 1
        {260.0f, 0.0f},     // column 3 (2.6 rounds up)
        {9000.0f, 0.0f},    // right of the map: the last column
    };
    for (auto [x, expected] : cases) {
        // For x = 50, 50 / 100 rounds up to column 1, whose cell names column 2, so the target is
        // 2 * 100 = 200. The y of 999 clamps to the only row.
        const TVec2 target = map->Lookup(TVec2(x, 999.0f));
        EXPECT_FLOAT_EQ(target.x, expected) << x;
        EXPECT_FLOAT_EQ(target.y, 0.0f) << x;
    }

    Write("zero.emp", MapFile(20, 60, 30, 50, 2, 2, DirCells({{0, 0}, {0, 0}, {0, 0}, {0, 0}})));
    auto zero = CEmissionDirMap::Load("zero.emp");
    ASSERT_NE(zero, nullptr);
    // Both indexes, 35 / 20 and 15 / 10, round to 2 and clamp to 1. Target cell (0, 0) is the
    // map's origin, not the world's.
    const TVec2 target = zero->Lookup(TVec2(55.0f, 45.0f));
    EXPECT_FLOAT_EQ(target.x, 20.0f);
    EXPECT_FLOAT_EQ(target.y, 30.0f);
}

TEST_F(EmissionMapTest, ScaleMapSamplesBilinearlyAndHoldsTheEdges) {
    Write("scale.emp", MapFile(0, 20, 0, 10, 2, 1, std::string("\x00\xFF", 2)));
    auto map = CEmissionScaleMap::Load("scale.emp");
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(map->Sample(0.0f, 0.0f), 0.0f);
    // Halfway between 0 and 255 is 127.5, cut to the whole level 127 before dividing.
    EXPECT_NEAR(map->Sample(5.0f, 0.0f), 127.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(map->Sample(15.0f, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(map->Sample(-50.0f, 0.0f), 0.0f);
}

}  // namespace
