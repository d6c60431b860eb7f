#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "animation/sprite_light.h"
#include "minigames/warrior_game.h"
#include "scene/visual.h"
#include "tests/minigames/board_fixture.h"

namespace {

using SPos = CWarriorBoard::SPos;
using EAction = CWarriorBoard::EAction;
constexpr int kIce = CWarriorBoard::kIce;
constexpr int kFire = CWarriorBoard::kFire;

// The board of the fixture: fire on (0, 0), which wants ice; ice on (3, 1), which wants fire.
CWarriorBoard FixtureBoard() {
    CWarriorBoard board;
    board.Load("fenennenenenenenieen");
    board.SetOccupant({0, 0}, kFire);
    board.SetOccupant({3, 1}, kIce);
    return board;
}

TEST(WarriorBoardTest, TheCodeGivesTheSquaresAndAShortOrUnknownCodeLeavesPlacesEmpty) {
    CWarriorBoard board = FixtureBoard();
    EXPECT_TRUE(board.HasSquare({0, 0}));
    EXPECT_EQ(board.GetWanted({0, 0}), kIce);
    EXPECT_EQ(board.GetWanted({3, 1}), kFire);
    EXPECT_EQ(board.GetWanted({0, 1}), 0);
    EXPECT_FALSE(board.HasSquare({0, 2}));
    EXPECT_FALSE(board.HasSquare({4, 0}));
    EXPECT_FALSE(board.IsSolved());
    // A new code clears the board first: past the end of "fex" and at 'x' there is no square.
    board.Load("fex");
    EXPECT_TRUE(board.HasSquare({0, 0}));
    EXPECT_TRUE(board.HasSquare({0, 1}));
    EXPECT_EQ(board.GetOccupant({0, 0}), 0);
    int squares = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) squares += board.HasSquare({r, c});
    EXPECT_EQ(squares, 2);
    EXPECT_EQ(CWarriorBoard::CodeAt("fex", {0, 2}), 'n');
    EXPECT_EQ(CWarriorBoard::CodeAt("fex", {3, 4}), 'n');
}

TEST(WarriorBoardTest, DiagonalsAndThreatsSeeThroughWarriorsAndOverMissingSquares) {
    struct Diagonal {
        SPos from, to;
        bool on;
    };
    const Diagonal diagonals[] = {
        {{0, 0}, {3, 3}, true}, {{3, 0}, {0, 3}, true}, {{0, 4}, {3, 1}, true}, {{1, 1}, {1, 1}, true},
        {{0, 0}, {0, 1}, false}, {{2, 2}, {0, 1}, false}, {{0, 0}, {3, 4}, false}, {{3, 4}, {1, 2}, true},
    };
    for (const Diagonal& d : diagonals)
        EXPECT_EQ(CWarriorBoard::IsOnDiagonal(d.from, d.to), d.on) << d.from.row << d.from.column << "-" << d.to.row << d.to.column;

    CWarriorBoard board;
    board.Load("eeeeeeeeeeeneeeeeeee");  // (2, 1) has no square
    board.SetOccupant({0, 0}, kFire);
    board.SetOccupant({2, 2}, kFire);
    board.SetOccupant({3, 3}, kIce);
    board.SetOccupant({3, 0}, kIce);
    struct Threat {
        int kind;
        SPos square;
        bool found;
        SPos at;
    };
    const Threat threats[] = {
        // Down-right first, through the fire warrior on (2, 2).
        {kFire, {1, 1}, true, {3, 3}},
        // For ice the fire on (2, 2) comes first (down-right), before (0, 0) (up-left).
        {kIce, {1, 1}, true, {2, 2}},
        // Up-right over the missing square (2, 1) to the ice on (3, 0): skipped, not blocking.
        {kFire, {1, 2}, true, {3, 0}},
        {kFire, {0, 1}, false, {}},
        // The square itself counts.
        {kIce, {2, 2}, true, {2, 2}},
    };
    for (const Threat& t : threats) {
        const auto found = board.FindThreat(t.kind, t.square);
        ASSERT_EQ(found.has_value(), t.found) << t.square.row << t.square.column;
        if (t.found) {
            EXPECT_EQ(*found, t.at) << t.square.row << t.square.column;
        }
    }
}

TEST(WarriorBoardTest, SelectionsMovesAndRefusals) {
    struct Step {
        SPos square;
        EAction action;
        bool selected;  // a selection remains afterwards
    };
    const std::vector<Step> steps = {
        // Nothing selected: an empty square does nothing.
        {{1, 1}, EAction::None, false},
        {{0, 0}, EAction::Selected, true},
        // Not on a diagonal of (0, 0): nothing, the selection stays.
        {{0, 3}, EAction::None, true},
        // (2, 2) is seen by the ice warrior on (3, 1): refused, the selection stays.
        {{2, 2}, EAction::Refused, true},
        {{1, 1}, EAction::Moved, false},
        // The other warrior, then a square no enemy sees.
        {{3, 1}, EAction::Selected, true},
        {{1, 3}, EAction::Moved, false},
    };
    CWarriorBoard board = FixtureBoard();
    for (const Step& step : steps) {
        const CWarriorBoard::SResult result = board.Select(step.square, true);
        EXPECT_EQ(result.action, step.action) << step.square.row << step.square.column;
        EXPECT_EQ(board.GetSelected().has_value(), step.selected) << step.square.row << step.square.column;
        if (result.action == EAction::Refused) {
            EXPECT_EQ(result.from, (SPos{0, 0}));
            EXPECT_EQ(result.threat, (SPos{3, 1}));
        }
        if (result.action == EAction::Moved) board.Move(result.from, result.to);
    }
    EXPECT_EQ(board.GetOccupant({1, 1}), kFire);
    EXPECT_EQ(board.GetOccupant({1, 3}), kIce);
    // Play refused: nothing changes.
    EXPECT_EQ(board.Select({1, 1}, false).action, EAction::None);
    EXPECT_FALSE(board.GetSelected().has_value());
}

class WarriorGameTest : public BoardTest {
public:
    void Load(const std::string& questText = "") {
        LoadGame("warriors", "war", 240, 60, 1, questText);
        view_ = DynamicCast<CWarriorGameView>(game_);
        ASSERT_NE(view_, nullptr);
    }
    static TPoint Centre(const SPos& p) { return {300 + 100 * p.column, 200 + 100 * p.row}; }
    void ClickSquare(const SPos& p) { Click(Centre(p).x, Centre(p).y); }
    CWarrior* Warrior(const std::string& id) const { return DynamicCast<CWarrior>(view_->FindEntity(id)); }
    static std::string At(const CWarrior* warrior) { return Str(warrior->GetCVisual()->GetPosition()); }

    CWarriorGameView* view_ = nullptr;
};

TEST_F(WarriorGameTest, TheBoardIsPlayedToItsSolutionByClicksOnTheSquares) {
    Load();
    ASSERT_FALSE(view_->IsMalformed());
    EXPECT_EQ(view_->GetKind(), "WARGAMEVIEW");
    CWarrior* fire = Warrior("man1");
    CWarrior* ice = Warrior("frio1");
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(ice, nullptr);
    EXPECT_EQ(fire->GetKind(), kFire);
    EXPECT_EQ(ice->GetKind(), kIce);
    EXPECT_EQ(view_->GetCell(0, 0)->GetOccupant(), fire);
    EXPECT_EQ(view_->GetCell(3, 1)->GetOccupant(), ice);
    EXPECT_EQ(view_->GetCell(0, 2), nullptr);
    // "frio1" is hidden until the game starts, and nothing can be selected before.
    EXPECT_FALSE(ice->IsDrawn());
    ClickSquare({0, 0});
    EXPECT_EQ(view_->GetSelected(), nullptr);
    quest_->InitMiniGame("war");
    EXPECT_TRUE(ice->IsDrawn());

    const std::vector<std::pair<SPos, SPos>> moves = {
        {{0, 0}, {1, 1}}, {{3, 1}, {1, 3}}, {{1, 1}, {2, 0}}, {{1, 3}, {2, 2}}, {{2, 2}, {0, 0}}, {{2, 0}, {3, 1}},
    };
    for (const auto& [from, to] : moves) {
        CWarrior* moving = view_->GetCell(from.row, from.column)->GetOccupant();
        ASSERT_NE(moving, nullptr);
        ClickSquare(from);
        EXPECT_EQ(view_->GetSelected(), view_->GetCell(from.row, from.column));
        EXPECT_TRUE(moving->GetLight().IsActive());
        ClickSquare(to);
        EXPECT_EQ(view_->GetSelected(), nullptr);
        EXPECT_FALSE(view_->CanPlay());
        // Half way after half a second.
        Frames(2);
        const TPoint a = Centre(from), b = Centre(to);
        EXPECT_EQ(At(moving), V((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f));
        Frames(3);
        EXPECT_EQ(At(moving), V(static_cast<float>(b.x), static_cast<float>(b.y)));
        EXPECT_EQ(view_->GetCell(to.row, to.column)->GetOccupant(), moving);
        EXPECT_EQ(view_->GetCell(from.row, from.column)->GetOccupant(), nullptr);
    }
    EXPECT_TRUE(view_->GetBoard().IsSolved());
    EXPECT_TRUE(view_->IsLocked());
    ExpectCompletedThroughTheFramework();
    // Locked: nothing is selected any more.
    ClickSquare({0, 0});
    EXPECT_EQ(view_->GetSelected(), nullptr);
}

TEST_F(WarriorGameTest, ARefusedMoveStrikesBothWarriorsAndKeepsTheSelection) {
    Load();
    quest_->InitMiniGame("war");
    CWarrior* fire = Warrior("man1");
    CWarrior* ice = Warrior("frio1");
    // The 80 x 80 area of an empty square counts away from any picture; with nothing selected
    // it does nothing.
    Click(435, 335);
    EXPECT_EQ(view_->GetSelected(), nullptr);
    // A click on the warrior's picture selects it; a square off its diagonals does nothing.
    ClickSquare({0, 0});
    ClickSquare({0, 3});
    EXPECT_EQ(view_->GetSelected(), view_->GetCell(0, 0));
    // (2, 2) is seen by the ice warrior on (3, 1): both strike, nothing moves.
    ClickSquare({2, 2});
    EXPECT_TRUE(fire->IsStriking());
    EXPECT_TRUE(ice->IsStriking());
    EXPECT_EQ(view_->GetSelected(), view_->GetCell(0, 0));
    EXPECT_FALSE(view_->CanPlay());
    EXPECT_EQ(view_->GetCell(0, 0)->GetOccupant(), fire);
    // Mid-strike the angry picture shows and the warrior's own one is gone.
    Frames(1, 0.5f);
    EXPECT_FLOAT_EQ(fire->GetAngry()->GetFloat("entity.trans"), 1.0f);
    EXPECT_FLOAT_EQ(fire->GetCVisual()->GetFloat("entity.trans"), 0.0f);
    // A click during the strike changes nothing.
    ClickSquare({3, 1});
    EXPECT_EQ(view_->GetSelected(), view_->GetCell(0, 0));
    Frames(2, 0.3f);
    EXPECT_FALSE(fire->IsStriking());
    EXPECT_FLOAT_EQ(fire->GetCVisual()->GetFloat("entity.trans"), 1.0f);
    EXPECT_FLOAT_EQ(fire->GetAngry()->GetFloat("entity.trans"), 0.0f);
    EXPECT_TRUE(view_->CanPlay());
    // The selection kept: a click in the corner of a free square's area moves there.
    Click(435, 335);
    Frames(5);
    EXPECT_EQ(view_->GetCell(1, 1)->GetOccupant(), fire);
    EXPECT_FALSE(view_->IsLocked());
}

TEST_F(WarriorGameTest, SkipLocksAndCompletesWithoutMovingAWarrior) {
    Load();
    quest_->InitMiniGame("war");
    EXPECT_TRUE(view_->SkipGame());
    EXPECT_FALSE(view_->Complete());
    ClickSquare({0, 0});
    EXPECT_EQ(view_->GetSelected(), nullptr);
    EXPECT_EQ(view_->GetCell(0, 0)->GetOccupant(), Warrior("man1"));
    ExpectCompletedThroughTheFramework();
}

TEST_F(WarriorGameTest, ASavedGameIsRebuiltFromItsOwnWarriors) {
    Load();
    quest_->InitMiniGame("war");
    ClickSquare({0, 0});
    ClickSquare({1, 1});
    HideTopWindow(quest_.get());
    RestartQuest();
    ShowTopWindow(quest_.get());
    view_ = DynamicCast<CWarriorGameView>(quest_->FindView("war"));
    ASSERT_NE(view_, nullptr);
    EXPECT_FALSE(view_->IsMalformed());
    EXPECT_EQ(view_->GetWarriors().size(), 2u);
    // Every construction starts from the code's arrangement.
    EXPECT_EQ(view_->GetCell(0, 0)->GetOccupant(), Warrior("man1"));
    EXPECT_TRUE(Warrior("frio1")->IsDrawn());
}

struct WarriorCase {
    const char* what;
    const char* code;
    const char* warriors;
    bool malformed;
};

// One case a test: the resource manager keeps a quest file it has read for its whole life.
class WarriorDefinitionTest : public WarriorGameTest, public testing::WithParamInterface<WarriorCase> {};

TEST_P(WarriorDefinitionTest, AMissingWarriorOrPictureIsMalformedAndAShortCodeOnlyLacksSquares) {
    const WarriorCase& c = GetParam();
    testing::internal::CaptureStderr();
    Load(std::string("<QUEST><WARGAMEVIEW name='war' type='base' x='300' y='200' sx='100' sy='100' code='") + c.code + "'>" +
         c.warriors + "</WARGAMEVIEW></QUEST>");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(view_->IsMalformed(), c.malformed) << c.what;
    EXPECT_EQ(log.find("Mini-game view war") != std::string::npos, c.malformed) << c.what << ": " << log;
    quest_->InitMiniGame("war");
    ClickSquare({0, 0});
    EXPECT_EQ(view_->GetSelected() != nullptr, !c.malformed) << c.what;
    if (c.malformed) {
        EXPECT_TRUE(view_->SkipGame());
        EXPECT_FALSE(view_->Complete());
        ExpectCompletedThroughTheFramework();
    } else {
        // Only the three squares of the code exist.
        int squares = 0;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 5; ++col) squares += view_->GetCell(r, col) != nullptr;
        EXPECT_EQ(squares, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, WarriorDefinitionTest,
    testing::Values(
        WarriorCase{"a second fire warrior the code places", "fenennenenenenenieef", "<FIRE id='man1'/><ICE id='frio1'/>", true},
        WarriorCase{"an entity that is no warrior", "fenennenenenenenieen", "<FIRE id='man1'/><ENTITY id='frio1'/>", true},
        WarriorCase{"a named picture not in the layout", "fenennenenenenenieen",
                    "<FIRE id='man1' angry='nothing'/><ICE id='frio1'/>", true},
        WarriorCase{"a short code", "fene", "<FIRE id='man1'/><ICE id='frio1'/>", false}),
    [](const testing::TestParamInfo<WarriorCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
