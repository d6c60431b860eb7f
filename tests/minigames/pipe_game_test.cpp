#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/anim_function.h"
#include "foundation/renderer.h"
#include "minigames/pipe_game.h"
#include "tests/minigames/board_fixture.h"

namespace {

// The full pieces of the board as a 8-character-per-row picture: 'F' full, 'o' empty pipe,
// '.' no pipe; only the rows that hold pipes.
std::string Flow(const CPipeBoard& board) {
    std::string text;
    for (int row = 0; row < CPipeBoard::kSize; ++row) {
        std::string line;
        bool any = false;
        for (int column = 0; column < CPipeBoard::kSize; ++column) {
            const CPipeBoard::SCell& cell = board.GetCell(row, column);
            any = any || cell.IsPipe();
            line += !cell.IsPipe() ? '.' : (cell.full ? 'F' : 'o');
        }
        if (any) text += (text.empty() ? "" : "/") + line;
    }
    return text;
}

TEST(PipeBoardTest, PiecesStartWithTheirOwnEndsAndTurnClockwise) {
    CPipeBoard board;
    board.Load("yxse");
    struct Case {
        int index;
        int turns;
        int endA;
        int endB;
        int step;
    };
    const Case cases[] = {
        {0, 0, 2, 1, 0}, {0, 1, 3, 2, 1}, {0, 2, 0, 3, 2}, {0, 3, 1, 0, 3}, {0, 4, 2, 1, 0},
        {1, 0, 2, 0, 0}, {1, 1, 3, 1, 1}, {1, 3, 1, 3, 3},
        {2, 0, 2, 0, 0}, {3, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        CPipeBoard turned = board;
        for (int n = 0; n < c.turns; ++n) turned.Rotate(c.index);
        const CPipeBoard::SCell& cell = turned.GetCell(c.index);
        EXPECT_EQ(cell.endA, c.endA) << c.index << " after " << c.turns;
        EXPECT_EQ(cell.endB, c.endB) << c.index << " after " << c.turns;
        EXPECT_EQ(cell.step, c.turns % 4);
    }
    EXPECT_TRUE(board.GetCell(0).IsElbow());
    EXPECT_FALSE(board.GetCell(1).IsElbow());
    EXPECT_EQ(board.GetSource(), 2);
    EXPECT_EQ(board.GetEnd(), 3);
}

TEST(PipeBoardTest, TheGridTakesAtMostSixtyFourCells) {
    CPipeBoard board;
    // 64 cells with the source at 0 and no end; the end after them is ignored.
    board.Load("s" + std::string(63, '.') + "eeee");
    EXPECT_EQ(board.GetEnd(), -1);
    EXPECT_FALSE(board.IsWellFormed());
    board.Load(std::string(62, '.') + "se" + std::string(1000, 'x'));
    EXPECT_TRUE(board.IsWellFormed());
    EXPECT_EQ(board.GetCell(7, 6).kind, 's');
    EXPECT_EQ(board.GetCell(7, 7).kind, 'e');
    // Other characters are empty cells; a second source or end is not a board.
    board.Load("s-x?e");
    EXPECT_FALSE(board.GetCell(1).IsPipe());
    EXPECT_TRUE(board.IsWellFormed());
    board.Load("sxse");
    EXPECT_FALSE(board.IsWellFormed());
    board.Load("");
    EXPECT_FALSE(board.IsWellFormed());
}

// Row 0: s x y . . . . .   the elbow at (0, 2) leads down
// Row 1: . . y e . . . .   the elbow at (1, 2) turned twice (right and up) leads to the end
constexpr const char* kTwoRows = "sxy....." "..ye....";

TEST(PipeBoardTest, TheGasFloodsConnectedPiecesFromTheSource) {
    struct Case {
        std::vector<int> turns;  // cell indices, one quarter turn each, the flow recomputed after each
        const char* flow;
        bool endFull;
    };
    const Case cases[] = {
        // The elbow at (0, 2) takes the gas from the left and sends it down, where the elbow at
        // (1, 2) (left and down) has no upper end.
        {{}, "FFF...../..oo....", false},
        // Turned once (up and left) it takes the gas from above, which goes nowhere from there.
        {{10}, "FFF...../..Fo....", false},
        {{10, 10}, "FFF...../..FF....", true},
        // The upper elbow turned to up and left sends the gas off the board, and everything
        // below empties at once.
        {{10, 10, 2}, "FFF...../..oo....", false},
        // Turned on to right and up it has no left end: the flood stops at (0, 1).
        {{10, 10, 2, 2}, "FFo...../..oo....", false},
        {{10, 10, 2, 2, 2, 2}, "FFF...../..FF....", true},
        // The source turned away from the left fills nothing; turned all the way round it takes
        // the gas again.
        {{10, 10, 0}, "ooo...../..oo....", false},
        {{10, 10, 0, 0, 0, 0}, "FFF...../..FF....", true},
        // The end counts whatever its far end points to, but not when it lies across the gas.
        {{10, 10, 11}, "FFF...../..Fo....", false},
        {{10, 10, 11, 11}, "FFF...../..FF....", true},
    };
    for (const Case& c : cases) {
        CPipeBoard board;
        board.Load(kTwoRows);
        board.RecomputeFlow();
        for (const int index : c.turns) {
            board.Rotate(index);
            board.RecomputeFlow();
        }
        EXPECT_EQ(Flow(board), c.flow) << ::testing::PrintToString(c.turns);
        EXPECT_EQ(board.GetCell(board.GetEnd()).full, c.endFull) << ::testing::PrintToString(c.turns);
        EXPECT_EQ(board.IsSolved(), c.endFull) << ::testing::PrintToString(c.turns);
    }
}

TEST(PipeBoardTest, EachFilledPieceKnowsWhereTheGasCameFrom) {
    CPipeBoard board;
    board.Load(kTwoRows);
    board.Rotate(10);
    board.Rotate(10);
    board.RecomputeFlow();
    struct Expected {
        int index;
        int source;
        int arrival;
    };
    for (const Expected& e : {Expected{0, -1, 0}, Expected{1, 0, 0}, Expected{2, 1, 0}, Expected{10, 2, 1},
                              Expected{11, 10, 0}}) {
        EXPECT_TRUE(board.GetCell(e.index).full) << e.index;
        EXPECT_EQ(board.GetCell(e.index).source, e.source) << e.index;
        EXPECT_EQ(board.GetCell(e.index).arrival, e.arrival) << e.index;
    }
    // An emptied piece forgets its source.
    board.Rotate(1);
    board.RecomputeFlow();
    EXPECT_FALSE(board.GetCell(2).full);
    EXPECT_EQ(board.GetCell(2).source, -1);
}

TEST(PipeBoardTest, PiecesOnTheBorderLeadNowhere) {
    // A column of straight pipes along the right border, turned upright, and the end on the
    // bottom row; nothing beyond row 7 or column 7 is looked at.
    std::string cells(64, '.');
    cells[6] = 's';
    cells[7] = 'y';  // left and down at (0, 7)
    for (int row = 1; row < 8; ++row) cells[row * 8 + 7] = 'x';
    cells[56] = 'e';
    CPipeBoard board;
    board.Load(cells);
    for (int row = 1; row < 8; ++row) board.Rotate(row * 8 + 7);
    board.RecomputeFlow();
    for (int row = 0; row < 8; ++row) EXPECT_TRUE(board.GetCell(row, 7).full) << row;
    EXPECT_FALSE(board.GetCell(56).full);
}

TEST(PipeBoardTest, ScrambleLeavesTheSourceAndNeverASolvedBoard) {
    // Written solved: source, straight pipe, end in a row. One round of random turns leaves it
    // solved about one time in three.
    const std::string cells = "sxe" + std::string(61, '.');
    int solvedFirstRounds = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        CPipeBoard board;
        board.Load(cells);
        ASSERT_TRUE(board.IsSolved());
        // What one round alone gives for this seed: n = 0 to 4 turns per piece in cell order.
        std::srand(seed);
        CPipeBoard once = board;
        for (const int index : {1, 2}) {
            const int turns = static_cast<int>(RandomFloat(0.0f, 5.0f));
            EXPECT_LE(turns, 4);
            for (int n = 0; n < turns; ++n) once.Rotate(index);
        }
        solvedFirstRounds += once.IsSolved();

        std::srand(seed);
        board.Scramble();
        EXPECT_FALSE(board.IsSolved()) << "seed " << seed;
        EXPECT_EQ(board.GetCell(0).step, 0);
        if (!once.IsSolved()) {
            EXPECT_EQ(board.GetCell(1).step, once.GetCell(1).step) << "seed " << seed;
            EXPECT_EQ(board.GetCell(2).step, once.GetCell(2).step) << "seed " << seed;
        }
        // The check does not leave flow marks behind.
        EXPECT_FALSE(board.GetCell(0).full);
    }
    EXPECT_GT(solvedFirstRounds, 30);
}

class PipeGameTest : public BoardTest {
public:
    void Load(unsigned seed, const std::string& questText = "") {
        LoadGame("pipes", "pipes", 240, 60, seed, questText);
        view_ = DynamicCast<CPipeGameView>(game_);
        ASSERT_NE(view_, nullptr);
    }
    // The centre of the cell on the screen: the cell width is 60.7 in the file, read as 60.
    static TPoint Cell(int index) { return TPoint(100 + 60 * (index % 8) + 30, 100 + 60 * (index / 8) + 30); }

    CPipeGameView* view_ = nullptr;
};

TEST_F(PipeGameTest, ASeededBoardIsTurnedToItsSolutionByClicksOnThePipes) {
    for (const unsigned seed : {1u, 2u, 17u}) {
        Load(seed);
        ASSERT_FALSE(view_->IsMalformed());
        EXPECT_EQ(view_->GetKind(), "TRUBAGAMEVIEW");
        CPipeBoard& board = view_->GetBoard();
        ASSERT_FALSE(board.IsSolved()) << seed;
        // Before InitMiniGame the source is hidden and clicks turn nothing.
        EXPECT_EQ(view_->GetSourcePipe()->GetValue("draw"), "false");
        const int before = board.GetCell(1).step;
        Click(Cell(1).x, Cell(1).y);
        EXPECT_EQ(board.GetCell(1).step, before);
        quest_->InitMiniGame("pipes");
        EXPECT_EQ(view_->GetSourcePipe()->GetValue("draw"), "true");
        EXPECT_EQ(view_->GetPipe(1)->GetValue("pick"), "true");
        // The turns each piece needs: straight pipes lie across, the upper elbow left and down,
        // the lower elbow right and up.
        struct Target {
            int index;
            int step;
            int period;
        };
        for (const Target& t : {Target{1, 0, 2}, Target{2, 0, 4}, Target{10, 2, 4}, Target{11, 0, 2}}) {
            const int clicks = ((t.step - board.GetCell(t.index).step) % t.period + t.period) % t.period;
            for (int n = 0; n < clicks; ++n) Click(Cell(t.index).x, Cell(t.index).y);
            EXPECT_EQ(board.GetCell(t.index).step % t.period, t.step % t.period) << seed << " pipe " << t.index;
        }
        EXPECT_TRUE(view_->GetEndPipe()->IsFull());
        // The gas reaches the end one piece after the other, 0.43 s each.
        Frames(1, 0.2f);
        EXPECT_TRUE(view_->IsGasMoving());
        EXPECT_EQ(view_->GetPipe(11)->GetFillTime(), 0.0f);
        Frames(15, 0.2f);
        EXPECT_FALSE(view_->IsGasMoving());
        EXPECT_GT(view_->GetCompletionTime(), 0.4f);
        EXPECT_EQ(view_->FindEntity("ends")->GetValue("draw"), "true");
        // Further presses are swallowed.
        const int step = board.GetCell(1).step;
        Click(Cell(1).x, Cell(1).y);
        EXPECT_EQ(board.GetCell(1).step, step);
        ExpectCompletedThroughTheFramework();
        CloseGame();
    }
}

TEST_F(PipeGameTest, ClicksAfterASkipTurnNothing) {
    Load(4);
    quest_->InitMiniGame("pipes");
    EXPECT_TRUE(view_->SkipGame());
    EXPECT_EQ(view_->FindEntity("ends")->GetValue("draw"), "true");
    const int step = view_->GetBoard().GetCell(2).step;
    Click(Cell(2).x, Cell(2).y);
    EXPECT_EQ(view_->GetBoard().GetCell(2).step, step);
    view_->Complete();
    ExpectCompletedThroughTheFramework();
    Click(Cell(2).x, Cell(2).y);
    EXPECT_EQ(view_->GetBoard().GetCell(2).step, step);
}

TEST_F(PipeGameTest, TheGridTakesSixtyFourCellsOfTheCellsText) {
    // Pipes past the 64th character make no piece and are never written past the grid.
    Load(3, "<QUEST><TRUBAGAMEVIEW name='pipes' type='base' cell_x='60' cell_y='60' off_x='0' off_y='0' cells='se" +
                std::string(62, '.') + std::string(200, 'x') + "'><ENTITY id='ends'/></TRUBAGAMEVIEW></QUEST>");
    EXPECT_FALSE(view_->IsMalformed());
    int pipes = 0;
    for (const auto& entity : view_->GetEntities()) pipes += DynamicCast<CPipe>(entity.get()) != nullptr;
    EXPECT_EQ(pipes, 2);
    EXPECT_NE(view_->FindEntity("pipe1"), nullptr);
    EXPECT_EQ(view_->FindEntity("pipe64"), nullptr);
}

TEST_F(PipeGameTest, AMalformedBoardCannotBePlayedButCanBeSkipped) {
    const char* const cases[] = {
        // No end.
        "<TRUBAGAMEVIEW name='pipes' type='base' cells='sxy'><ENTITY id='ends'/></TRUBAGAMEVIEW>",
        // Two sources.
        "<TRUBAGAMEVIEW name='pipes' type='base' cells='sxse'><ENTITY id='ends'/></TRUBAGAMEVIEW>",
        // No entity "ends".
        "<TRUBAGAMEVIEW name='pipes' type='base' cells='sxe'/>",
    };
    for (const char* definition : cases) {
        testing::internal::CaptureStderr();
        Load(1, std::string("<QUEST>") + definition + "</QUEST>");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(view_->IsMalformed()) << definition;
        EXPECT_NE(log.find("Mini-game view pipes"), std::string::npos) << definition;
        quest_->InitMiniGame("pipes");
        const int step = view_->GetBoard().GetCell(1).step;
        // Not turned at load, and not by a click.
        EXPECT_EQ(step, 0);
        Click(30 + 60, 30);
        EXPECT_EQ(view_->GetBoard().GetCell(1).step, 0) << definition;
        EXPECT_TRUE(view_->SkipGame());
        view_->Complete();
        ExpectCompletedThroughTheFramework();
        CloseGame();
    }
}

TEST_F(PipeGameTest, NoSeedGivesABoardThatWinsBeforeItIsPlayed) {
    // Written solved: one round of random turns often leaves it so.
    const std::string quest = "<QUEST><TRUBAGAMEVIEW name='pipes' type='base' cell_x='60' cell_y='60' off_x='0' off_y='0' "
                              "cells='sxe'><ENTITY id='ends'/></TRUBAGAMEVIEW></QUEST>";
    for (unsigned seed = 1; seed <= 10; ++seed) {
        Load(seed, quest);
        quest_->InitMiniGame("pipes");
        EXPECT_FALSE(view_->GetEndPipe()->IsFull()) << seed;
        Frames(8);
        EXPECT_FALSE(view_->IsComplete()) << seed;
        CloseGame();
    }
}

}  // namespace

TEST_F(PipeGameTest, TheRevealLineFollowsTheViewWhereverItIsOnTheScreen) {
    // The source pipe a quarter of the way through its reveal, the view drawn 300 pixels right
    // and 200 down, as a close-up is: the gas shows on the entry side only.
    Load(1);
    quest_->InitMiniGame("pipes");
    Frames(1, 0.1f);
    CPipe* source = view_->GetSourcePipe();
    ASSERT_TRUE(source->IsAnimating());
    view_->SetPosition(300, 200);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    device_->BeginScene();
    SetPixelTransforms();
    const TRenderState state = renderer_->GetCurrentState();
    TMatrix world;
    world.Translate(300.0f - 0.5f, 200.0f - 0.5f);
    renderer_->SetTransforms(state.projection, state.view, world);
    source->Draw();
    device_->EndScene();
    const std::vector<DWORD> pixels = TargetPixels();
    auto green = [&pixels](int x, int y) { return static_cast<int>((pixels[y * kWidth + x] >> 8) & 0xFF); };
    // The sheet's green follows its column: the full picture (columns 180..240) is greener than
    // the empty one (120..180) at the same place.
    const TPoint cell = Cell(0);
    EXPECT_GT(green(300 + cell.x - 22, 200 + cell.y), green(300 + cell.x + 22, 200 + cell.y) + 15);
}
