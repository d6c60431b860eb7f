// The spider game: its rules as tables of clicks and poses, and the game played through the
// platform's input path (SDL, the message queue, the window procedure and the window manager).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/sprite_light.h"
#include "foundation/xml_node.h"
#include "minigames/spider_game.h"
#include "scene/visual.h"
#include "tests/minigames/memory_games_fixture.h"
#include "ui/cursor_manager.h"

namespace {

// The poses as a string, one letter per leg: 'f' first, 's' second.
std::string Poses(const CSpiderBoard& board) {
    std::string text;
    for (int leg = 0; leg < CSpiderBoard::kLegs; ++leg) text += board.IsFirstPose(leg) ? 'f' : 's';
    return text;
}

TEST(SpiderBoardRules, LegIdsAndTheirPlaces) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"leg_a", 0}, {"leg_d", 3}, {"leg_h", 7}, {"leg_i", -1}, {"leg_", -1},
        {"leg_aa", -1}, {"Leg_a", -1}, {"leg_A", -1}, {"", -1}, {"arm_a", -1},
    };
    for (const auto& [id, index] : cases) EXPECT_EQ(CSpiderBoard::LegIndex(id), index) << id;
    EXPECT_TRUE(CSpiderBoard::SwitchedBy(-1).empty());
    EXPECT_TRUE(CSpiderBoard::SwitchedBy(8).empty());
}

TEST(SpiderBoardRules, EachClickSwitchesItsRow) {
    struct SCase {
        std::string clicks;  // leg letters in order
        const char* poses;
        bool solved;
    };
    const std::vector<SCase> cases = {
        {"", "ffffffff", false},
        // One click each: the rows, which are not symmetric (leg_b switches leg_a, but leg_a
        // also switches leg_g; leg_h does not switch leg_e).
        {"a", "ssffffsf", false},
        {"b", "ssffffff", false},
        {"c", "ffsfsfff", false},
        {"d", "fffsssff", false},
        {"e", "ffffsffs", false},
        {"f", "fffsfsfs", false},
        {"g", "sfsfffsf", false},
        {"h", "ffsffsfs", false},
        // A leg switched twice is back in its first pose.
        {"aa", "ffffffff", false},
        {"ab", "ffffffsf", false},
        // The two ways to the end, in any order.
        {"acf", "ssssssss", true},
        {"fca", "ssssssss", true},
        {"acde", "ssssssss", true},
        {"edca", "ssssssss", true},
        // One move too many leaves the board again.
        {"acfb", "ffssssss", false},
    };
    for (const SCase& c : cases) {
        CSpiderBoard board;
        for (const char leg : c.clicks) EXPECT_TRUE(board.Click(leg - 'a'));
        EXPECT_EQ(Poses(board), c.poses) << c.clicks;
        EXPECT_EQ(board.IsSolved(), c.solved) << c.clicks;
    }
    CSpiderBoard board;
    EXPECT_FALSE(board.Click(8));
    EXPECT_FALSE(board.Click(-1));
    EXPECT_EQ(Poses(board), "ffffffff");
}

TEST(SpiderBoardRules, TheStartHasExactlyTwoSolutions) {
    // Clicks commute and a leg clicked twice undoes itself, so a solution is a set of legs.
    std::vector<std::string> solutions;
    for (int set = 0; set < 256; ++set) {
        CSpiderBoard board;
        std::string legs;
        for (int leg = 0; leg < CSpiderBoard::kLegs; ++leg)
            if ((set >> leg & 1) != 0) {
                board.Click(leg);
                legs += static_cast<char>('a' + leg);
            }
        if (board.IsSolved()) solutions.push_back(legs);
    }
    EXPECT_EQ(solutions, (std::vector<std::string>{"acde", "acf"}));
}

// ---- Play ------------------------------------------------------------------------------------

class SpiderGamePlayTest : public MemoryGamesPlayTest {
protected:
    CSpiderGameView* Start(unsigned seed, const std::string& quest = "") {
        WriteLocation("spider", "spider", quest);
        StartGame(seed);
        return Game<CSpiderGameView>("spider");
    }
    static std::string Quest() {
        return testing_support::ReadFile(testing_support::TestDataPath("minigames/spider/quest.xml"));
    }
    static TVec2 FirstPose(CSpiderGameView* game, char leg) { return game->GetLeg(leg - 'a')->GetCVisual()->GetPosition(); }
    static TVec2 SecondPose(CSpiderGameView* game, char leg) { return game->GetLeg(leg - 'a')->GetSecond()->GetPosition(); }
    // A click on the leg's first-pose picture, then frames until every cross-fade has ended.
    void ClickLeg(CSpiderGameView* game, char leg) {
        Click(FirstPose(game, leg));
        for (int i = 0; i < 10 && game->IsAnySwitching(); ++i) Frames(1);
    }
    void Move(const TVec2& point) {
        testing_support::PushMouseMotion(static_cast<int>(point.x), static_cast<int>(point.y));
        Frames(1);
    }
    static std::string Poses(CSpiderGameView* game) {
        std::string text;
        for (int leg = 0; leg < CSpiderBoard::kLegs; ++leg) text += game->GetLeg(leg)->IsFirstPose() ? 'f' : 's';
        return text;
    }
};

TEST_F(SpiderGamePlayTest, PlayedToItsSolutionThroughTheInputPath) {
    CSpiderGameView* game = Start(4);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsMalformed()) << ErrorLog();
    ASSERT_TRUE(game->IsInitialized());
    EXPECT_EQ(game->GetKind(), "SPIDERGAMEVIEW");
    // Every leg starts in its first pose; the second picture is transparent; defModel names the
    // first picture of leg_b.
    EXPECT_EQ(Poses(game), "ffffffff");
    EXPECT_EQ(game->GetLeg(0)->GetSecond()->GetFloat("entity.trans"), 0.0f);
    EXPECT_EQ(FirstPose(game, 'b').x, 216.0f);
    EXPECT_EQ(SecondPose(game, 'b').y, 516.0f);

    Click(FirstPose(game, 'a'));
    EXPECT_EQ(Poses(game), "ssffffsf");
    EXPECT_TRUE(game->GetLeg(0)->IsSwitching());
    EXPECT_TRUE(game->GetLeg(6)->IsSwitching());
    EXPECT_FALSE(game->GetLeg(2)->IsSwitching());
    // Halfway the two pictures are both partly shown.
    const float halfway = game->GetLeg(0)->GetCVisual()->GetFloat("entity.trans");
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 1.0f);
    EXPECT_FLOAT_EQ(game->GetLeg(0)->GetSecond()->GetFloat("entity.trans"), 1.0f - halfway);
    // A second click while the cross-fade runs is dropped.
    Click(FirstPose(game, 'c'));
    EXPECT_EQ(Poses(game), "ssffffsf");
    for (int i = 0; i < 10 && game->IsAnySwitching(); ++i) Frames(1);
    EXPECT_FALSE(game->IsAnySwitching());
    EXPECT_EQ(game->GetLeg(0)->GetCVisual()->GetFloat("entity.trans"), 0.0f);
    EXPECT_EQ(game->GetLeg(0)->GetSecond()->GetFloat("entity.trans"), 1.0f);

    ClickLeg(game, 'c');
    EXPECT_FALSE(game->IsLocked());
    ClickLeg(game, 'f');
    EXPECT_EQ(Poses(game), "ssssssss");
    EXPECT_TRUE(game->IsLocked());
    // The win effect runs, then the game is done and the script hears OnReady once.
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(game->GetValue("is_done"), "true");
    EXPECT_EQ(game->GetValue("ready"), "x");
    // A locked game takes no more clicks.
    ClickLeg(game, 'b');
    EXPECT_EQ(Poses(game), "ssssssss");
}

TEST_F(SpiderGamePlayTest, AWrongMoveAndTheFirstPoseOutlineInBothPoses) {
    CSpiderGameView* game = Start(9);
    ASSERT_NE(game, nullptr);
    ClickLeg(game, 'b');
    EXPECT_EQ(Poses(game), "ssffffff");
    // In its second pose the leg still answers only on its first pose's outline.
    Click(SecondPose(game, 'a'));
    EXPECT_FALSE(game->IsAnySwitching());
    EXPECT_EQ(Poses(game), "ssffffff");
    ClickLeg(game, 'a');
    EXPECT_EQ(Poses(game), "ffffffsf");
    EXPECT_FALSE(game->IsLocked());
    // The hover light follows the shown pose's picture: leg_g shows its second pose.
    CSpiderLeg* g = game->GetLeg(6);
    Move(SecondPose(game, 'g'));
    EXPECT_EQ(g->GetCurrentLight(), &g->GetLight(false));
    EXPECT_GT(g->GetLight(false).GetLevel(), 0.0f);
    Move(FirstPose(game, 'g'));
    Frames(2);
    EXPECT_EQ(g->GetLight(false).GetLevel(), 0.0f);
    // During a cross-fade the move goes no further: the "apply" cursor stays, which the plain
    // view's hover would turn into "default".
    Click(FirstPose(game, 'c'));
    ASSERT_TRUE(game->IsAnySwitching());
    SetCursorByName("apply");
    Move(FirstPose(game, 'e'));
    EXPECT_EQ(GetCursorName(), "apply");
    Frames(5);
    Move(FirstPose(game, 'e'));
    EXPECT_NE(GetCursorName(), "apply");
    EXPECT_EQ(Poses(game), "ffsfsfsf");
    EXPECT_FALSE(game->IsComplete());
}

TEST_F(SpiderGamePlayTest, BeforeInitClicksAreRefusedAndSkipLeavesTheLegs) {
    std::string text = Quest();
    text.replace(text.find("InitMiniGame(myId)"), std::string("InitMiniGame(myId)").size(), "");
    CSpiderGameView* game = Start(2, text);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsInitialized());
    Click(FirstPose(game, 'a'));
    EXPECT_FALSE(game->IsAnySwitching());
    quest_->InitMiniGame("spider");
    ClickLeg(game, 'd');
    EXPECT_EQ(Poses(game), "fffsssff");
    // The framework's skip locks and completes without touching the legs.
    EXPECT_TRUE(game->SkipGame());
    game->Complete();
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(Poses(game), "fffsssff");
}

TEST_F(SpiderGamePlayTest, ASavedViewIsRebuiltFromItsOwnLegs) {
    CSpiderGameView* game = Start(3);
    ASSERT_NE(game, nullptr);
    ClickLeg(game, 'a');
    auto saved = std::make_unique<TXmlNode>(game->GetKind());
    game->Save(*saved);
    saved->Finalize();
    // The legs are written once, as their definition: no state of the legs is kept.
    int legs = 0;
    TXmlNode* child = nullptr;
    while (saved->NextChild(child)) {
        if (child->IsName("LEG")) ++legs;
        else EXPECT_NE(child->GetAttribute("id").rfind("leg_", 0), 0u) << child->GetName();
    }
    EXPECT_EQ(legs, 8);
    CSpiderGameView rebuilt(*saved, quest_, nullptr);
    EXPECT_FALSE(rebuilt.IsMalformed()) << ErrorLog();
    EXPECT_TRUE(rebuilt.IsInitialized());
    EXPECT_EQ(Poses(&rebuilt), "ffffffff");
}

// A definition that lacks a named part: the view reports it once, takes no clicks, and can
// still be skipped.
struct SMalformed {
    const char* what;
    const char* find;
    const char* replace;
    const char* logged;
};

class SpiderMalformedTest : public SpiderGamePlayTest, public testing::WithParamInterface<SMalformed> {};

TEST_P(SpiderMalformedTest, IsReportedAndCanOnlyBeSkipped) {
    const SMalformed& c = GetParam();
    std::string text = Quest();
    text.replace(text.find(c.find), std::string(c.find).size(), c.replace);
    CSpiderGameView* game = Start(5, text);
    ASSERT_NE(game, nullptr);
    const std::string log = ErrorLog();
    EXPECT_TRUE(game->IsMalformed());
    EXPECT_TRUE(game->IsLocked());
    EXPECT_NE(log.find(std::string("Mini-game view spider: ") + c.logged), std::string::npos) << log;
    EXPECT_EQ(log.find("Mini-game view spider", log.find("Mini-game view spider") + 1), std::string::npos) << log;
    if (CSpiderLeg* a = game->GetLeg(0)) {
        Click(FirstPose(game, 'a'));
        EXPECT_FALSE(game->IsAnySwitching());
        EXPECT_TRUE(a->IsFirstPose());
    }
    EXPECT_TRUE(game->SkipGame());
    game->Complete();
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SpiderMalformedTest,
    testing::Values(SMalformed{"missing leg", "<LEG id=\"leg_h\" close=\"leg_h_close\"/>", "", "it has no LEG \"leg_h\""},
                    SMalformed{"unknown id", "<LEG id=\"leg_h\"", "<LEG id=\"leg_z\"", "the LEG \"leg_z\" is none of leg_a to leg_h"},
                    SMalformed{"twice", "<LEG id=\"leg_h\"", "<LEG id=\"leg_g\"", "the LEG \"leg_g\" is given twice"},
                    SMalformed{"no second pose", " close=\"leg_c_close\"", "",
                               "the second pose of \"leg_c\" \"\" is not in the layout"},
                    SMalformed{"no picture", "defModel=\"leg_b_open\"", "defModel=\"nothing\"",
                               "the first pose of \"leg_b\" \"nothing\" is not in the layout"}),
    [](const testing::TestParamInfo<SMalformed>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

}  // namespace
