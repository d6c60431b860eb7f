// The insect on the real device: loaded from its element it is a still sprite scaled down by
// its distance; once given a flight area it enters from the left, flies within the area, never
// walks without an idle picture, and leaves the screen and comes back.
#include "ambient/insect.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "media/sprite.h"
#include "tests/animation/sprite_model_fixture.h"

namespace {

using InsectTest = SpriteModelTest;

}  // namespace

TEST_F(InsectTest, ALoadedInsectIsAStillSpriteScaledByItsDistance) {
    WriteSolidPng("assets/images/effects/fly.png", 20, 20, kRed);
    auto* insect = Load<CInsect>("insect_strekoza", "fly",
                                 {{"texture", "fly.png"}, {"x", "200"}, {"y", "200"}, {"scale", "1"},
                                  {"distance", "2"}, {"g", "0"}, {"b", "0"}});
    ASSERT_NE(insect, nullptr);
    EXPECT_FLOAT_EQ(insect->GetScale().Get(), 0.5f);
    EXPECT_EQ(insect->GetIdleTexture().Get(), nullptr);
    for (int i = 0; i < 100; ++i) animator_.Update(0.5f);
    EXPECT_EQ(insect->GetState(), CInsect::kNone);
    EXPECT_FLOAT_EQ(insect->GetPos().GetValue().x, 200.0f);
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 200, 200), kRed);
    EXPECT_EQ(Pixel(pixels, 197, 200), kRed);    // 10 wide at half scale
    EXPECT_EQ(Pixel(pixels, 203, 200), kRed);
    EXPECT_EQ(Pixel(pixels, 208, 200), kBlack);  // a full-size picture would reach 210
}

TEST_F(InsectTest, InAFlightAreaItEntersFliesWithinLeavesAndReturns) {
    WriteSolidPng("assets/images/effects/fly.png", 20, 20, kRed);
    std::srand(8);
    auto* insect = Load<CInsect>("insect_strekoza", "fly", {{"texture", "fly.png"}, {"chance_idle", "1"}});
    ASSERT_NE(insect, nullptr);
    insect->AddIdleArea(TRect(0, 0, 50, 50));  // no idle picture: it never walks there
    insect->SetFlightArea(300, 200, 700, 400);
    EXPECT_EQ(insect->GetState(), CInsect::kStaying);
    EXPECT_FLOAT_EQ(insect->GetPos().GetValue().x, -100.0f);

    bool flew = false, away = false, back = false;
    for (int i = 0; i < 2000; ++i) {
        animator_.Update(0.05f);
        const int state = insect->GetState();
        EXPECT_NE(state, CInsect::kWalking);
        if (state == CInsect::kFlying) flew = true;
        if (state == CInsect::kAway) away = true;
        if (away && state == CInsect::kStaying) back = true;
        // Arrived somewhere inside the area (or leaving through a side).
        if (state == CInsect::kStaying && flew && !away) {
            const TVec2 pos = insect->GetPos().GetValue();
            EXPECT_GE(pos.x, 300.0f);
            EXPECT_LE(pos.x, 700.0f);
            EXPECT_GE(pos.y, 200.0f);
            EXPECT_LE(pos.y, 400.0f);
        }
        if (away && !back) {
            const float x = insect->GetPos().GetValue().x;
            EXPECT_TRUE(x < -80.0f || x > 1300.0f) << x;  // off the screen
        }
    }
    EXPECT_TRUE(flew);
    EXPECT_TRUE(away);
    EXPECT_TRUE(back);
}
