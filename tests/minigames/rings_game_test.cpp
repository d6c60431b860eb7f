#include <cstdio>
#include <cstdlib>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minigames/rings_game.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "tests/minigames/board_fixture.h"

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

// The shortest sequence of ring turns that solves the board.
std::vector<int> Solve(const CAquaBoard& start) {
    std::map<std::string, std::pair<std::string, int>> from;
    std::map<std::string, CAquaBoard> boards;
    std::queue<std::string> open;
    const std::string first = Pieces(start);
    from[first] = {"", -1};
    boards.emplace(first, start);
    open.push(first);
    while (!open.empty()) {
        const std::string key = open.front();
        open.pop();
        if (boards.at(key).IsSolved()) {
            std::vector<int> turns;
            for (std::string at = key; from[at].second >= 0; at = from[at].first) turns.insert(turns.begin(), from[at].second);
            return turns;
        }
        for (int ring = 0; ring < CAquaBoard::kRingCount; ++ring) {
            CAquaBoard next = boards.at(key);
            next.Turn(ring);
            const std::string nextKey = Pieces(next);
            if (from.count(nextKey) != 0) continue;
            from[nextKey] = {key, ring};
            boards.emplace(nextKey, next);
            open.push(nextKey);
        }
    }
    return {};
}

class RingsGameTest : public BoardTest {
public:
    void Load(unsigned seed) {
        LoadGame("rings", "pond", 240, 180, seed);
        view_ = DynamicCast<CAquaGameView>(game_);
        ASSERT_NE(view_, nullptr);
    }
    // The place's piece as its board index, from the entities, and the piece's picture position.
    std::string PiecesOnPlaces() const {
        std::string text;
        for (const auto& rule : view_->GetRules())
            text += rule->piece.Get() != nullptr ? rule->piece.Get()->GetName().substr(1) : "?";
        return text;
    }
    TVec2 PiecePosition(const std::string& id) const {
        auto* piece = DynamicCast<CEntity>(view_->FindEntity(id));
        return piece != nullptr && piece->GetCVisual() != nullptr ? piece->GetCVisual()->GetPosition() : TVec2(-1, -1);
    }
    // The centre of the place's layout item.
    static std::string Home(int place) {
        const TPoint homes[] = {{300, 500}, {200, 200}, {500, 300}, {800, 200}, {700, 500}, {500, 700}};
        return V(static_cast<float>(homes[place].x), static_cast<float>(homes[place].y));
    }
    static TPoint RingCentre(int ring) {
        const TPoint centres[] = {{300, 300}, {700, 300}, {500, 600}};
        return centres[ring];
    }

    CAquaGameView* view_ = nullptr;
};

TEST_F(RingsGameTest, ASeededBoardIsPlayedToItsSolutionByClicksOnTheRings) {
    for (const unsigned seed : {1u, 5u, 23u}) {
        Load(seed);
        ASSERT_FALSE(view_->IsMalformed());
        EXPECT_EQ(view_->GetKind(), "AQUAGAMEVIEW");
        // Scrambled, with the pictures of the pieces on the places that hold them.
        ASSERT_FALSE(view_->GetBoard().IsSolved()) << seed;
        EXPECT_EQ(PiecesOnPlaces(), Pieces(view_->GetBoard()));
        for (const auto& rule : view_->GetRules())
            EXPECT_EQ(Str(PiecePosition(rule->piece.Get()->GetName())), Home(rule->index)) << rule->name;
        quest_->InitMiniGame("pond");
        ASSERT_TRUE(view_->CanPlay());
        const std::vector<int> turns = Solve(view_->GetBoard());
        ASSERT_FALSE(turns.empty());
        for (const int ring : turns) {
            Click(RingCentre(ring).x, RingCentre(ring).y);
            EXPECT_TRUE(view_->IsRotating()) << "ring " << ring;
            Frames(3);
            EXPECT_FALSE(view_->IsRotating());
        }
        EXPECT_TRUE(view_->GetBoard().IsSolved());
        EXPECT_EQ(PiecesOnPlaces(), "012345");
        EXPECT_TRUE(view_->IsLocked());
        // Every piece is back on its own place's position.
        EXPECT_EQ(Str(PiecePosition("p0")), V(300, 500));
        EXPECT_EQ(Str(PiecePosition("p3")), V(800, 200));
        ExpectCompletedThroughTheFramework();
        // Locked: further clicks turn nothing.
        Click(RingCentre(0).x, RingCentre(0).y);
        EXPECT_FALSE(view_->IsRotating());
        CloseGame();
    }
}

TEST_F(RingsGameTest, ThirtyTurnsLeaveEveryPieceOnItsPlaceToThePixel) {
    // Places off the round numbers, where every arc of the three rings read at its end lands a
    // hair short of its last point.
    const TPoint homes[] = {{318, 482}, {183, 194}, {518, 300}, {793, 190}, {715, 520}, {492, 719}};
    std::string layers = "<?xml version=\"1.0\"?>\n";
    for (const char* ring : {R"(<LAYER tex="ring_a" x="210" y="210" w="180" h="180"/>)",
                             R"(<LAYER tex="ring_b" x="610" y="210" w="180" h="180"/>)",
                             R"(<LAYER tex="ring_c" x="410" y="510" w="180" h="180"/>)"})
        layers += std::string(ring) + "\n";
    for (int i = 0; i < 6; ++i)
        layers += "<LAYER tex=\"p" + std::to_string(i) + "\" x=\"" + std::to_string(homes[i].x - 20) + "\" y=\"" +
                  std::to_string(homes[i].y - 20) + "\" w=\"40\" h=\"40\"/>\n";
    LoadGame("rings", "pond", 240, 180, 9, "", layers);
    view_ = DynamicCast<CAquaGameView>(game_);
    ASSERT_NE(view_, nullptr);
    ASSERT_FALSE(view_->IsMalformed());
    auto expectOnPlaces = [&](const std::string& when) {
        for (const auto& rule : view_->GetRules())
            EXPECT_EQ(Str(PiecePosition(rule->piece.Get()->GetName())),
                      V(static_cast<float>(homes[rule->index].x), static_cast<float>(homes[rule->index].y)))
                << rule->name << " " << when;
    };
    expectOnPlaces("after the scramble");
    quest_->InitMiniGame("pond");
    // Thirty turns, each of a ring whose turn leaves the board unsolved, so the game plays on.
    for (int turn = 0; turn < 30; ++turn) {
        int ring = turn % 3;
        for (int tries = 0; tries < 3; ++tries, ring = (ring + 1) % 3) {
            CAquaBoard next = view_->GetBoard();
            next.Turn(ring);
            if (!next.IsSolved()) break;
        }
        Click(RingCentre(ring).x, RingCentre(ring).y);
        ASSERT_TRUE(view_->IsRotating()) << "turn " << turn;
        Frames(3);
        ASSERT_FALSE(view_->IsRotating());
    }
    EXPECT_FALSE(view_->IsLocked());
    expectOnPlaces("after 30 turns");
}

TEST_F(RingsGameTest, ClicksCountOnlyOnAHoveredRingOfAGameInPlayAndNotDuringATurn) {
    Load(3);
    const std::string scrambled = Pieces(view_->GetBoard());
    // Before InitMiniGame nothing turns.
    Click(RingCentre(0).x, RingCentre(0).y);
    Frames(3);
    EXPECT_EQ(Pieces(view_->GetBoard()), scrambled);
    quest_->InitMiniGame("pond");
    // Beside every ring: nothing.
    Click(1000, 700);
    EXPECT_FALSE(view_->IsRotating());
    // Inside the ring's bounds but outside its circle (the corner): not hovered, no turn.
    Click(215, 215);
    EXPECT_FALSE(view_->IsRotating());
    Click(RingCentre(0).x, RingCentre(0).y);
    EXPECT_TRUE(view_->GetRings()[0]->IsRotating());
    EXPECT_TRUE(view_->GetRings()[0]->IsHovered());
    // A click on another ring while the first turns is dropped.
    Click(RingCentre(1).x, RingCentre(1).y);
    EXPECT_FALSE(view_->GetRings()[1]->IsRotating());
    Frames(3);
    CAquaBoard expected = CAquaBoard();
    for (int i = 0; i < 6; ++i) expected.AddPlace();
    EXPECT_EQ(Pieces(view_->GetBoard()).size(), 6u);
    CAquaBoard once = view_->GetBoard();
    // Exactly one turn of ring 0 happened: two more bring the scrambled board back.
    once.Turn(0);
    once.Turn(0);
    EXPECT_EQ(Pieces(once), scrambled);
    // The hover moved with the pointer: ring 1 took it, ring 0 lost it.
    EXPECT_TRUE(view_->GetRings()[1]->IsHovered());
    EXPECT_FALSE(view_->GetRings()[0]->IsHovered());
}

TEST_F(RingsGameTest, TheScrambleNeverLeavesTheBoardSolvedAndNothingWinsBeforePlay) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Load(seed);
        EXPECT_FALSE(view_->GetBoard().IsSolved()) << seed;
        EXPECT_EQ(PiecesOnPlaces(), Pieces(view_->GetBoard())) << seed;
        Frames(4);
        EXPECT_FALSE(view_->IsLocked()) << seed;
        EXPECT_FALSE(view_->IsComplete()) << seed;
        CloseGame();
    }
}

TEST_F(RingsGameTest, AMalformedDefinitionLeavesTheGameClosedToPlayButSkippable) {
    const std::string rules = "<RULE id='p0'/><RULE id='p1'/><RULE id='p2'/><RULE id='p3'/>";
    const std::string good0 = "<CIRCLE id='r0' defModel='ring_a'><WHEEL id='p0'/><WHEEL id='p1'/><WHEEL id='p2'/></CIRCLE>";
    const std::string good1 = "<CIRCLE id='r1' defModel='ring_b'><WHEEL id='p1'/><WHEEL id='p2'/><WHEEL id='p3'/></CIRCLE>";
    struct Case {
        const char* what;
        std::string children;
    };
    const Case cases[] = {
        {"two rings", rules + good0 + good1},
        {"a wheel naming no place",
         rules + good0 + good1 + "<CIRCLE id='r2' defModel='ring_c'><WHEEL id='p0'/><WHEEL id='p9'/><WHEEL id='p3'/></CIRCLE>"},
        {"a wheel naming a later place",
         rules + good0 + good1 + "<CIRCLE id='r2' defModel='ring_c'><WHEEL id='p0'/><WHEEL id='p3'/><WHEEL id='p4'/></CIRCLE><RULE id='p4'/>"},
        {"two wheels", rules + good0 + good1 + "<CIRCLE id='r2' defModel='ring_c'><WHEEL id='p0'/><WHEEL id='p3'/></CIRCLE>"},
        {"a place twice",
         rules + good0 + good1 + "<CIRCLE id='r2' defModel='ring_c'><WHEEL id='p0'/><WHEEL id='p3'/><WHEEL id='p0'/></CIRCLE>"},
        {"a missing picture",
         rules + good0 + good1 + "<CIRCLE id='r2' defModel='nothing'><WHEEL id='p0'/><WHEEL id='p2'/><WHEEL id='p3'/></CIRCLE>"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        LoadGame("rings", "pond", 240, 180, 1, "<QUEST><AQUAGAMEVIEW name='pond' type='base'>" + c.children + "</AQUAGAMEVIEW></QUEST>");
        const std::string log = testing::internal::GetCapturedStderr();
        auto* view = DynamicCast<CAquaGameView>(quest_->FindView("pond"));
        ASSERT_NE(view, nullptr) << c.what;
        EXPECT_TRUE(view->IsMalformed()) << c.what;
        EXPECT_NE(log.find("Mini-game view pond"), std::string::npos) << c.what;
        // The board stays as written, and play is refused.
        EXPECT_TRUE(view->GetBoard().IsSolved()) << c.what;
        quest_->InitMiniGame("pond");
        Click(300, 300);
        EXPECT_FALSE(view->IsRotating()) << c.what;
        // Skipped, it is won through the framework.
        EXPECT_TRUE(view->SkipGame());
        EXPECT_FALSE(view->Complete());
        game_ = view;
        ExpectCompletedThroughTheFramework();
        CloseGame();
    }
}

TEST_F(RingsGameTest, ASavedGameIsRebuiltFromItsOwnPlacesAndRings) {
    Load(9);
    quest_->InitMiniGame("pond");
    HideTopWindow(quest_.get());
    RestartQuest();
    ShowTopWindow(quest_.get());
    auto* view = DynamicCast<CAquaGameView>(quest_->FindView("pond"));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsMalformed());
    EXPECT_TRUE(view->IsInitialized());
    EXPECT_EQ(view->GetRules().size(), 6u);
    EXPECT_EQ(view->GetRings().size(), 3u);
    EXPECT_FALSE(view->GetBoard().IsSolved());
    // No piece twice: the places and rings come from the saved definition once.
    int places = 0;
    for (const auto& entity : view->GetEntities()) places += entity->GetName() == "p0";
    EXPECT_EQ(places, 1);
}

}  // namespace
