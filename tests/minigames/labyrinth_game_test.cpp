#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/sprite_light.h"
#include "minigames/labyrinth_game.h"
#include "scene/visual.h"
#include "tests/minigames/board_fixture.h"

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

// ---- The game played through the window manager's input ------------------------------------------

namespace {

class LabyrinthGameTest : public BoardTest {
public:
    // The labyrinth of tests/data/minigames/labyrinth/ (or the given quest text) with its flame.
    void Load(const std::string& questText = "") {
        Write("assets/effects/fire.xml", testing_support::ReadFile(testing_support::TestDataPath("minigames/labyrinth/fire.xml")));
        LoadGame("labyrinth", "maze", 400, 300, 1, questText);
        view_ = DynamicCast<CBallGameView>(quest_->FindView("maze"));
        ASSERT_NE(view_, nullptr);
    }
    static std::string FixtureQuest() {
        return testing_support::ReadFile(testing_support::TestDataPath("minigames/labyrinth/quest.xml"));
    }
    // The fixture's quest text with one piece of it replaced.
    static std::string QuestWith(const std::string& from, const std::string& to) {
        std::string text = FixtureQuest();
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }

    std::string BallCell() const { return Ball(view_->GetBoard()); }
    std::string BallPicture() const { return Str(view_->GetBall()->GetPosition()); }
    float LabyrinthAngle() const { return view_->GetLabyrinth()->GetCVisual()->GetFloat("entity.angle"); }
    CRollButton* Button(const std::string& id) const { return DynamicCast<CRollButton>(view_->FindEntity(id)); }

    // The button centres of the layout.
    static constexpr int kLeftX = 520, kRightX = 580, kResetX = 640, kButtonY = 120;

    CBallGameView* view_ = nullptr;
};

TEST_F(LabyrinthGameTest, TurnsBringTheBallToTheExitAndOutOfTheBoard) {
    Load();
    ASSERT_FALSE(view_->IsMalformed());
    EXPECT_EQ(view_->GetKind(), "BALLGAMEVIEW");
    // Played without InitMiniGame; the ball stands on its start block, its flame with it.
    EXPECT_TRUE(view_->CanPlay());
    EXPECT_EQ(BallCell(), "2,2");
    EXPECT_EQ(BallPicture(), V(130, 130));
    EXPECT_EQ(Str(view_->GetBall()->GetFire()->GetVector("pos.h")), V(130, 130));
    EXPECT_EQ(view_->GetBall()->GetFire()->GetPos().x, 130);

    // A right turn; a left one asked for while it runs is ignored.
    Click(kRightX, kButtonY);
    EXPECT_EQ(view_->GetEffects().size(), 1u);
    Frames(1);
    Click(kLeftX, kButtonY);
    Frames(3);
    // The turn has ended: the grid and the picture stand at 90 degrees, the board origin moved
    // by (3, 3), and the ball has started to fall from its turned block.
    EXPECT_EQ(view_->GetBoard().GetAngle(), 90);
    EXPECT_EQ(view_->GetLabyrinth()->GetAngle(), 90);
    EXPECT_NEAR(LabyrinthAngle(), 1.570795f, 1e-4f);
    EXPECT_EQ(Str(view_->GetOrigin()), V(103, 103));
    ASSERT_FALSE(view_->GetEffects().empty());
    Frames(40);
    // It fell onto the rim and rolled to the middle: on the exit cells, but turned, so no win.
    EXPECT_TRUE(view_->GetEffects().empty());
    EXPECT_EQ(BallCell(), "25,14");
    EXPECT_FALSE(view_->IsLocked());
    EXPECT_FALSE(view_->GetBall()->IsExiting());
    // The fall went straight to the block over the rim; the rolls kept the ball at that distance
    // from the labyrinth's centre, towards the block it rolled to.
    const TVec2 centre(240, 240);
    const float radius = (view_->BlockPoint(24, 25) - centre).Length();
    const TVec2 towards = view_->BlockPoint(14, 25) - centre;
    const TVec2 expected = centre + towards * (radius / towards.Length());
    EXPECT_NEAR(view_->GetBall()->GetPosition().x, expected.x, 0.01f);
    EXPECT_NEAR(view_->GetBall()->GetPosition().y, expected.y, 0.01f);
    // The flame flickers between half and full.
    const float flame = view_->GetBall()->GetFire()->GetFloat("entity.trans");
    EXPECT_GE(flame, 0.5f);
    EXPECT_LE(flame, 1.0f);

    // Back upright the ball falls again, lands on the exit and goes out.
    Click(kLeftX, kButtonY);
    for (int i = 0; i < 100 && !view_->IsLocked(); ++i) Frames(1, 0.05f);
    EXPECT_EQ(view_->GetBoard().GetAngle(), 0);
    EXPECT_NEAR(LabyrinthAngle(), 0.0f, 1e-4f);
    EXPECT_EQ(BallCell(), "25,14");
    EXPECT_TRUE(view_->IsLocked());
    EXPECT_TRUE(view_->GetBall()->IsExiting());
    // Locked: the buttons do nothing more.
    EXPECT_FALSE(view_->GetBall()->IsOut());
    Click(kRightX, kButtonY);
    for (const auto& effect : view_->GetEffects()) EXPECT_EQ(DynamicCast<CRotateEffect>(effect.get()), nullptr);
    EXPECT_FALSE(Button("turn_right")->IsPressed());
    // The ball fades, travels to its exit point and shows again; then the framework completes.
    Frames(9);
    EXPECT_TRUE(view_->GetBall()->IsOut());
    EXPECT_EQ(BallPicture(), V(700, 400));
    EXPECT_EQ(view_->GetBall()->GetCVisual()->GetFloat("entity.trans"), 1.0f);
    EXPECT_TRUE(view_->IsFinished());
    ExpectCompletedThroughTheFramework();
}

TEST_F(LabyrinthGameTest, AWrongTurnStopsTheBallAtAWallAndResetPutsItBack) {
    Load();
    Click(kLeftX, kButtonY);
    Frames(40);
    // Turned left the shelf is a wall at column 10: the ball rolls towards the middle and
    // stops beside it.
    EXPECT_EQ(view_->GetBoard().GetAngle(), 270);
    EXPECT_EQ(Str(view_->GetOrigin()), V(97, 103));
    EXPECT_EQ(BallCell(), "25,8");
    EXPECT_FALSE(view_->IsLocked());
    // Reset: one clockwise quarter turn at once, no animation, no fall; the ball on its start.
    Click(kResetX, kButtonY);
    EXPECT_TRUE(view_->GetEffects().empty());
    EXPECT_EQ(view_->GetBoard().GetAngle(), 0);
    EXPECT_NEAR(LabyrinthAngle(), 0.0f, 1e-4f);
    EXPECT_EQ(Str(view_->GetOrigin()), V(100, 100));
    EXPECT_EQ(BallCell(), "2,2");
    EXPECT_TRUE(view_->GetBoard().HasOneBall());
    EXPECT_EQ(BallPicture(), V(130, 130));
    Frames(4);
    EXPECT_EQ(BallCell(), "2,2");
    // Reset from 90 degrees: three quarter turns.
    Click(kRightX, kButtonY);
    Frames(40);
    ASSERT_EQ(view_->GetBoard().GetAngle(), 90);
    Click(kResetX, kButtonY);
    EXPECT_EQ(view_->GetBoard().GetAngle(), 0);
    EXPECT_EQ(BallCell(), "2,2");
    // The right-then-left solution still wins from there.
    Click(kRightX, kButtonY);
    Frames(40);
    Click(kLeftX, kButtonY);
    Frames(40);
    EXPECT_TRUE(view_->IsLocked());
}

TEST_F(LabyrinthGameTest, AButtonGlowsUnderTheMouseAndStaysPressedUntilLetGo) {
    Load();
    CRollButton* reset = Button("reset");
    ASSERT_NE(reset, nullptr);
    Send(SInputEvent::MouseMove, kResetX, kButtonY);
    Frames(1, 0.2f);
    EXPECT_TRUE(reset->GetHighlight().IsActive());
    EXPECT_EQ(reset->GetHighlight().GetLevel(), 1.0f);
    Send(SInputEvent::LeftDown, kResetX, kButtonY);
    Frames(1, 0.0f);
    EXPECT_TRUE(reset->IsPressed());
    EXPECT_TRUE(reset->GetHighlight().IsFalling());
    // Let go over the button: no longer pressed, and it glows again.
    Send(SInputEvent::LeftUp, kResetX, kButtonY);
    Frames(1, 0.2f);
    EXPECT_FALSE(reset->IsPressed());
    EXPECT_TRUE(reset->GetHighlight().IsActive());
    EXPECT_TRUE(reset->GetHighlight().IsRising() || reset->GetHighlight().GetLevel() == 1.0f);
    // The turn buttons glow at half.
    Send(SInputEvent::MouseMove, kLeftX, kButtonY);
    Frames(2, 0.2f);
    EXPECT_EQ(Button("turn_left")->GetHighlight().GetLevel(), 0.5f);
    Send(SInputEvent::MouseMove, 1000, 100);
    Frames(2, 0.2f);
    EXPECT_EQ(Button("turn_left")->GetHighlight().GetLevel(), 0.0f);
}

TEST_F(LabyrinthGameTest, ASkipSendsTheBallOutFromWhereverItIs) {
    Load();
    // Skipped while the ball falls after a turn.
    Click(kRightX, kButtonY);
    Frames(4);
    ASSERT_FALSE(view_->GetEffects().empty());
    EXPECT_TRUE(quest_->RequestHint());
    EXPECT_TRUE(view_->IsLocked());
    EXPECT_TRUE(view_->GetBall()->IsExiting());
    // Not completed at once: the ball leaves first.
    EXPECT_FALSE(view_->IsFinished());
    EXPECT_NE(ProfileString("eff_done_maze"), "true");
    Frames(12);
    EXPECT_TRUE(view_->GetBall()->IsOut());
    EXPECT_EQ(BallPicture(), V(700, 400));
    ExpectCompletedThroughTheFramework();
}

TEST_F(LabyrinthGameTest, ASavedGameIsRebuiltFromItsDefinitionUpright) {
    Load();
    Click(kRightX, kButtonY);
    Frames(1);
    // A save in the middle of a turn ends it at once (the view's effects are flushed).
    quest_->SaveState();
    EXPECT_EQ(view_->GetBoard().GetAngle(), 90);
    Frames(40);
    EXPECT_EQ(BallCell(), "25,14");
    HideTopWindow(quest_.get());
    RestartQuest();
    ShowTopWindow(quest_.get());
    view_ = DynamicCast<CBallGameView>(quest_->FindView("maze"));
    ASSERT_NE(view_, nullptr);
    EXPECT_FALSE(view_->IsMalformed());
    EXPECT_EQ(view_->GetBoard().GetAngle(), 0);
    EXPECT_EQ(BallCell(), "2,2");
    int balls = 0;
    for (const auto& entity : view_->GetEntities()) balls += entity->GetName() == "ball";
    EXPECT_EQ(balls, 1);
    Click(kRightX, kButtonY);
    Frames(40);
    Click(kLeftX, kButtonY);
    Frames(40);
    EXPECT_TRUE(view_->IsLocked());
}

TEST_F(LabyrinthGameTest, AMalformedDefinitionLeavesTheGameClosedToPlayButSkippable) {
    struct Case {
        const char* what;
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"a short row", "id=\"6\" line=\"b000000 0000000 0000000 000000b\"", "id=\"6\" line=\"b000000 0000000\""},
        {"a row number outside the grid", "<MATRIX id=\"6\"", "<MATRIX id=\"29\""},
        {"a second ball cell", "id=\"6\" line=\"b000000", "id=\"6\" line=\"b0000f0"},
        {"no ball", "<BALL id=\"ball\" fire=\"fire\"/>", ""},
        {"no labyrinth", "<ROLL id=\"labyrinth\" defModel=\"roll\"/>", ""},
        {"a missing flame picture", "fire=\"fire\"", "fire=\"smoke\""},
        {"a missing button picture", "defModel=\"left\"", "defModel=\"lever\""},
        {"an exit outside the grid", "dest_x=\"13\"", "dest_x=\"27\""},
        {"a start outside the grid", "src_y=\"2\"", "src_y=\"-1\""},
        {"a button of no action", "action=\"reset\"", "action=\"restart\""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Load(QuestWith(c.from, c.to));
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(view_, nullptr) << c.what;
        EXPECT_TRUE(view_->IsMalformed()) << c.what;
        EXPECT_NE(log.find("Mini-game view maze"), std::string::npos) << c.what;
        // Closed to play: a turn button does nothing.
        Click(kRightX, kButtonY);
        Frames(4);
        EXPECT_EQ(view_->GetBoard().GetAngle(), 0) << c.what;
        EXPECT_TRUE(view_->GetEffects().empty()) << c.what;
        // Skipped, it is won through the framework at once.
        EXPECT_TRUE(quest_->RequestHint()) << c.what;
        game_ = view_;
        ExpectCompletedThroughTheFramework();
        CloseGame();
    }
}

}  // namespace
