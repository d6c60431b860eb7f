#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minigames/rings_game.h"

namespace {

// Seven places and three rings sharing places 2 and 4 and 0: turning one ring mixes pieces into
// the next.
CAquaBoard SharedRings() {
    CAquaBoard board;
    for (int i = 0; i < 7; ++i) board.AddPlace();
    EXPECT_TRUE(board.SetRing(0, {0, 1, 2}));
    EXPECT_TRUE(board.SetRing(1, {2, 3, 4}));
    EXPECT_TRUE(board.SetRing(2, {4, 5, 0}));
    return board;
}

std::string Pieces(const CAquaBoard& board) {
    std::string text;
    for (int place = 0; place < board.GetPlaceCount(); ++place) text += static_cast<char>('0' + board.GetPieceAt(place));
    return text;
}

TEST(AquaBoardTest, TurnsMovePiecesToTheNextPlaceOfTheRing) {
    struct Case {
        std::vector<int> turns;
        const char* pieces;
        bool solved;
    };
    const Case cases[] = {
        {{}, "0123456", true},
        // Wheel 1 receives wheel 3's piece, wheel 2 wheel 1's, wheel 3 wheel 2's.
        {{0}, "2013456", false},
        {{1}, "0142356", false},
        {{2}, "5123046", false},
        {{0, 0}, "1203456", false},
        {{0, 0, 0}, "0123456", true},
        // The piece that ring 0 brought to place 2 travels on with ring 1.
        {{0, 1}, "2041356", false},
        {{0, 1, 2}, "5041236", false},
        {{0, 1, 1, 1, 0, 0}, "0123456", true},
        // Place 6 is on no ring and never moves.
        {{2, 2, 1, 0, 2}, "0412536", false},
    };
    for (const Case& c : cases) {
        CAquaBoard board = SharedRings();
        for (const int ring : c.turns) board.Turn(ring);
        EXPECT_EQ(Pieces(board), c.pieces) << ::testing::PrintToString(c.turns);
        EXPECT_EQ(board.IsSolved(), c.solved) << ::testing::PrintToString(c.turns);
    }
}

TEST(AquaBoardTest, RingsNeedThreeDifferentKnownPlaces) {
    CAquaBoard board;
    for (int i = 0; i < 4; ++i) board.AddPlace();
    EXPECT_FALSE(board.SetRing(0, {0, 1, 4}));
    EXPECT_FALSE(board.SetRing(0, {-1, 1, 2}));
    EXPECT_FALSE(board.SetRing(0, {0, 1, 0}));
    EXPECT_FALSE(board.SetRing(3, {0, 1, 2}));
    EXPECT_TRUE(board.SetRing(2, {3, 1, 2}));
    EXPECT_EQ(board.GetRing(2)[0], 3);
}

TEST(AquaBoardTest, ScramblePicksRingsFromTheWindowsGenerator) {
    // Seed 1: the first values of the Windows generator are 41, 18467, 6334, 26500, 19169;
    // the ring is the whole part of (value mod 10000) * 2.99 / 10000.
    std::srand(1);
    EXPECT_EQ(CAquaBoard::PickRing(), 0);  // 41
    EXPECT_EQ(CAquaBoard::PickRing(), 2);  // 8467
    EXPECT_EQ(CAquaBoard::PickRing(), 1);  // 6334
    EXPECT_EQ(CAquaBoard::PickRing(), 1);  // 6500
    EXPECT_EQ(CAquaBoard::PickRing(), 2);  // 9169
}

// Three rings over the same three places, one turning the other way: a scramble of 20 turns
// lands on the solved board about one time in three, so the scramble has to go on.
CAquaBoard SmallRings() {
    CAquaBoard board;
    for (int i = 0; i < 3; ++i) board.AddPlace();
    EXPECT_TRUE(board.SetRing(0, {0, 1, 2}));
    EXPECT_TRUE(board.SetRing(1, {0, 2, 1}));
    EXPECT_TRUE(board.SetRing(2, {1, 2, 0}));
    return board;
}

TEST(AquaBoardTest, ScrambleNeverLeavesTheBoardSolved) {
    int rescrambled = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        for (CAquaBoard board : {SmallRings(), SharedRings()}) {
            std::srand(seed);
            const std::vector<int> turns = board.Scramble();
            EXPECT_FALSE(board.IsSolved()) << "seed " << seed;
            ASSERT_FALSE(turns.empty());
            EXPECT_EQ(turns.size() % CAquaBoard::kScrambleTurns, 0u);
            if (turns.size() > static_cast<size_t>(CAquaBoard::kScrambleTurns)) ++rescrambled;
            // The turns reported are the turns made.
            CAquaBoard replay = board.GetPlaceCount() == 3 ? SmallRings() : SharedRings();
            for (const int ring : turns) replay.Turn(ring);
            EXPECT_EQ(Pieces(replay), Pieces(board)) << "seed " << seed;
        }
    }
    // Some first rounds did come back to the solved board.
    EXPECT_GT(rescrambled, 20);
}

}  // namespace
