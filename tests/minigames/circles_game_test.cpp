// The rotating-circles game: its rules by tables (turns and their wrap, the drag's angles, the
// channel parts a circle switches, the scramble), and the game played by drags through the
// platform's input path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation/anim_function.h"
#include "minigames/circles_game.h"
#include "tests/minigames/memory_games_fixture.h"

namespace {

using EPart = CKnifeBoard::EPart;
constexpr float kPi = 3.14159265f;

TEST(KnifeBoardRules, TurnsWrapIntoOneRevolutionAndUprightIsWithinThreeDegrees) {
    struct Case {
        float angle;
        float delta;
        float turned;
        bool upright;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 1.5f, false},
        {6.0f, 0.5f, 6.5f - CKnifeBoard::kTwoPi, false},
        {0.2f, -0.5f, CKnifeBoard::kTwoPi - 0.3f, false},
        // A sweep that jumped by a whole turn across an axis comes back to the small step.
        {1.0f, 0.1f - CKnifeBoard::kTwoPi, 1.1f, false},
        {0.05f, -0.02f, 0.03f, true},
        {0.0f, 0.0523f, 0.0523f, true},
        {0.0f, 0.0524f, 0.0524f, false},
        {0.01f, -0.03f, CKnifeBoard::kTwoPi - 0.02f, true},
        {3.0f, 3.25f, 6.25f, true},
        {3.0f, 3.2f, 6.2f, false},
    };
    for (const Case& c : cases) {
        const float turned = CKnifeBoard::Turn(c.angle, c.delta);
        EXPECT_NEAR(turned, c.turned, 1e-5f) << c.angle << " + " << c.delta;
        EXPECT_GE(turned, 0.0f);
        EXPECT_LE(turned, CKnifeBoard::kTwoPi);
        EXPECT_EQ(CKnifeBoard::IsUpright(turned), c.upright) << c.angle << " + " << c.delta;
    }
}

TEST(KnifeBoardRules, TheDragMeasuresAnglesAboutTheCentre) {
    struct Case {
        TVec2 d;
        float angle;
    };
    const Case cases[] = {
        {TVec2(10, 0), 0.0f},          {TVec2(10, 10), kPi / 4},     {TVec2(0, 10), kPi / 2},
        {TVec2(0, 0), kPi / 2},        {TVec2(0, -10), 4.712389f},   {TVec2(-10, 0), -kPi},
        {TVec2(-10, 10), -kPi * 5 / 4}, {TVec2(-10, -10), -kPi * 3 / 4}, {TVec2(10, -10), -kPi / 4},
    };
    for (const Case& c : cases) EXPECT_NEAR(CKnifeBoard::PointAngle(c.d), c.angle, 1e-5f) << c.d.x << "," << c.d.y;
    // A small step across the vertical below or above the centre turns the circle by the small
    // step once wrapped, never by a jump.
    const TVec2 centre(640, 384);
    struct Step {
        TVec2 from;
        TVec2 to;
    };
    for (const Step& s : {Step{TVec2(641, 484), TVec2(639, 484)}, Step{TVec2(639, 484), TVec2(641, 484)},
                          Step{TVec2(641, 284), TVec2(639, 284)}, Step{TVec2(639, 284), TVec2(641, 284)},
                          Step{TVec2(740, 383), TVec2(740, 385)}, Step{TVec2(540, 385), TVec2(540, 383)}}) {
        const float expected = std::atan2(s.to.y - centre.y, s.to.x - centre.x) - std::atan2(s.from.y - centre.y, s.from.x - centre.x);
        const float small = std::remainder(expected, CKnifeBoard::kTwoPi);
        const float turned = CKnifeBoard::Turn(3.0f, CKnifeBoard::Sweep(centre, s.from, s.to));
        EXPECT_NEAR(turned, 3.0f + small, 1e-4f) << s.from.x << "," << s.from.y << " -> " << s.to.x << "," << s.to.y;
    }
}

TEST(KnifeBoardRules, ACircleLightsItsPartBehindLitPartsAndDarkensItAndTheLaterOnes) {
    struct Case {
        std::array<bool, 4> lit;
        int order;
        bool on;
        std::array<EPart, 4> step;
    };
    const EPart K = EPart::Keep, L = EPart::Light, D = EPart::Darken;
    const Case cases[] = {
        {{false, false, false, false}, 1, true, {L, K, K, K}},
        {{true, false, false, false}, 2, true, {K, L, K, K}},
        // A part lights only behind lit predecessors.
        {{false, false, false, false}, 2, true, {K, K, K, K}},
        {{true, false, true, false}, 4, true, {K, K, K, K}},
        {{true, true, true, false}, 4, true, {K, K, K, L}},
        // Relighting a lit part starts its fade again.
        {{true, true, false, false}, 2, true, {K, L, K, K}},
        // Off: its own part and every later lit part go dark.
        {{true, true, true, true}, 2, false, {K, D, D, D}},
        {{true, true, false, true}, 1, false, {D, D, K, D}},
        {{true, true, true, true}, 4, false, {K, K, K, D}},
        // Behind a dark part nothing changes, off as well.
        {{false, true, true, true}, 2, false, {K, K, K, K}},
        // Its own part darkens even when already dark.
        {{true, false, false, false}, 2, false, {K, D, K, K}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKnifeBoard::ChannelStep(c.lit, c.order, c.on), c.step)
            << "order " << c.order << (c.on ? " on" : " off") << " over " << ::testing::PrintToString(c.lit);
}

TEST(KnifeBoardRules, TheScrambleTurnsTenTimesFromTheWindowsGeneratorUntilTheCircleIsOffUpright) {
    int rescrambled = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::srand(seed);
        float once = 0.0f;
        for (int i = 0; i < CKnifeBoard::kScrambleTurns; ++i) once = CKnifeBoard::Turn(once, RandomFloat(-kPi, kPi));
        std::srand(seed);
        const float scrambled = CKnifeBoard::Scramble(0.0f);
        EXPECT_FALSE(CKnifeBoard::IsUpright(scrambled)) << seed;
        if (!CKnifeBoard::IsUpright(once)) {
            EXPECT_EQ(scrambled, once) << seed;
        } else {
            ++rescrambled;
            EXPECT_NE(scrambled, once) << seed;
        }
    }
    // About one first round in sixty lands within 3 degrees of upright.
    EXPECT_GT(rescrambled, 10);
}

// ---- The game through the platform's input path ----------------------------------------------

class CirclesGamePlayTest : public MemoryGamesPlayTest {
protected:
    static constexpr int kCx = 640;
    static constexpr int kCy = 384;

    CKnifeGameView* Start(unsigned seed, const std::string& text = "") {
        WriteLocation("circles", "throne", text);
        // The pictures cut from one opaque sheet of 400 by 400.
        testing_support::WriteFile(dir_.Path() / "assets/images/scenes/throne/wheel.png",
                                   TextureTest::EncodePng(Solid(400, 400), 400, 400));
        ClearNativePathCache();
        StartGame(seed);
        return Game<CKnifeGameView>("throne");
    }
    static void Button(bool down, int x, int y) { testing_support::PushMouseButton(x, y, down); }
    static void Motion(int x, int y, bool held) { testing_support::PushMouseMotion(x, y, held); }
    // The distance from the centre at which a press reaches the circle and none on top of it
    // (the square pictures of half-widths 200, 130, 80 and 40, turned any way).
    static int GrabRadius(int circle) {
        const int radii[] = {192, 122, 70, 30};
        return radii[circle];
    }
    static TPoint At(int circle, float angle) {
        const float r = static_cast<float>(GrabRadius(circle));
        return {kCx + static_cast<int>(std::lround(r * std::cos(angle))), kCy + static_cast<int>(std::lround(r * std::sin(angle)))};
    }
    // A press on the circle to the right of the centre, moves about the centre through the
    // sweep in steps of at most 0.1 radians (a frame each), and, when release, letting go.
    void Drag(int circle, float sweep, bool release = true) {
        const TPoint start = At(circle, 0.0f);
        Motion(start.x, start.y, false);
        Button(true, start.x, start.y);
        Frames(1);
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 0.1f)));
        TPoint at = start;
        for (int k = 1; k <= steps; ++k) {
            at = At(circle, sweep * static_cast<float>(k) / static_cast<float>(steps));
            Motion(at.x, at.y, true);
            Frames(1);
        }
        if (!release) return;
        Button(false, at.x, at.y);
        Frames(1);
    }
    // The sweep that brings the circle's angle back to 0 the short way.
    static float ToUpright(const CKnifeCircle* circle) {
        const float angle = circle->GetAngle();
        return angle > kPi ? CKnifeBoard::kTwoPi - angle : -angle;
    }
    // Which parts of the channel are lit, as "1100".
    static std::string Lit(const CChannel* channel) {
        std::string text;
        for (int i = 1; i <= 4; ++i) text += channel->GetPart(i)->IsOn() ? '1' : '0';
        return text;
    }
    std::string Lit(CKnifeGameView* game) const { return Lit(game->GetChannels()[0]) + "/" + Lit(game->GetChannels()[1]); }
};

TEST_F(CirclesGamePlayTest, ASeededBoardIsDraggedToItsSolution) {
    CKnifeGameView* game = Start(1);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsMalformed()) << ErrorLog();
    EXPECT_EQ(game->GetKind(), "KNIFEGAMEVIEW");
    ASSERT_TRUE(game->IsInitialized());
    ASSERT_EQ(game->GetCircles().size(), 4u);
    ASSERT_EQ(game->GetChannels().size(), 2u);
    EXPECT_EQ(game->GetCentre().x, 640.0f);
    EXPECT_EQ(game->GetCentre().y, 384.0f);
    for (const CKnifeCircle* circle : game->GetCircles()) EXPECT_FALSE(circle->IsAligned()) << circle->GetName();
    EXPECT_EQ(Lit(game), "0000/0000");
    EXPECT_EQ(game->GetChannels()[0]->GetPart(1)->GetName(), "line_a1");

    const char* lit[] = {"1000/1000", "1100/1100", "1110/1110", "1111/1111"};
    for (int i = 0; i < 4; ++i) {
        CKnifeCircle* circle = game->GetCircles()[i];
        const float others = game->GetCircles()[(i + 1) % 4]->GetAngle();
        Drag(i, ToUpright(circle));
        // Released within 3 degrees of upright: exactly 0, and its parts light behind the
        // earlier ones; the other circles did not move.
        EXPECT_EQ(circle->GetAngle(), 0.0f) << i;
        EXPECT_EQ(game->GetGrabbed(), nullptr);
        EXPECT_EQ(Lit(game), lit[i]);
        if (i < 3) {
            EXPECT_EQ(game->GetCircles()[i + 1]->GetAngle(), others) << i;
            EXPECT_FALSE(game->IsLocked());
        }
    }
    // The parts fade in over a quarter of a second; the solved board locks and is won.
    EXPECT_TRUE(game->IsLocked());
    Frames(3);
    EXPECT_EQ(game->GetChannels()[1]->GetPart(4)->GetOpacity(), 1.0f);
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(game->GetValue("ready"), "x");
    // Locked, the circles no longer turn.
    Drag(0, 1.0f);
    EXPECT_EQ(game->GetCircles()[0]->GetAngle(), 0.0f);
}

TEST_F(CirclesGamePlayTest, AWrongReleaseKeepsItsAngleAndTurningAnUprightCircleDarkensTheLaterParts) {
    CKnifeGameView* game = Start(7);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsMalformed());
    // The second circle first: upright, but its part stays dark behind the dark first part.
    Drag(1, ToUpright(game->GetCircles()[1]));
    EXPECT_EQ(game->GetCircles()[1]->GetAngle(), 0.0f);
    EXPECT_EQ(Lit(game), "0000/0000");
    // Released 0.5 off upright: it keeps that angle and nothing lights.
    CKnifeCircle* first = game->GetCircles()[0];
    const float target = std::remainder(ToUpright(first) + 0.5f, CKnifeBoard::kTwoPi);
    const float before = first->GetAngle();
    Drag(0, target);
    EXPECT_NEAR(first->GetAngle(), CKnifeBoard::Turn(before, target), 0.02f);
    EXPECT_FALSE(first->IsAligned());
    EXPECT_EQ(Lit(game), "0000/0000");
    // Back to upright: the first part lights, and the second behind it, as the second circle
    // is upright; the third circle is not, so the walk stops there.
    Drag(0, -0.5f);
    EXPECT_EQ(first->GetAngle(), 0.0f);
    EXPECT_EQ(Lit(game), "1100/1100");
    Drag(2, ToUpright(game->GetCircles()[2]));
    EXPECT_EQ(Lit(game), "1110/1110");
    EXPECT_FALSE(game->IsLocked());
    Frames(3);
    // Grabbing the upright first circle darkens its parts and all later ones at the first move.
    Drag(0, 0.3f, false);
    EXPECT_EQ(Lit(game), "0000/0000");
    EXPECT_NEAR(first->GetAngle(), 0.3f, 0.03f);
    EXPECT_EQ(game->GetChannels()[0]->GetPart(3)->GetOpacity(), 0.0f);
    Button(false, At(0, 0.3f).x, At(0, 0.3f).y);
    Frames(1);
    EXPECT_NEAR(first->GetAngle(), 0.3f, 0.03f);
    EXPECT_EQ(game->GetGrabbed(), nullptr);
    // A drag through the vertical below the centre: the circle follows the mouse without a jump.
    CKnifeCircle* last = game->GetCircles()[3];
    const float angle = last->GetAngle();
    Drag(3, kPi / 2 + 0.2f, false);
    EXPECT_NEAR(std::remainder(last->GetAngle() - (angle + kPi / 2 + 0.2f), CKnifeBoard::kTwoPi), 0.0f, 0.05f);
}

TEST_F(CirclesGamePlayTest, NothingTurnsBeforeTheGameIsInitialised) {
    std::string text = testing_support::ReadFile(testing_support::TestDataPath("minigames/circles/quest.xml"));
    text.replace(text.find("InitMiniGame(myId)"), std::string("InitMiniGame(myId)").size(), "");
    CKnifeGameView* game = Start(3, text);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsInitialized());
    const float angle = game->GetCircles()[0]->GetAngle();
    Drag(0, 1.0f);
    EXPECT_EQ(game->GetCircles()[0]->GetAngle(), angle);
    EXPECT_EQ(game->GetGrabbed(), nullptr);
}

struct SMalformedCase {
    const char* what;
    const char* from;
    const char* to;
    const char* log;
};

class CirclesMalformedTest : public CirclesGamePlayTest, public testing::WithParamInterface<SMalformedCase> {};

TEST_P(CirclesMalformedTest, TheBoardIsReportedLeftAsWrittenAndCanOnlyBeSkipped) {
    const SMalformedCase& c = GetParam();
    std::string text = testing_support::ReadFile(testing_support::TestDataPath("minigames/circles/quest.xml"));
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    CKnifeGameView* game = Start(2, text);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsMalformed());
    EXPECT_NE(ErrorLog().find(std::string("Mini-game view throne: ") + c.log), std::string::npos) << ErrorLog();
    // Not scrambled, and closed to play.
    EXPECT_EQ(game->GetCircles()[0]->GetAngle(), 0.0f);
    Drag(0, 1.0f);
    EXPECT_EQ(game->GetCircles()[0]->GetAngle(), 0.0f);
    EXPECT_EQ(game->GetGrabbed(), nullptr);
    EXPECT_TRUE(game->SkipGame());
    game->Complete();
    Frames(10);
    EXPECT_TRUE(game->IsComplete());
}

INSTANTIATE_TEST_SUITE_P(
    Parts, CirclesMalformedTest,
    testing::Values(SMalformedCase{"three circles", "<CIRCLE id=\"c4\" defModel=\"circle_d\" order=\"4\"/>", "",
                                   "it has 3 CIRCLE elements instead of 4"},
                    SMalformedCase{"an order past four", "order=\"4\"", "order=\"5\"",
                                   "circle \"c4\" has the order \"5\", not 1 to 4"},
                    SMalformedCase{"a missing circle picture", "defModel=\"circle_b\"", "defModel=\"nothing\"",
                                   "the picture \"nothing\" is not in the layout"},
                    SMalformedCase{"a missing part picture", "model=\"chan_b\"", "model=\"chan_x\"",
                                   "the picture \"chan_x0\" is not in the layout"},
                    SMalformedCase{"five circles", "<LINE id=\"line_a\"", "<CIRCLE id=\"c0\" defModel=\"circle_a\" order=\"1\"/><LINE id=\"line_a\"",
                                   "it has 5 CIRCLE elements instead of 4"}));

TEST_F(CirclesGamePlayTest, LeftAndOpenedAgainTheViewIsRebuiltFromItsOwnChannelsAndCircles) {
    CKnifeGameView* game = Start(4);
    ASSERT_NE(game, nullptr);
    Drag(0, ToUpright(game->GetCircles()[0]));
    ASSERT_EQ(game->GetCircles()[0]->GetAngle(), 0.0f);
    quest_->OpenView("hall", "");
    for (int i = 0; i < 60 && (quest_->FindView("throne") != nullptr || GetTopOpenWindow() != quest_); ++i) Frames(1);
    ASSERT_EQ(quest_->FindView("throne"), nullptr);
    quest_->OpenView("throne", "");
    for (int i = 0; i < 60 && (quest_->FindView("throne") == nullptr || GetTopOpenWindow() != quest_); ++i) Frames(1);
    game = Game<CKnifeGameView>("throne");
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->IsMalformed()) << ErrorLog();
    EXPECT_TRUE(game->IsInitialized());
    ASSERT_EQ(game->GetCircles().size(), 4u);
    EXPECT_EQ(game->GetChannels().size(), 2u);
    // Every piece once, and the circles scrambled again, the first one too.
    int parts = 0;
    for (const auto& entity : game->GetEntities()) parts += entity->GetName() == "line_a1";
    EXPECT_EQ(parts, 1);
    for (const CKnifeCircle* circle : game->GetCircles()) EXPECT_FALSE(circle->IsAligned()) << circle->GetName();
    EXPECT_EQ(Lit(game), "0000/0000");
}

}  // namespace
