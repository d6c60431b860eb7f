// The stone game: its rules as tables of turns, right places, swaps and angles, and the game
// played through the platform's input path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "minigames/stone_game.h"
#include "scene/visual.h"
#include "tests/minigames/memory_games_fixture.h"

namespace {

using EStep = CStoneBoard::EStep;

CStoneBoard FourStones(const std::vector<int>& correct) {
    CStoneBoard board;
    for (int i = 0; i < 4; ++i) board.AddStone("stone" + std::to_string(i + 1), std::to_string(i + 1), correct[i]);
    return board;
}

TEST(StoneBoardRules, ATurnAdvancesTwoPicturesAndIsRightAtItsMiddle) {
    struct SStep {
        bool start;      // StartTurn (else EndTransition)
        bool accepted;   // StartTurn's answer
        EStep step;      // EndTransition's answer
        int picture;
        int next;
        bool right;      // correct = 3
    };
    const std::vector<SStep> steps = {
        {true, true, EStep::None, 2, 3, true},     // picture 3 fades in: right already
        {true, false, EStep::None, 2, 3, true},    // a click during the turn changes nothing
        {false, false, EStep::Middle, 3, 4, true}, // the middle: 3 shown, 4 fading in
        {false, false, EStep::End, 4, 0, false},
        {false, false, EStep::None, 4, 0, false},  // no turn: nothing ends
        {true, true, EStep::None, 4, 5, false},
        {false, false, EStep::Middle, 5, 6, false},
        {false, false, EStep::End, 6, 0, false},
    };
    CStoneBoard board = FourStones({3, 2, 2, 2});
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const SStep& s = steps[i];
        if (s.start) EXPECT_EQ(board.StartTurn(0), s.accepted) << i;
        else EXPECT_EQ(board.EndTransition(0), s.step) << i;
        EXPECT_EQ(board.GetStone(0).picture, s.picture) << i;
        EXPECT_EQ(board.GetStone(0).next, s.next) << i;
        EXPECT_EQ(board.IsRight(0), s.right) << i;
    }
    // The cycle wraps after picture 8.
    EXPECT_EQ(CStoneBoard::NextPicture(8), 1);
    EXPECT_EQ(CStoneBoard::NextPicture(1), 2);
}

TEST(StoneBoardRules, APlaceIsCorrectWithItsOwnStoneInTheRightPicture) {
    // Every stone rests in picture 2: only those whose right picture is 2 are right.
    CStoneBoard board = FourStones({2, 4, 2, 6});
    EXPECT_TRUE(board.IsCorrect(0));
    EXPECT_FALSE(board.IsCorrect(1));
    EXPECT_TRUE(board.IsCorrect(2));
    EXPECT_FALSE(board.IsSolved());
    // Stones 1 and 3 both right, but on each other's places: neither place is correct.
    board.Swap(0, 2);
    EXPECT_EQ(board.GetStoneOn(0), 2);
    EXPECT_EQ(board.GetStoneOn(2), 0);
    EXPECT_FALSE(board.IsCorrect(0));
    EXPECT_FALSE(board.IsCorrect(2));
    board.Swap(2, 0);
    EXPECT_TRUE(board.IsCorrect(0));
    EXPECT_TRUE(FourStones({2, 2, 2, 2}).IsSolved());
    EXPECT_EQ(board.FindPlace("3"), 2);
    EXPECT_EQ(board.FindPlace("9"), -1);
}

TEST(StoneBoardRules, SwapsNeedTwoKnownPlacesWithoutATurningStone) {
    CStoneBoard board = FourStones({2, 2, 2, 2});
    EXPECT_TRUE(board.CanSwap(0, 1));
    EXPECT_FALSE(board.CanSwap(0, -1));
    EXPECT_FALSE(board.CanSwap(4, 1));
    board.StartTurn(1);
    EXPECT_FALSE(board.CanSwap(0, 1));
    EXPECT_FALSE(board.CanSwap(1, 3));
    EXPECT_TRUE(board.CanSwap(2, 3));
}

TEST(StoneBoardRules, TheAngleTable) {
    struct SCase {
        const char* stone;
        const char* place;
        int degrees;
    };
    const std::vector<SCase> cases = {
        {"stone1", "1", 0},    {"stone1", "2", 110},  {"stone1", "3", -70},  {"stone1", "4", 180},
        {"stone2", "1", -110}, {"stone2", "2", 0},    {"stone2", "3", 180},  {"stone2", "4", 70},
        {"stone3", "1", 70},   {"stone3", "2", 180},  {"stone3", "3", 0},    {"stone3", "4", -110},
        {"stone4", "1", 180},  {"stone4", "2", -70},  {"stone4", "3", 110},  {"stone4", "4", 0},
        {"stone5", "1", 0},    {"stone1", "5", 0},    {"", "", 0},
    };
    for (const SCase& c : cases) EXPECT_EQ(CStoneBoard::AngleFor(c.stone, c.place), c.degrees) << c.stone << " " << c.place;
    EXPECT_FLOAT_EQ(CStoneBoard::AngleRadians("stone1", "2"), 110.0f / 180.0f * 3.14159265f);
}

class StoneGamePlayTest : public MemoryGamesPlayTest {
protected:
    // The game quest ends (and saves); with forget, the player's profile is emptied first, so
    // the next start builds the view from its definition again, not from its saved state.
    CStoneGameView* Start(const std::string& quest = "") {
        WriteLocation("stones", "stones", quest);
        StartGame(1);
        return Game<CStoneGameView>("stones");
    }
    static TVec2 PlaceCentre(int place) { return TVec2(200.0f * place + 8.0f, 308.0f); }
    static TVec2 ButtonCentre(int first) { return TVec2(200.0f * first + 108.0f, 508.0f); }
    void Move(const TVec2& point) {
        testing_support::PushMouseMotion(static_cast<int>(point.x), static_cast<int>(point.y));
        Frames(1);
    }
    // Frames until the stone has finished its turn (a turn takes a second; at most 2 s).
    void WaitForTurn(CStone* stone) {
        for (int i = 0; i < 20 && stone->IsTurning(); ++i) Frames(1);
    }
    // A click on the place's stone, then the whole turn.
    void Turn(CStoneGameView* game, int place) {
        Click(PlaceCentre(place));
        WaitForTurn(game->GetPlaces()[place - 1]->GetStone());
    }
    // Hover over the button (its glow rises), click, and the swap's second.
    void Swap(int first) {
        Move(ButtonCentre(first));
        Click(ButtonCentre(first));
        Frames(11);
    }
    std::string Stones(CStoneGameView* game) const {
        std::string text;
        for (int place = 0; place < 4; ++place) text += std::to_string(game->GetBoard().GetStoneOn(place) + 1);
        return text;
    }
};

TEST_F(StoneGamePlayTest, TurnedToItsSolutionThroughTheInputPath) {
    CStoneGameView* game = Start();
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsMalformed());
    ASSERT_TRUE(game->IsInitialized());
    EXPECT_EQ(game->GetKind(), "STONEGAMEVIEW");
    // Init showed the stones; each lies on its own place in its rest picture.
    for (CStone* stone : game->GetStones()) {
        EXPECT_TRUE(stone->IsDrawn()) << stone->GetName();
        EXPECT_EQ(game->GetBoard().GetStone(stone->GetIndex()).picture, 2);
        EXPECT_EQ(stone->GetCurrent(), stone->GetPicture(2));
    }
    EXPECT_EQ(Stones(game), "1234");
    // "6.7" reads as 6.
    EXPECT_EQ(game->GetBoard().GetStone(2).correct, 6);

    // A click starts a quarter turn: a tenth of a second later both pictures show.
    Click(PlaceCentre(2));
    CStone* stone2 = game->GetStone(1);
    EXPECT_TRUE(stone2->IsTurning());
    Frames(1);
    EXPECT_NEAR(stone2->GetCrossFade(), 0.6f, 1e-4f);
    EXPECT_NEAR(stone2->GetCurrent()->GetFloat("entity.trans"), 0.6f, 1e-4f);
    EXPECT_NEAR(stone2->GetNext()->GetFloat("entity.trans"), std::sqrt(0.4f), 1e-4f);
    // A click while it turns changes nothing: the turn ends within the second, two pictures on.
    Click(PlaceCentre(2));
    Frames(6);
    EXPECT_TRUE(stone2->IsTurning());
    WaitForTurn(stone2);
    EXPECT_FALSE(stone2->IsTurning());
    EXPECT_EQ(game->GetBoard().GetStone(1).picture, 4);
    // The middle check lit the signs of the right places (1 rests right, 2 is now right).
    EXPECT_EQ(game->GetSign("1")->GetGlow(), 0.5f);
    EXPECT_EQ(game->GetSign("2")->GetGlow(), 0.5f);
    EXPECT_EQ(game->GetSign("3")->GetGlow(), 0.0f);

    // A click on a correct place hides its sign at once.
    Click(PlaceCentre(1));
    EXPECT_TRUE(game->GetSign("1")->IsHiding());
    WaitForTurn(game->GetStone(0));
    Turn(game, 1);
    Turn(game, 1);
    Turn(game, 1);  // back to picture 2 after eight pictures
    EXPECT_EQ(game->GetBoard().GetStone(0).picture, 2);

    Turn(game, 3);
    Turn(game, 3);
    EXPECT_EQ(game->GetBoard().GetStone(2).picture, 6);
    EXPECT_FALSE(game->IsLocked());
    // Stone 4's right picture is odd: the board is solved at the middle of its turn and completes
    // while the stone finishes turning past it.
    Click(PlaceCentre(4));
    Frames(6);
    EXPECT_TRUE(game->IsLocked());
    EXPECT_TRUE(game->GetStone(3)->IsTurning());
    Frames(12);
    EXPECT_EQ(game->GetBoard().GetStone(3).picture, 4);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(game->GetValue("is_done"), "true");
    EXPECT_EQ(game->GetValue("ready"), "x");
    // Done: no more turns.
    Click(PlaceCentre(2));
    EXPECT_FALSE(stone2->IsTurning());
}

TEST_F(StoneGamePlayTest, ASwapNeedsAHoverGlowAndExchangesStonesAndAngles) {
    CStoneGameView* game = Start();
    ASSERT_NE(game, nullptr);
    CStone* stone1 = game->GetStone(0);
    CStone* stone2 = game->GetStone(1);
    // A click with no hover glow does nothing.
    Click(ButtonCentre(1));
    EXPECT_TRUE(game->GetEffects().empty());
    Move(ButtonCentre(1));
    Click(ButtonCentre(1));
    ASSERT_EQ(game->GetEffects().size(), 1u);
    // On the way out: shrunk and faded.
    Frames(2);
    const float scale = stone1->GetCurrent()->GetFloat("entity.scale");
    EXPECT_LT(scale, 0.9f);
    EXPECT_GT(scale, 0.5f);
    EXPECT_NEAR(stone1->GetCurrent()->GetFloat("entity.trans"), std::pow((scale - 0.5f) * 2.0f, 3.0f), 1e-4f);
    EXPECT_GT(stone1->GetCurrent()->GetVector("entity.pos").x, PlaceCentre(1).x);
    EXPECT_LT(stone2->GetCurrent()->GetVector("entity.pos").x, PlaceCentre(2).x);
    // No other move during the swap: a stone click is refused.
    Click(PlaceCentre(3));
    EXPECT_FALSE(game->GetStone(2)->IsTurning());
    Frames(8);
    EXPECT_TRUE(game->GetEffects().empty());
    EXPECT_EQ(Stones(game), "2134");
    EXPECT_EQ(stone1->GetCurrent()->GetVector("entity.pos").x, PlaceCentre(2).x);
    EXPECT_EQ(stone2->GetCurrent()->GetVector("entity.pos").x, PlaceCentre(1).x);
    EXPECT_FLOAT_EQ(stone1->GetPicture(5)->GetFloat("entity.angle"), CStoneBoard::AngleRadians("stone1", "2"));
    EXPECT_FLOAT_EQ(stone2->GetPicture(1)->GetFloat("entity.angle"), CStoneBoard::AngleRadians("stone2", "1"));
    EXPECT_FLOAT_EQ(stone1->GetCurrent()->GetFloat("entity.scale"), 1.0f);
    EXPECT_FLOAT_EQ(stone1->GetCurrent()->GetFloat("entity.trans"), 1.0f);
    // Stone 1 is right (picture 2) but on place 2: its sign stays dark.
    EXPECT_EQ(game->GetSign("1")->GetGlow(), 0.0f);
    EXPECT_FALSE(game->GetSign("2")->IsShowing());
    // A button naming a missing place swaps nothing.
    Swap(3);
    EXPECT_EQ(Stones(game), "2134");
    // Swapped back, every stone stands on its own place at angle 0.
    Swap(1);
    Frames(2);
    EXPECT_EQ(Stones(game), "1234");
    EXPECT_FLOAT_EQ(stone1->GetCurrent()->GetFloat("entity.angle"), 0.0f);
    EXPECT_EQ(stone1->GetCurrent()->GetVector("entity.pos").x, PlaceCentre(1).x);
    EXPECT_EQ(game->GetSign("1")->GetGlow(), 0.5f);
    EXPECT_FALSE(game->IsLocked());
}

TEST_F(StoneGamePlayTest, ASwapCutShortBySavingEndsWithTheStonesExchanged) {
    CStoneGameView* game = Start();
    ASSERT_NE(game, nullptr);
    Move(ButtonCentre(2));
    Click(ButtonCentre(2));
    Frames(2);
    TXmlNode saved("STONEGAMEVIEW");
    game->Save(saved);
    EXPECT_TRUE(game->GetEffects().empty());
    EXPECT_EQ(Stones(game), "1324");
    EXPECT_EQ(game->GetStone(1)->GetCurrent()->GetVector("entity.pos").x, PlaceCentre(3).x);
    EXPECT_FLOAT_EQ(game->GetStone(1)->GetCurrent()->GetFloat("entity.scale"), 1.0f);
    // The save holds the game's own pieces, not entities made of them.
    int stones = 0;
    int entities = 0;
    TXmlNode* child = nullptr;
    while (saved.NextChild(child)) {
        stones += child->IsName("STONE") ? 1 : 0;
        entities += child->IsName("ENTITY") ? 1 : 0;
    }
    EXPECT_EQ(stones, 4);
    EXPECT_EQ(entities, 0);
}

TEST_F(StoneGamePlayTest, ASavedGameIsRebuiltFromItsOwnPiecesWithTheStonesAtHome) {
    CStoneGameView* game = Start();
    ASSERT_NE(game, nullptr);
    Swap(1);
    Click(PlaceCentre(3));
    ASSERT_EQ(Stones(game), "2134");
    QuitGame(false);
    StartGame(1);
    game = Game<CStoneGameView>("stones");
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->IsMalformed());
    EXPECT_TRUE(game->IsInitialized());
    EXPECT_EQ(game->GetStones().size(), 4u);
    EXPECT_EQ(Stones(game), "1234");
    EXPECT_EQ(game->GetBoard().GetStone(2).picture, 2);
    EXPECT_TRUE(game->GetStone(3)->IsDrawn());
    Turn(game, 2);
    EXPECT_EQ(game->GetBoard().GetStone(1).picture, 4);
}

TEST_F(StoneGamePlayTest, AViewWithoutItsPartsIsReportedAndCanOnlyBeSkipped) {
    struct SCase {
        const char* part;    // the text taken out of the definition
        const char* instead;
        const char* reason;
    };
    const std::vector<SCase> cases = {
        {"<STONE id=\"stone4\" number=\"4\" correct=\"3\" draw=\"false\"/>", "", "the stone \"stone4\" is missing"},
        {"<SIGN id=\"sign3\"/>", "", "the sign \"sign3\" of place \"3\" is missing"},
        {"correct=\"4\"", "correct=\"\"", "stone \"stone2\" has no right picture from 1 to 8"},
        {"<SIGN id=\"sign1\"/>", "<SIGN id=\"sign1\" defModel=\"nothing\"/>", "the picture \"nothing\" is not in the layout"},
        {"number=\"2\"", "number=\"7\"", "the picture \"fruad_star_minigame_anim_kamen_7_1\" is not in the layout"},
    };
    for (const SCase& c : cases) {
        std::string text = testing_support::ReadFile(testing_support::TestDataPath("minigames/stones/quest.xml"));
        text.replace(text.find(c.part), std::string(c.part).size(), c.instead);
        const std::size_t logged = ErrorLog().size();
        CStoneGameView* game = Start(text);
        const std::string log = ErrorLog().substr(logged);
        ASSERT_NE(game, nullptr) << c.reason;
        EXPECT_TRUE(game->IsMalformed()) << c.reason;
        EXPECT_TRUE(game->IsLocked());
        EXPECT_NE(log.find(std::string("Mini-game view stones: ") + c.reason), std::string::npos) << log;
        // One line for the view, however many parts are wrong.
        EXPECT_EQ(log.find("Mini-game view stones", log.find("Mini-game view stones") + 1), std::string::npos) << log;
        // Nothing turns; the skip completes it with the board as it was.
        Click(PlaceCentre(1));
        EXPECT_FALSE(game->GetStone(0)->IsTurning());
        EXPECT_TRUE(game->SkipGame());
        game->Complete();
        Frames(10);
        EXPECT_TRUE(game->IsComplete());
        EXPECT_EQ(game->GetBoard().GetStone(0).picture, 2);
        QuitGame(true);
    }
}

}  // namespace
