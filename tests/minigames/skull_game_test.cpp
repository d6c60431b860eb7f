#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minigames/skull_game.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "tests/minigames/board_fixture.h"

namespace {

using SLine = CSkullBoard::SLine;

std::string Rows(const CSkullBoard& board) { return board.ToString(); }

TEST(SkullBoardTest, ShiftsAreCyclicAndARowNeedsOnlyItsOwnSkulls) {
    struct Case {
        std::vector<SLine> shifts;
        const char* first;  // row 0, or column 0 when the text starts with "c:"
        bool solved;
    };
    auto row0 = [](const CSkullBoard& b) {
        std::string text;
        for (int c = 0; c < 5; ++c) text += std::to_string(b.GetSkull(0, c)) + " ";
        return text;
    };
    const Case cases[] = {
        {{}, "0 1 2 3 4 ", true},
        // Towards zero: each skull to the next lower column, the first goes round to the end.
        {{{false, 0, true}}, "1 2 3 4 0 ", true},
        {{{false, 0, false}}, "4 0 1 2 3 ", true},
        {{{false, 0, false}, {false, 0, true}}, "0 1 2 3 4 ", true},
        // A column shift brings row 1's skull into row 0.
        {{{true, 2, true}}, "0 1 7 3 4 ", false},
        {{{true, 2, false}}, "0 1 22 3 4 ", false},
        {{{true, 2, false}, {true, 2, true}}, "0 1 2 3 4 ", true},
        // Five shifts of a line bring it back; a row shifted between column shifts keeps the
        // board unsolved until the columns are undone.
        {{{true, 4, true}, {true, 4, true}, {true, 4, true}, {true, 4, true}, {true, 4, true}}, "0 1 2 3 4 ", true},
        {{{true, 0, true}, {false, 0, true}, {true, 0, false}}, "0 2 3 4 5 ", false},
        // Row 1 keeps its own skulls in another order: solved.
        {{{false, 1, false}, {true, 0, true}, {true, 0, false}}, "0 1 2 3 4 ", true},
    };
    for (const Case& c : cases) {
        CSkullBoard board;
        for (const SLine& line : c.shifts) board.Shift(line);
        EXPECT_EQ(row0(board), c.first) << Rows(board);
        EXPECT_EQ(board.IsSolved(), c.solved) << Rows(board);
    }
}

TEST(SkullBoardTest, ButtonsNameTheirLineAndDirection) {
    struct Case {
        const char* i;
        const char* j;
        const char* id;
        CSkullBoard::ELineRead read;
        SLine line;
    };
    const Case cases[] = {
        // A row button whose id holds "left" pushes its row to the right (away from zero).
        {"2", "", "left2", CSkullBoard::ELineRead::Line, {false, 2, false}},
        {"2", "", "right2", CSkullBoard::ELineRead::Line, {false, 2, true}},
        // "i" decides: a row button with a "j" is still a row button.
        {"3", "1", "top_left", CSkullBoard::ELineRead::Line, {false, 3, false}},
        {"", "4", "top4", CSkullBoard::ELineRead::Line, {true, 4, false}},
        {"", "4", "bottom4", CSkullBoard::ELineRead::Line, {true, 4, true}},
        // Whole numbers, truncated towards zero.
        {"", "1.9", "top", CSkullBoard::ELineRead::Line, {true, 1, false}},
        {"", "", "left", CSkullBoard::ELineRead::None, {}},
        {"5", "", "left", CSkullBoard::ELineRead::Bad, {}},
        {"-1", "", "left", CSkullBoard::ELineRead::Bad, {}},
        {"", "7", "top", CSkullBoard::ELineRead::Bad, {}},
    };
    for (const Case& c : cases) {
        SLine line;
        EXPECT_EQ(CSkullBoard::ReadLine(c.i, c.j, c.id, line), c.read) << c.id << " " << c.i << " " << c.j;
        if (c.read == CSkullBoard::ELineRead::Line) {
            EXPECT_EQ(line, c.line) << c.id;
        }
    }
}

std::vector<std::optional<SLine>> AllButtons() {
    std::vector<std::optional<SLine>> lines;
    for (int k = 0; k < 5; ++k) {
        lines.push_back(SLine{false, k, false});
        lines.push_back(SLine{false, k, true});
    }
    for (int k = 0; k < 5; ++k) {
        lines.push_back(SLine{true, k, false});
        lines.push_back(SLine{true, k, true});
    }
    return lines;
}

TEST(SkullBoardTest, TheShuffleUsesTheWindowsGeneratorAndNeverLeavesTheBoardSolved) {
    // Seed 1: 41, 18467, 6334, 26500, 19169; the button is the whole part of
    // (value mod 10000) * 19.99 / 10000.
    std::srand(1);
    EXPECT_EQ(CSkullBoard::PickButton(), 0);   // 41
    EXPECT_EQ(CSkullBoard::PickButton(), 16);  // 8467
    EXPECT_EQ(CSkullBoard::PickButton(), 12);  // 6334
    EXPECT_EQ(CSkullBoard::PickButton(), 12);  // 6500
    EXPECT_EQ(CSkullBoard::PickButton(), 18);  // 9169

    // Only one button shifts a column, so most rounds of 20 presses leave every row whole.
    std::vector<std::optional<SLine>> sparse(20);
    sparse[7] = SLine{true, 3, true};
    int rounds = 0;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        for (const auto& lines : {AllButtons(), sparse}) {
            CSkullBoard board;
            std::srand(seed);
            const std::vector<int> presses = board.Shuffle(lines);
            ASSERT_FALSE(presses.empty());
            EXPECT_EQ(presses.size() % 20, 0u);
            EXPECT_FALSE(board.IsSolved()) << seed;
            if (presses.size() > 20) ++rounds;
            CSkullBoard replay;
            for (const int press : presses)
                if (lines[press]) replay.Shift(*lines[press]);
            EXPECT_EQ(Rows(replay), Rows(board));
        }
    }
    EXPECT_GT(rounds, 10);
    // Buttons that shift no column can never unsolve the board: the shuffle gives up, solved.
    std::vector<std::optional<SLine>> rowsOnly(20, SLine{false, 1, true});
    CSkullBoard board;
    EXPECT_EQ(board.Shuffle(rowsOnly).size(), 20u * CSkullBoard::kShuffleRounds);
    EXPECT_TRUE(board.IsSolved());
}

class SkullGameTest : public BoardTest {
public:
    void Load(unsigned seed, const std::string& questText = "") {
        LoadGame("skulls", "skulls", 240, 240, seed, questText);
        view_ = DynamicCast<CSkullGameView>(game_);
        ASSERT_NE(view_, nullptr);
    }
    static TPoint Home(int row, int column) { return {300 + 60 * column, 200 + 60 * row}; }
    TVec2 SkullPosition(int row, int column) const {
        const CVisual* visual = view_->GetSkull(row, column)->GetCVisual();
        return visual->GetPosition();
    }
    CSkullButton* Button(const std::string& id) const {
        for (CSkullButton* button : view_->GetButtons())
            if (button->GetName() == id) return button;
        return nullptr;
    }
    // The button's centre on screen.
    static TPoint ButtonPoint(const SLine& line) {
        if (line.column) return {300 + 60 * line.index, line.towardsZero ? 520 : 120};
        return {line.towardsZero ? 620 : 220, 200 + 60 * line.index};
    }
    void ExpectPicturesOnTheirPlaces() const {
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ(Str(SkullPosition(r, c)), V(static_cast<float>(Home(r, c).x), static_cast<float>(Home(r, c).y)))
                    << view_->GetSkull(r, c)->GetName() << " at " << r << "," << c;
    }
    // Every skull the grid holds stands on its own place.
    bool SkullsOnTheirOwnPlaces() const {
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                if (CEntity* skull = view_->GetSkull(r, c); skull != nullptr && skull->GetName() != "ch" + std::to_string(r) + std::to_string(c))
                    return false;
        return true;
    }
    // Presses a button and lets the slide end (0.75 s) and its five finished slides leave the
    // view's effect list (one a frame).
    void Press(const SLine& line) {
        const TPoint at = ButtonPoint(line);
        Click(at.x, at.y);
        Frames(8);
    }

    CSkullGameView* view_ = nullptr;
};

// The presses of the view's shuffle, found by replaying the Windows generator from the seed
// (skipping the draws the quest made before the view was built).
std::vector<int> ShufflePresses(unsigned seed, const CSkullBoard& shuffled, const std::vector<std::optional<SLine>>& lines) {
    for (int skipped = 0; skipped < 2000; ++skipped) {
        std::srand(seed);
        for (int i = 0; i < skipped; ++i) std::rand();
        CSkullBoard board;
        const std::vector<int> presses = board.Shuffle(lines);
        if (Rows(board) == Rows(shuffled)) return presses;
    }
    return {};
}

TEST_F(SkullGameTest, ASeededBoardIsPlayedToItsSolutionByClicksOnTheButtons) {
    for (const unsigned seed : {2u, 11u}) {
        Load(seed);
        ASSERT_FALSE(view_->IsMalformed());
        EXPECT_EQ(view_->GetKind(), "SKULLGAMEVIEW");
        ASSERT_EQ(view_->GetButtons().size(), 20u);
        const CSkullBoard start = view_->GetBoard();
        ASSERT_FALSE(start.IsSolved()) << seed;
        // Every skull's picture stands on the place the grid gives it.
        ExpectPicturesOnTheirPlaces();
        std::vector<std::optional<SLine>> lines;
        for (const CSkullButton* button : view_->GetButtons()) lines.push_back(button->GetLine());
        const std::vector<int> presses = ShufflePresses(seed, start, lines);
        ASSERT_FALSE(presses.empty()) << "the shuffle is not the generator's";

        quest_->InitMiniGame("skulls");
        // Undo the shuffle, press by press, with the button of the same line and the other
        // direction; the game may be solved before the last one.
        for (auto it = presses.rbegin(); it != presses.rend() && !view_->IsLocked(); ++it) {
            SLine back = *lines[*it];
            back.towardsZero = !back.towardsZero;
            CSkullBoard expected = view_->GetBoard();
            expected.Shift(back);
            const TPoint at = ButtonPoint(back);
            Click(at.x, at.y);
            EXPECT_TRUE(view_->IsMoving());
            Frames(3);
            EXPECT_FALSE(view_->IsMoving());
            EXPECT_EQ(Rows(view_->GetBoard()), Rows(expected));
            Frames(5);
            // The finished slides have left (a solved board's win effect stays).
            if (!view_->IsLocked()) {
                EXPECT_TRUE(view_->GetEffects().empty());
            }
        }
        EXPECT_TRUE(view_->GetBoard().IsSolved());
        ExpectPicturesOnTheirPlaces();
        EXPECT_TRUE(view_->IsLocked());
        for (CSkullButton* button : view_->GetButtons()) EXPECT_TRUE(button->IsDisabled());
        ExpectCompletedThroughTheFramework();
        // Locked: a further press shifts nothing.
        const std::string solved = Rows(view_->GetBoard());
        Press(SLine{true, 0, true});
        EXPECT_EQ(Rows(view_->GetBoard()), solved);
        CloseGame();
    }
}

TEST_F(SkullGameTest, AShiftSlidesFiveSkullsAndTheOneThatGoesRoundFadesIn) {
    Load(4);
    quest_->InitMiniGame("skulls");
    const CSkullBoard before = view_->GetBoard();
    // Row 1 pushed to the right: the skull of column 4 enters at column 0.
    CEntity* last = view_->GetSkull(1, 4);
    CEntity* first = view_->GetSkull(1, 0);
    Click(220, 260);
    ASSERT_TRUE(view_->IsMoving());
    EXPECT_EQ(view_->GetEffects().size(), 5u);
    // Half way (0.25 s): the skull that goes round is half a cell outside column 0, faint; the
    // others half a cell on.
    Frames(1);
    EXPECT_EQ(Str(last->GetCVisual()->GetPosition()), V(270, 260));
    EXPECT_EQ(Str(first->GetCVisual()->GetPosition()), V(330, 260));
    const float faint = last->GetCVisual()->GetFloat("entity.trans");
    EXPECT_GT(faint, 0.05f);
    EXPECT_LT(faint, 0.3f);
    // A click during the shift does nothing.
    Click(220, 320);
    Frames(2);
    EXPECT_FALSE(view_->IsMoving());
    CSkullBoard expected = before;
    expected.Shift(SLine{false, 1, false});
    EXPECT_EQ(Rows(view_->GetBoard()), Rows(expected));
    EXPECT_EQ(view_->GetSkull(1, 0), last);
    EXPECT_EQ(Str(last->GetCVisual()->GetPosition()), V(300, 260));
    EXPECT_FLOAT_EQ(last->GetCVisual()->GetFloat("entity.trans"), 1.0f);
    // A wrong move leaves the game in play.
    EXPECT_FALSE(view_->IsLocked());
    // The finished slides leave the list one a frame.
    Frames(5);
    EXPECT_TRUE(view_->GetEffects().empty());
}

// The grid draws its skulls after the view's children: "ch00" only once the game is initialised;
// during a shift the skull that goes round also leaves as a fading copy from where it stood.
TEST_F(SkullGameTest, TheGridDrawsItsSkullsAndTheFadingCopyOfTheOneThatGoesRound) {
    Load(5);
    const TPoint origin = view_->GetPosition();
    auto frame = [&] {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        quest_->RenderTree();
        return TargetPixels();
    };
    auto at = [&](const std::vector<DWORD>& pixels, const TVec2& p, int dx = 0) {
        return pixels[(origin.y + static_cast<int>(p.y)) * kWidth + origin.x + static_cast<int>(p.x) + dx];
    };
    // Every picture of the sheet has the blue level 200.
    auto blue = [](DWORD pixel) { return static_cast<int>(pixel & 0xFF); };
    const TVec2 first = DynamicCast<CEntity>(view_->FindEntity("ch00"))->GetCVisual()->GetPosition();
    const TVec2 second = DynamicCast<CEntity>(view_->FindEntity("ch11"))->GetCVisual()->GetPosition();
    std::vector<DWORD> pixels = frame();
    EXPECT_EQ(at(pixels, first), kBlack);
    EXPECT_NE(at(pixels, second), kBlack);
    quest_->InitMiniGame("skulls");
    pixels = frame();
    EXPECT_NE(at(pixels, first), kBlack);

    // Row 1 pushed to the right; a quarter second later the skull of column 4 enters faintly
    // half a cell left of column 0, and its copy leaves faintly half a cell right of column 4.
    CEntity* last = view_->GetSkull(1, 4);
    const TVec2 home = last->GetCVisual()->GetPosition();
    const int full = blue(at(frame(), home));
    ASSERT_GT(full, 60);
    Click(220, 260);
    Frames(1);
    pixels = frame();
    const int leaving = blue(at(pixels, home, 40));
    EXPECT_GT(leaving, 0);
    EXPECT_LT(leaving, full / 2);
    const int entering = blue(at(pixels, TVec2(270, 260)));
    EXPECT_GT(entering, 0);
    EXPECT_LT(entering, full / 2);
    // At the end the copy is gone and the skull shows fully at column 0.
    Frames(8);
    pixels = frame();
    EXPECT_EQ(at(pixels, home, 40), kBlack);
    EXPECT_EQ(blue(at(pixels, TVec2(300, 260))), full);
}

TEST_F(SkullGameTest, BeforeInitOnlyTheFirstSkullAnswersAndItAsksThePutSkullScript) {
    Load(6);
    const std::string shuffled = Rows(view_->GetBoard());
    // The buttons do nothing and do not glow.
    Click(220, 200);
    Frames(3);
    EXPECT_EQ(Rows(view_->GetBoard()), shuffled);
    EXPECT_FLOAT_EQ(Button("left0")->GetGlow(), 0.0f);
    // The place of "ch00" (wherever the shuffle took it) calls PutSkull, first with an empty
    // hand, then with the item held.
    const TVec2 at = DynamicCast<CEntity>(view_->FindEntity("ch00"))->GetCVisual()->GetPosition();
    Click(static_cast<int>(at.x), static_cast<int>(at.y));
    EXPECT_EQ(view_->GetValue("put"), "[]");
    CBaseEntity* other = view_->FindEntity("ch44");
    quest_->SetHandEntity(other);
    EXPECT_TRUE(view_->OnMouseDown(TPoint{static_cast<int>(at.x), static_cast<int>(at.y)}));
    quest_->SetHandEntity(nullptr);
    EXPECT_EQ(view_->GetValue("put"), "[][ch44]");
    // Elsewhere nothing answers.
    EXPECT_FALSE(view_->OnMouseDown(TPoint{1000, 700}));
    EXPECT_EQ(view_->GetValue("put"), "[][ch44]");
}

TEST_F(SkullGameTest, AButtonGlowsUnderTheMouseAndItsSoundReArmsOnlyOnceFaded) {
    Load(8);
    quest_->InitMiniGame("skulls");
    CSkullButton* button = Button("top2");
    Send(SInputEvent::MouseMove, 420, 120);
    Frames(1, 0.1f);
    EXPECT_NEAR(button->GetGlow(), 0.5f, 1e-4f);
    EXPECT_TRUE(button->IsSoundArmed());
    Frames(2, 0.1f);
    EXPECT_FLOAT_EQ(button->GetGlow(), 1.0f);
    EXPECT_FALSE(button->IsSoundArmed());
    EXPECT_FLOAT_EQ(button->GetCVisual()->GetFloat("entity.trans"), 1.0f);
    // Away and back before the glow is gone: still disarmed.
    Send(SInputEvent::MouseMove, 1000, 700);
    Frames(1, 0.1f);
    EXPECT_NEAR(button->GetGlow(), 0.5f, 1e-4f);
    Send(SInputEvent::MouseMove, 420, 120);
    Frames(2, 0.1f);
    EXPECT_FALSE(button->IsSoundArmed());
    // Fully faded: armed again.
    Send(SInputEvent::MouseMove, 1000, 700);
    Frames(3, 0.1f);
    EXPECT_FLOAT_EQ(button->GetGlow(), 0.0f);
    EXPECT_TRUE(button->IsSoundArmed());
}

TEST_F(SkullGameTest, SkipLocksTheBoardAsItIsAndTheFrameworkCompletesIt) {
    Load(9);
    quest_->InitMiniGame("skulls");
    const std::string shuffled = Rows(view_->GetBoard());
    EXPECT_TRUE(view_->SkipGame());
    EXPECT_TRUE(view_->IsLocked());
    for (CSkullButton* button : view_->GetButtons()) EXPECT_TRUE(button->IsDisabled());
    EXPECT_FALSE(view_->Complete());
    Press(SLine{false, 2, true});
    EXPECT_FALSE(view_->IsMoving());
    EXPECT_EQ(Rows(view_->GetBoard()), shuffled);
    ExpectCompletedThroughTheFramework();
}

TEST_F(SkullGameTest, ASavedGameIsRebuiltFromItsOwnElementsAndShuffledAgain) {
    Load(12);
    quest_->InitMiniGame("skulls");
    // Saved in the middle of a shift: the slide is ended with the save.
    Click(220, 200);
    HideTopWindow(quest_.get());
    RestartQuest();
    ShowTopWindow(quest_.get());
    view_ = DynamicCast<CSkullGameView>(quest_->FindView("skulls"));
    ASSERT_NE(view_, nullptr);
    EXPECT_FALSE(view_->IsMalformed());
    EXPECT_TRUE(view_->IsInitialized());
    EXPECT_EQ(view_->GetButtons().size(), 20u);
    EXPECT_FALSE(view_->GetBoard().IsSolved());
    ExpectPicturesOnTheirPlaces();
    int copies = 0;
    for (const auto& entity : view_->GetEntities()) copies += entity->GetName() == "ch00";
    EXPECT_EQ(copies, 1);
}

std::string QuestWith(const std::string& skulls, const std::string& buttons) {
    return "<QUEST><SKULLGAMEVIEW name='skulls' type='base' sx='60' sy='60'>" + skulls + buttons +
           "</SKULLGAMEVIEW></QUEST>";
}

std::string Skulls(const std::string& skip, const std::string& extra) {
    std::string text;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            const std::string id = "ch" + std::to_string(r) + std::to_string(c);
            if (id != skip) text += "<SKULL id='" + id + "'/>";
        }
    return text + extra;
}

std::string Buttons(int count, const std::string& extra) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        const int line = k % 10 / 2;
        const bool column = k >= 10;
        const std::string id = std::string(column ? (k % 2 ? "bottom" : "top") : (k % 2 ? "right" : "left")) + std::to_string(line);
        text += "<BUTTON id='" + id + "' " + (column ? "j" : "i") + "='" + std::to_string(line) + "'/>";
    }
    return text + extra;
}

struct MalformedCase {
    const char* what;
    std::string quest;
};

// One case a test: the resource manager keeps a quest file it has read for its whole life.
class SkullMalformedTest : public SkullGameTest, public testing::WithParamInterface<MalformedCase> {};

TEST_P(SkullMalformedTest, TheBoardStaysUnshuffledClosedToPlayButSkippable) {
    const MalformedCase& c = GetParam();
    testing::internal::CaptureStderr();
    Load(1, c.quest);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(view_->IsMalformed()) << c.what;
    EXPECT_NE(log.find("Mini-game view skulls"), std::string::npos) << c.what;
    // Not shuffled, and closed to play.
    EXPECT_TRUE(SkullsOnTheirOwnPlaces()) << c.what;
    quest_->InitMiniGame("skulls");
    Press(SLine{false, 0, true});
    EXPECT_FALSE(view_->IsMoving()) << c.what;
    EXPECT_TRUE(SkullsOnTheirOwnPlaces()) << c.what;
    EXPECT_FALSE(view_->IsComplete()) << c.what;
    EXPECT_TRUE(view_->SkipGame());
    EXPECT_FALSE(view_->Complete());
    ExpectCompletedThroughTheFramework();
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, SkullMalformedTest,
    testing::Values(MalformedCase{"a missing skull", QuestWith(Skulls("ch34", ""), Buttons(20, ""))},
                    MalformedCase{"nineteen buttons", QuestWith(Skulls("", ""), Buttons(19, ""))},
                    MalformedCase{"a button outside the grid",
                                  QuestWith(Skulls("", ""), Buttons(19, "<BUTTON id='left9' i='9'/>"))},
                    MalformedCase{"a skull picture not in the layout",
                                  QuestWith(Skulls("ch12", "<SKULL id='ch12' defModel='nothing'/>"), Buttons(20, ""))}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(SkullGameTest, AButtonThatNamesNoLineNeverLocksTheGame) {
    std::string skulls;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) skulls += "<SKULL id='ch" + std::to_string(r) + std::to_string(c) + "'/>";
    // Nineteen buttons of row 0 and column 0, and one that names no line (the "left0" picture).
    std::string buttons = "<BUTTON id='nothing' defModel='left0'/>";
    for (int k = 0; k < 19; ++k) buttons += k % 2 ? "<BUTTON id='top0' j='0'/>" : "<BUTTON id='left0' i='0'/>";
    Load(3, QuestWith(skulls, buttons));
    ASSERT_FALSE(view_->IsMalformed());
    quest_->InitMiniGame("skulls");
    CSkullButton* nothing = Button("nothing");
    ASSERT_NE(nothing, nullptr);
    view_->MoveLine(nothing, false);
    EXPECT_FALSE(view_->IsMoving());
    EXPECT_TRUE(view_->GetEffects().empty());
    // The next press still shifts.
    const CSkullBoard before = view_->GetBoard();
    Press(SLine{true, 0, false});
    CSkullBoard expected = before;
    expected.Shift(SLine{true, 0, false});
    EXPECT_EQ(Rows(view_->GetBoard()), Rows(expected));
}

}  // namespace
