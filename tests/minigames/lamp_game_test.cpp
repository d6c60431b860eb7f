// The lamp-chain game: its rules as a table of presses and entries, and the game played by drags
// through the platform's input path over both stages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/sprite_light.h"
#include "minigames/lamp_game.h"
#include "scene/visual.h"
#include "tests/minigames/memory_games_fixture.h"

namespace {

using EEnter = CLampBoard::EEnter;

// The board of tests/data/minigames/lamps/: stage 1 a hook of five lamps 30 apart (0 start, 4
// end), stage 2 a row of three (5 start, 7 end); every lamp 26 wide.
CLampBoard FixtureBoard() {
    CLampBoard board;
    struct SAt {
        float x, y;
        const char* stage;
        bool start, end;
    };
    for (const SAt& at : {SAt{200, 300, "1", true, false}, SAt{230, 300, "1", false, false}, SAt{260, 300, "1", false, false},
                          SAt{260, 330, "1", false, false}, SAt{230, 330, "1", false, true}, SAt{600, 300, "2", true, false},
                          SAt{630, 300, "2", false, false}, SAt{660, 300, "2", false, true}}) {
        CLampBoard::SLamp lamp;
        lamp.pos = TVec2(at.x, at.y);
        lamp.width = 26.0f;
        lamp.stage = at.stage;
        lamp.start = at.start;
        lamp.end = at.end;
        board.AddLamp(lamp);
    }
    return board;
}

std::string LitLamps(const CLampBoard& board) {
    std::string text;
    for (int lamp = 0; lamp < board.GetLampCount(); ++lamp) text += board.GetLamp(lamp).on ? '1' : '0';
    return text;
}

TEST(LampBoardRules, ChainsGrowThroughNeighboursAndEndOnlyOnTheEndLampWithAllLit) {
    enum EOp { Press, Enter, PutOut, Stage2 };
    struct SStep {
        EOp op;
        int lamp;
        int result;  // Press: 1 started, 0 not; Enter: the EEnter value
        int current;
        const char* lit;
    };
    const int I = static_cast<int>(EEnter::Ignored), F = static_cast<int>(EEnter::TooFar), L = static_cast<int>(EEnter::Lit),
              D = static_cast<int>(EEnter::Finished), X = static_cast<int>(EEnter::Failed);
    const std::vector<SStep> steps = {
        {Enter, 1, I, -1, "00000000"},  // no chain
        {Press, 1, 0, -1, "00000000"},  // not a start lamp
        {Press, 5, 0, -1, "00000000"},  // a start lamp of the other stage
        {Press, 0, 1, 0, "10000000"},
        {Enter, 0, I, 0, "10000000"},   // the chain's own end
        {Enter, 2, F, 0, "10000000"},   // 60 away
        {Enter, 4, F, 0, "10000000"},   // 42 away, diagonally
        {Enter, 6, I, 0, "10000000"},   // the other stage
        {Enter, 1, L, 1, "11000000"},   // 30 away: width 26 + 4
        {Enter, 0, I, 1, "11000000"},   // already lit: the end stays
        {Enter, 4, X, 4, "11001000"},   // the end lamp with lamps still dark
        {PutOut, 0, 0, -1, "00000000"},
        {Press, 0, 1, 0, "10000000"},   {Enter, 1, L, 1, "11000000"}, {Enter, 2, L, 2, "11100000"},
        {Enter, 3, L, 3, "11110000"},   {Enter, 4, D, 4, "11111000"},
        {Stage2, 0, 0, 4, "11111000"},
        {Press, 5, 1, 5, "11111100"},   {Enter, 7, F, 5, "11111100"}, {Enter, 6, L, 6, "11111110"},
        {Enter, 7, D, 7, "11111111"},
        // Putting stage 2 out leaves stage 1 as it is.
        {PutOut, 0, 0, -1, "11111000"},
    };
    CLampBoard board = FixtureBoard();
    EXPECT_EQ(board.GetStage(), "1");
    int n = 0;
    for (const SStep& step : steps) {
        ++n;
        switch (step.op) {
        case Press: EXPECT_EQ(board.Press(step.lamp) ? 1 : 0, step.result) << "step " << n; break;
        case Enter: EXPECT_EQ(static_cast<int>(board.Enter(step.lamp)), step.result) << "step " << n; break;
        case PutOut: board.PutOut(); break;
        case Stage2: board.SetStage("2"); break;
        }
        EXPECT_EQ(board.GetCurrent(), step.current) << "step " << n;
        EXPECT_EQ(LitLamps(board), step.lit) << "step " << n;
    }
}

TEST(LampBoardRules, NeighboursAreAtMostTheEnteredLampsWidthPlusFourApart) {
    for (const auto& [distance, width, neighbour] :
         std::vector<std::tuple<float, float, bool>>{{30.0f, 26.0f, true}, {30.5f, 26.0f, false}, {30.5f, 27.0f, true}, {0.0f, 0.0f, true}}) {
        CLampBoard board;
        CLampBoard::SLamp start;
        start.stage = "1";
        start.start = true;
        start.width = 100.0f;  // the pressed lamp's own width does not count
        board.AddLamp(start);
        CLampBoard::SLamp next;
        next.stage = "1";
        next.pos = TVec2(distance * 0.6f, distance * 0.8f);
        next.width = width;
        board.AddLamp(next);
        ASSERT_TRUE(board.Press(0));
        EXPECT_EQ(board.Enter(1), neighbour ? EEnter::Lit : EEnter::TooFar) << distance << " " << width;
    }
}

TEST(LampBoardRules, TheSkipLightsTheDarkLampsOfTheStageAndStagesNeedAStartAndAnEnd) {
    CLampBoard board = FixtureBoard();
    ASSERT_TRUE(board.Press(0));
    ASSERT_EQ(board.Enter(1), EEnter::Lit);
    EXPECT_FALSE(board.AllOn());
    EXPECT_EQ(board.LightAll(), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(board.AllOn());
    EXPECT_EQ(LitLamps(board), "11111000");
    EXPECT_TRUE(board.HasStartAndEnd("1"));
    EXPECT_TRUE(board.HasStartAndEnd("2"));
    EXPECT_FALSE(board.HasStartAndEnd("3"));
    CLampBoard noEnd;
    CLampBoard::SLamp lamp;
    lamp.stage = "1";
    lamp.start = true;
    noEnd.AddLamp(lamp);
    EXPECT_FALSE(noEnd.HasStartAndEnd("1"));
}

// ---- The game through the platform's input path ----------------------------------------------

class LampGamePlayTest : public MemoryGamesPlayTest {
protected:
    CLampGameView* Start(const std::string& text = "") {
        WriteLocation("lamps", "basement", text);
        StartGame(1);
        return Game<CLampGameView>("basement");
    }
    void Button(bool down, const TPoint& at) {
        testing_support::PushMouseButton(at.x, at.y, down);
        Frames(1);
    }
    void Motion(const TPoint& at, bool held) {
        testing_support::PushMouseMotion(at.x, at.y, held);
        Frames(1);
    }
    TPoint At(const std::string& lamp) const {
        auto* piece = DynamicCast<CLamp>(quest_->FindView("basement")->FindEntity(lamp));
        const TVec2 p = piece != nullptr ? piece->GetCVisual()->GetPosition() : TVec2(-100, -100);
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }
    // A press on the first lamp and a drag, button held, through the others; the button stays
    // down.
    void Chain(const std::vector<std::string>& lamps) {
        Motion(At(lamps.front()), false);
        Button(true, At(lamps.front()));
        for (std::size_t i = 1; i < lamps.size(); ++i) Motion(At(lamps[i]), true);
    }
    void Release(const std::string& lamp) { Button(false, At(lamp)); }
    static std::string Lit(CLampGameView* game) {
        std::string text;
        for (const CLamp* lamp : game->GetLamps()) text += lamp->IsOn() ? '1' : '0';
        return text;
    }
    static std::string Drawn(CLampGameView* game, const char* entity) {
        CBaseEntity* found = game->FindEntity(entity);
        return found != nullptr ? found->GetValue("draw") : "<missing>";
    }
    // "draw" of the lamps, as "11111000".
    static std::string Shown(CLampGameView* game) {
        std::string text;
        for (const CLamp* lamp : game->GetLamps()) text += lamp->GetValue("draw") == "true" ? '1' : '0';
        return text;
    }
    // The wires in the order left1, left2, blue1, blue2, right2, right2_2, light, tube.
    static std::string Wires(CLampGameView* game) {
        std::string text;
        for (const char* wire : {CLampGameView::kLeftWire1, CLampGameView::kLeftWire2, CLampGameView::kBlueWire1,
                                 CLampGameView::kBlueWire2, CLampGameView::kRightWire2, CLampGameView::kRightWire2b,
                                 CLampGameView::kGreenLight, CLampGameView::kLightTube})
            text += Drawn(game, wire) == "false" ? '0' : '1';
        return text;
    }
    // Frames until stage 2 can be played and the view switcher has given the screen back (at
    // most 6 s), never completing meanwhile.
    void WaitForStage2(CLampGameView* game) {
        for (int i = 0; i < 60 && !(game->GetStage() == "2" && game->CanPlay() && GetTopOpenWindow() == quest_); ++i) {
            Frames(1);
            ASSERT_FALSE(game->IsComplete()) << "frame " << i;
        }
        ASSERT_TRUE(game->CanPlay());
    }
};

TEST_F(LampGamePlayTest, BothStagesArePlayedToTheWinByDrags) {
    CLampGameView* game = Start();
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsMalformed()) << ErrorLog();
    EXPECT_EQ(game->GetKind(), "LAMPGAMEVIEW");
    // Playable without InitMiniGame, stage 1 laid out.
    EXPECT_TRUE(game->IsInitialized());
    EXPECT_TRUE(game->CanPlay());
    EXPECT_EQ(game->GetStage(), "1");
    EXPECT_EQ(Shown(game), "11111000");
    EXPECT_EQ(Wires(game), "10100000");

    Chain({"lamp1a", "lamp1b", "lamp1c", "lamp1d"});
    EXPECT_EQ(Lit(game), "11110000");
    EXPECT_EQ(game->GetCurrent(), game->GetLamps()[3]);
    // The chain's end carries the light; the lamp before it lets go of it.
    EXPECT_TRUE(game->GetLamps()[3]->GetLight().IsActive());
    EXPECT_GT(game->GetLamps()[3]->GetLight().GetLevel(), 0.0f);
    EXPECT_FALSE(game->GetLamps()[2]->GetLight().IsActive());
    EXPECT_EQ(game->GetLamps()[0]->GetOpacity(), 1.0f);
    Motion(At("lamp1e"), true);
    // The first stage is finished: locked, its wire and the lights shown and started.
    EXPECT_TRUE(game->IsLocked());
    EXPECT_EQ(game->GetLamps()[4]->GetOpacity(), 1.0f);
    EXPECT_EQ(Wires(game), "10100111");
    EXPECT_EQ(game->FindEntity(CLampGameView::kRightWire2b)->GetValue("animation"), "done");
    EXPECT_EQ(game->FindEntity(CLampGameView::kLightTube)->GetValue("animation"), "done");
    Release("lamp1e");
    // Presses between the stages do nothing; a second later the view opens again as stage 2.
    Button(true, At("lamp1a"));
    Button(false, At("lamp1a"));
    EXPECT_EQ(Lit(game), "11111000");
    for (int i = 0; i < 20 && game->GetStage() == "1"; ++i) Frames(1);
    ASSERT_EQ(game->GetStage(), "2");
    // The view has been asked to open again: updates before it opens do not count the finished
    // first stage as the second.
    game->Update(1.5f);
    game->Update(1.5f);
    EXPECT_FALSE(game->IsComplete());
    EXPECT_EQ(game->GetStageTimer(), 0.0f);
    WaitForStage2(game);
    EXPECT_EQ(game->GetStage(), "2");
    EXPECT_EQ(Shown(game), "00000111");
    EXPECT_EQ(Wires(game), "01010000");
    EXPECT_FALSE(game->IsLocked());
    EXPECT_EQ(game->GetStageTimer(), 0.0f);

    Chain({"lamp2a", "lamp2b", "lamp2c"});
    EXPECT_TRUE(game->IsLocked());
    EXPECT_EQ(Wires(game), "01010011");
    EXPECT_EQ(game->FindEntity(CLampGameView::kRightWire2)->GetValue("animation"), "done");
    Release("lamp2c");
    Frames(20);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(game->GetValue("ready"), "x");
    EXPECT_EQ(game->GetStageTimer(), -1.0f);

    // A finished board is not played again, also once the view has opened afresh.
    game->OnOpen();
    EXPECT_FALSE(game->CanPlay());
    Release("lamp2c");
    Chain({"lamp2a", "lamp2b"});
    EXPECT_EQ(game->GetCurrent(), nullptr);
}

TEST_F(LampGamePlayTest, LettingGoOrReachingTheEndTooSoonPutsTheStageOut) {
    CLampGameView* game = Start();
    ASSERT_NE(game, nullptr);
    // Not a start lamp: no chain.
    Chain({"lamp1b", "lamp1c"});
    EXPECT_EQ(Lit(game), "00000000");
    Release("lamp1c");
    // A far lamp does not join the chain; a lit one leaves its end where it was.
    Chain({"lamp1a", "lamp1c"});
    EXPECT_EQ(Lit(game), "10000000");
    Motion(At("lamp1b"), true);
    Motion(At("lamp1a"), true);
    EXPECT_EQ(Lit(game), "11000000");
    EXPECT_EQ(game->GetCurrent(), game->GetLamps()[1]);
    // Letting go puts the stage out.
    Release("lamp1a");
    EXPECT_EQ(Lit(game), "00000000");
    EXPECT_EQ(game->GetCurrent(), nullptr);
    Frames(3);
    EXPECT_EQ(game->GetLamps()[0]->GetOpacity(), 0.0f);
    // The end lamp entered with lamps still dark puts the stage out too.
    Chain({"lamp1a", "lamp1b", "lamp1e"});
    EXPECT_EQ(Lit(game), "00000000");
    EXPECT_FALSE(game->IsLocked());
    Release("lamp1e");
    // And the stage is still there to be played.
    Chain({"lamp1a", "lamp1b", "lamp1c", "lamp1d", "lamp1e"});
    EXPECT_TRUE(game->IsLocked());
}

TEST_F(LampGamePlayTest, TheStageSurvivesLeavingTheView) {
    CLampGameView* game = Start();
    ASSERT_NE(game, nullptr);
    Chain({"lamp1a", "lamp1b", "lamp1c", "lamp1d", "lamp1e"});
    Release("lamp1e");
    WaitForStage2(game);
    quest_->OpenView("hall", "");
    for (int i = 0; i < 60 && (quest_->FindView("basement") != nullptr || GetTopOpenWindow() != quest_); ++i) Frames(1);
    ASSERT_NE(quest_->FindView("hall"), nullptr);
    // The game's view was unloaded; it is built again from its saved definition.
    ASSERT_EQ(quest_->FindView("basement"), nullptr);
    quest_->OpenView("basement", "");
    for (int i = 0; i < 60 && (quest_->FindView("basement") == nullptr || GetTopOpenWindow() != quest_); ++i) Frames(1);
    game = Game<CLampGameView>("basement");
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->IsMalformed()) << ErrorLog();
    EXPECT_EQ(game->GetStage(), "2");
    EXPECT_EQ(game->GetLamps().size(), 8u);
    EXPECT_EQ(Shown(game), "00000111");
    EXPECT_EQ(Wires(game), "01010000");
    Frames(2);
    Chain({"lamp2a", "lamp2b", "lamp2c"});
    EXPECT_TRUE(game->IsLocked());
}

TEST_F(LampGamePlayTest, TheSkipFinishesBothStagesAndWinsASecondLater) {
    CLampGameView* game = Start();
    ASSERT_NE(game, nullptr);
    Chain({"lamp1a", "lamp1b"});
    Release("lamp1b");
    // The skip completes the game itself, so the quest does not.
    EXPECT_FALSE(game->SkipGame());
    EXPECT_TRUE(game->IsLocked());
    EXPECT_EQ(Lit(game), "11111000");
    EXPECT_EQ(game->GetStage(), "2");
    EXPECT_EQ(Wires(game), "10100011");
    EXPECT_FALSE(game->IsComplete());
    Frames(20);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(game->GetValue("ready"), "x");
}

struct SMalformedCase {
    const char* what;
    const char* from;
    const char* to;
    const char* log;
};

class LampMalformedTest : public LampGamePlayTest, public testing::WithParamInterface<SMalformedCase> {};

TEST_P(LampMalformedTest, TheBoardIsReportedClosedToPlayAndCanOnlyBeSkipped) {
    const SMalformedCase& c = GetParam();
    std::string text = testing_support::ReadFile(testing_support::TestDataPath("minigames/lamps/quest.xml"));
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    CLampGameView* game = Start(text);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsMalformed());
    EXPECT_NE(ErrorLog().find(std::string("Mini-game view basement: ") + c.log), std::string::npos) << ErrorLog();
    EXPECT_FALSE(game->CanPlay());
    Chain({"lamp1a", "lamp1b"});
    EXPECT_EQ(Lit(game), "00000000");
    Release("lamp1b");
    // Locked, but with no stage finished: nothing counts towards a win.
    Frames(15);
    EXPECT_FALSE(game->IsComplete());
    EXPECT_TRUE(game->SkipGame());
    game->Complete();
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
}

INSTANTIATE_TEST_SUITE_P(
    Parts, LampMalformedTest,
    testing::Values(SMalformedCase{"a missing wire", "<SIMPLE id=\"21_basement_green_light_right\" defModel=\"wire\"/>", "",
                                   "the wire \"21_basement_green_light_right\" is missing"},
                    SMalformedCase{"a missing lit picture", "on=\"lamp1b_on\"", "on=\"nothing\"",
                                   "the picture \"nothing\" is not in the layout"},
                    SMalformedCase{"a lamp without a lit picture", "on=\"lamp1c_on\"", "",
                                   "the picture \"\" is not in the layout"},
                    SMalformedCase{"an unknown stage", "game=\"1\">", "game=\"3\">", "its stage \"3\" is neither 1 nor 2"},
                    SMalformedCase{"a stage without an end lamp", "game=\"2\" end=\"true\"", "game=\"2\"",
                                   "stage 2 has no start lamp or no end lamp"}));

}  // namespace
