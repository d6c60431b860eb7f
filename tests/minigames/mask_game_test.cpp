// The mask game: its rules as tables of selections, moves and shuffles, and the game played
// through the platform's input path from a seeded start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "minigames/mask_game.h"
#include "platform/crt.h"
#include "scene/visual.h"
#include "tests/minigames/memory_games_fixture.h"

namespace {

using ESelect = CMaskBoard::ESelect;
using TMove = CMaskBoard::TMove;
constexpr int kLeft = CMaskBoard::kLeftBuffer;
constexpr int kRight = CMaskBoard::kRightBuffer;

// Thirteen holders numbered 1 to 13, each carrying its own left mask; empty buffers.
CMaskBoard Solved() {
    CMaskBoard board;
    for (int slot = 0; slot < CMaskBoard::kHolders; ++slot) {
        const std::string number = std::to_string(slot + 1);
        board.SetSlot(slot, number, board.AddMask(number));
    }
    board.SetSlot(kLeft, "", -1);
    board.SetSlot(kRight, "", -1);
    return board;
}

TEST(MaskBoardRules, SelectionsAndMovesThroughTheBuffers) {
    struct SClick {
        int slot;
        ESelect result;
        int selectedAfter;
        TMove move;  // of a Move
    };
    CMaskBoard board = Solved();
    board.Move(0, kLeft);  // holder 0 empty, its mask in the left buffer
    const std::vector<SClick> clicks = {
        {0, ESelect::Refused, -1, {}},       // an empty holder and no selection
        {3, ESelect::Selected, 3, {}},
        {0, ESelect::Refused, 3, {}},        // two ordinary holders: refused, the selection stays
        {5, ESelect::Selected, 5, {}},       // another filled holder takes the selection
        {5, ESelect::Selected, 5, {}},       // the selected one again is selected again
        {kRight, ESelect::Move, -1, {5, kRight}},
        {kLeft, ESelect::Selected, kLeft, {}},
        {0, ESelect::Move, -1, {kLeft, 0}},  // from a buffer into an ordinary holder
        {15, ESelect::Refused, -1, {}},
        {-1, ESelect::Refused, -1, {}},
    };
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        TMove move{-1, -1};
        EXPECT_EQ(board.Select(clicks[i].slot, move), clicks[i].result) << i;
        EXPECT_EQ(board.GetSelected(), clicks[i].selectedAfter) << i;
        if (clicks[i].result == ESelect::Move) {
            EXPECT_EQ(move, clicks[i].move) << i;
        }
    }
    board.Move(5, kRight);
    board.Move(kLeft, 0);
    EXPECT_EQ(board.GetMask(kRight), 5);
    EXPECT_EQ(board.GetMask(5), -1);
    EXPECT_TRUE(board.IsHome(0));
    EXPECT_FALSE(board.IsSolved());
    board.Move(kRight, 5);
    EXPECT_TRUE(board.IsSolved());
}

TEST(MaskBoardRules, AnExchangeGoesThroughBothBuffers) {
    CMaskBoard board = Solved();
    const std::vector<TMove> moves = board.Exchange(2, 9);
    EXPECT_EQ(moves, (std::vector<TMove>{{2, kLeft}, {9, kRight}, {kLeft, 9}, {kRight, 2}}));
    EXPECT_EQ(board.GetMask(2), 9);
    EXPECT_EQ(board.GetMask(9), 2);
    EXPECT_EQ(board.GetMask(kLeft), -1);
    EXPECT_EQ(board.GetMask(kRight), -1);
}

TEST(MaskBoardRules, TheShuffleLeavesNoHolderWithItsOwnMask) {
    srand(4);
    std::vector<int> picks;
    for (int i = 0; i < 2 * CMaskBoard::kShufflePasses; ++i) picks.push_back(CMaskBoard::PickHolder());
    int derangements = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        CMaskBoard board = Solved();
        srand(seed);
        const std::vector<TMove> moves = board.Shuffle();
        ASSERT_EQ(moves.size() % 4, 0u);
        for (int slot = 0; slot < CMaskBoard::kHolders; ++slot) EXPECT_FALSE(board.IsHome(slot)) << "seed " << seed;
        EXPECT_EQ(board.GetMask(kLeft), -1);
        EXPECT_EQ(board.GetMask(kRight), -1);
        // The moves reported are the moves made.
        CMaskBoard replay = Solved();
        for (const auto& [from, to] : moves) replay.Move(from, to);
        for (int slot = 0; slot < CMaskBoard::kHolders; ++slot) EXPECT_EQ(replay.GetMask(slot), board.GetMask(slot));
        // The passes alone never make more than 30 exchanges: more means the derangement ran.
        if (moves.size() > 4u * CMaskBoard::kShufflePasses) ++derangements;
        if (seed == 4) {
            // The first pass exchanges the holders of the first two draws of the generator.
            std::size_t first = 0;
            while (picks[2 * first] == picks[2 * first + 1]) ++first;
            EXPECT_EQ(moves[0], TMove(picks[2 * first], kLeft));
            EXPECT_EQ(moves[1], TMove(picks[2 * first + 1], kRight));
        }
    }
    for (const int pick : picks) {
        EXPECT_GE(pick, 0);
        EXPECT_LE(pick, 12);
    }
    EXPECT_GT(derangements, 20);
}

class MaskGamePlayTest : public MemoryGamesPlayTest {
protected:
    // The game quest ends (and saves); with forget, the player's profile is emptied first, so
    // the next start builds the view from its definition again, not from its saved state.
    CMaskGameView* Start(unsigned seed, const std::string& quest = "") {
        WriteLocation("masks", "masks", quest);
        StartGame(seed);
        return Game<CMaskGameView>("masks");
    }
    static TVec2 Centre(CEntity* piece) { return piece->GetCVisual()->GetPosition(); }
    // A click on the slot's right mask.
    void ClickSlot(CMaskGameView* game, int slot) { Click(Centre(game->GetSlot(slot))); }
    void Fly(CMaskGameView* game, int from, int to) {
        ClickSlot(game, from);
        ClickSlot(game, to);
        for (int i = 0; i < 15 && !game->GetEffects().empty(); ++i) Frames(1);
    }
    // Every left mask home, each step a move through a buffer: the mask of the first holder
    // not home goes to the left buffer, then the hole is filled from where its own mask lies
    // (through the right buffer), until the mask waiting in the left buffer fits the hole.
    void Solve(CMaskGameView* game) {
        const CMaskBoard& board = game->GetBoard();
        for (int start = 0; start < CMaskBoard::kHolders; ++start) {
            if (board.IsHome(start)) continue;
            Fly(game, start, kLeft);
            int hole = start;
            while (board.GetMaskNumber(board.GetMask(kLeft)) != board.GetNumber(hole)) {
                int from = 0;
                while (board.GetMask(from) < 0 || board.GetMaskNumber(board.GetMask(from)) != board.GetNumber(hole)) ++from;
                Fly(game, from, kRight);
                Fly(game, kRight, hole);
                hole = from;
            }
            Fly(game, kLeft, hole);
        }
    }
};

TEST_F(MaskGamePlayTest, ASeededShuffleIsPlayedToItsSolutionThroughTheInputPath) {
    CMaskGameView* game = Start(9);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsMalformed());
    ASSERT_TRUE(game->IsInitialized());
    EXPECT_EQ(game->GetKind(), "MASKGAMEVIEW");
    EXPECT_EQ(game->GetRayCentre().x, 640.0f);
    EXPECT_EQ(game->GetRayCentre().y, 400.0f);
    // Shuffled: no holder carries its own mask; the pieces' links are the board's.
    for (int slot = 0; slot < CMaskBoard::kHolders; ++slot) {
        EXPECT_FALSE(game->GetBoard().IsHome(slot)) << slot;
        CMaskBase* mask = game->GetSlot(slot)->GetPartner();
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->GetPartner(), game->GetSlot(slot));
        EXPECT_EQ(mask->GetValue("number"), game->GetBoard().GetMaskNumber(game->GetBoard().GetMask(slot)));
        // Each left mask stands on its holder's point.
        EXPECT_EQ(mask->GetPos().x, game->GetSlot(slot)->GetPos().x);
        EXPECT_EQ(mask->GetCVisual()->GetPosition().y, game->GetSlot(slot)->GetPos().y);
    }
    // Buffers sit on the vertical ray.
    EXPECT_FLOAT_EQ(game->GetSlot(kLeft)->GetAngle(), 1.5707964f);
    EXPECT_EQ(game->GetSlot(kLeft)->GetPartner(), nullptr);
    // Photo "ava2" and its group (holder r13 with its mask) were hidden at once.
    auto* ava2 = DynamicCast<CMaskAvatar>(quest_->FindEntity("ava2"));
    ASSERT_NE(ava2, nullptr);
    EXPECT_EQ(ava2->GetFade(), 0.0f);
    CMaskBase* r13 = game->GetSlot(12);
    EXPECT_FALSE(r13->IsShown());
    EXPECT_EQ(r13->GetFade(), 0.0f);
    EXPECT_EQ(r13->GetPartner()->GetFade(), 0.0f);
    // A hidden holder takes no click; the photo shows its group again.
    ClickSlot(game, 12);
    EXPECT_EQ(game->GetSelected(), nullptr);
    Click(Centre(ava2));
    Frames(3);
    EXPECT_TRUE(r13->IsShown());
    EXPECT_EQ(ava2->GetFade(), 1.0f);

    // A flight: the mask turns about the ray centre onto the buffer's ray and lands on it.
    CMaskBase* first = game->GetSlot(0)->GetPartner();
    ClickSlot(game, 0);
    EXPECT_EQ(game->GetSelected(), game->GetSlot(0));
    ClickSlot(game, kLeft);
    EXPECT_EQ(game->GetSelected(), nullptr);
    ASSERT_EQ(game->GetEffects().size(), 1u);
    // Nothing is selected during a flight.
    ClickSlot(game, 1);
    EXPECT_EQ(game->GetSelected(), nullptr);
    for (int i = 0; i < 15 && !game->GetEffects().empty(); ++i) Frames(1);
    EXPECT_EQ(game->GetSlot(kLeft)->GetPartner(), first);
    EXPECT_EQ(game->GetSlot(0)->GetPartner(), nullptr);
    EXPECT_EQ(first->GetPos().x, game->GetSlot(kLeft)->GetPos().x);
    EXPECT_EQ(first->GetCVisual()->GetPosition().x, game->GetSlot(kLeft)->GetPos().x);
    EXPECT_NEAR(first->GetCVisual()->GetFloat("entity.angle"), first->GetAngle() - 1.5707964f, 1e-5f);
    Fly(game, kLeft, 0);

    Solve(game);
    EXPECT_TRUE(game->GetBoard().IsSolved());
    EXPECT_TRUE(game->IsLocked());
    // Every left mask is back on its own holder's point, turned back to angle 0.
    for (int slot = 0; slot < CMaskBoard::kHolders; ++slot) {
        CMaskBase* mask = game->GetSlot(slot)->GetPartner();
        EXPECT_EQ(mask->GetValue("number"), game->GetSlot(slot)->GetValue("number"));
        EXPECT_NEAR(mask->GetCVisual()->GetFloat("entity.angle"), 0.0f, 1e-5f);
    }
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(game->GetValue("ready"), "x");
    // Done: no more selections.
    ClickSlot(game, 0);
    EXPECT_EQ(game->GetSelected(), nullptr);
}

TEST_F(MaskGamePlayTest, AMoveBetweenTwoHoldersIsRefusedAndAPhotoClickClearsTheSelection) {
    CMaskGameView* game = Start(2);
    ASSERT_NE(game, nullptr);
    Fly(game, 0, kLeft);
    // From holder 1 to the empty holder 0: neither is a buffer, nothing flies.
    ClickSlot(game, 1);
    ClickSlot(game, 0);
    EXPECT_TRUE(game->GetEffects().empty());
    EXPECT_EQ(game->GetSelected(), game->GetSlot(1));
    // The photo click only clears the selection while it fades.
    auto* ava1 = DynamicCast<CMaskAvatar>(quest_->FindEntity("ava1"));
    ASSERT_NE(ava1, nullptr);
    Click(Centre(ava1));
    EXPECT_EQ(game->GetSelected(), nullptr);
    Frames(3);
    EXPECT_FALSE(game->GetSlot(11)->IsShown());
    EXPECT_FALSE(game->IsLocked());
}

TEST_F(MaskGamePlayTest, ASavedGameIsRebuiltFromItsOwnPiecesAndShuffledAgain) {
    CMaskGameView* game = Start(3);
    ASSERT_NE(game, nullptr);
    Fly(game, 0, kLeft);
    QuitGame(false);
    StartGame(8);
    game = Game<CMaskGameView>("masks");
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->IsMalformed());
    EXPECT_TRUE(game->IsInitialized());
    ASSERT_EQ(game->GetHolders().size(), 13u);
    EXPECT_EQ(game->GetSlot(kLeft)->GetPartner(), nullptr);
    for (int slot = 0; slot < CMaskBoard::kHolders; ++slot) {
        EXPECT_FALSE(game->GetBoard().IsHome(slot)) << slot;
        EXPECT_NE(game->GetSlot(slot)->GetPartner(), nullptr) << slot;
    }
}

TEST_F(MaskGamePlayTest, AViewWithoutItsPartsIsReportedAndIsNotShuffled) {
    struct SCase {
        const char* part;
        const char* instead;
        const char* reason;
    };
    const std::vector<SCase> cases = {
        {"<RIGHTMASK id=\"r5\" number=\"5\" defModel=\"rm5\"/>", "", "it has 12 holders instead of 13"},
        {"<RIGHTMASK id=\"right_buffer\" defModel=\"rm_rb\"/>", "", "it has no RIGHTMASK \"right_buffer\""},
        {"<LEFTMASK id=\"left_4\" number=\"4\" defModel=\"lm4\"/>", "", "the left mask \"left_4\" of holder \"r4\" is missing"},
        {"<AVATAR id=\"ava2\"><MASK id=\"r13\"/></AVATAR>", "", "the photo \"ava2\" is missing"},
        {"<MASK id=\"r12\"/>", "<MASK id=\"nobody\"/>", "the piece \"nobody\" of photo \"ava1\" is missing"},
        {"id=\"r3\" number=\"3\"", "id=\"r3\" number=\"2\"", "the holders \"r2\" and \"r3\" have the same number"},
        {"defModel=\"rm6\"", "defModel=\"nothing\"", "the picture \"nothing\" is not in the layout"},
    };
    for (const SCase& c : cases) {
        std::string text = testing_support::ReadFile(testing_support::TestDataPath("minigames/masks/quest.xml"));
        text.replace(text.find(c.part), std::string(c.part).size(), c.instead);
        const std::size_t logged = ErrorLog().size();
        CMaskGameView* game = Start(5, text);
        const std::string log = ErrorLog().substr(logged);
        ASSERT_NE(game, nullptr) << c.reason;
        EXPECT_TRUE(game->IsMalformed()) << c.reason;
        EXPECT_TRUE(game->IsLocked());
        EXPECT_NE(log.find(std::string("Mini-game view masks: ") + c.reason), std::string::npos) << log;
        EXPECT_EQ(log.find("Mini-game view masks", log.find("Mini-game view masks") + 1), std::string::npos) << log;
        // Not shuffled: every holder keeps the mask it was given.
        for (CMaskBase* holder : game->GetHolders())
            if (holder->GetPartner() != nullptr) {
                EXPECT_EQ(holder->GetPartner()->GetName(), "left_" + holder->GetValue("number"));
            }
        // No selection; the skip completes it.
        Click(Centre(game->GetHolders()[0]));
        EXPECT_EQ(game->GetSelected(), nullptr);
        EXPECT_TRUE(game->SkipGame());
        game->Complete();
        Frames(10);
        EXPECT_TRUE(game->IsComplete());
        QuitGame(true);
    }
}

}  // namespace
