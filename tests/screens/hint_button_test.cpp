// The hint button on the HUD of a real quest: the recharge times by player and game mode, the
// fade of a spent charge, the skip mode's own charge, readiness, the glow under the pointer and
// the picture clipped at the charge fraction.
#include <gtest/gtest.h>

#include <algorithm>

#include "animation/sprite_light.h"
#include "tests/screens/hud_fixture.h"

namespace {

constexpr float kStep = 0.125f;  // exact in binary, so times add up without drift

// Updates the button until the charge of its mode is full or the time runs out; the time it took.
float TimeToFull(CHintButton& button, float limit) {
    float time = 0.0f;
    const auto charge = [&button] { return button.GetMode() == 0 ? button.GetHintCharge() : button.GetSkipCharge(); };
    while (time < limit && (button.IsFading() || charge() < 1.0f)) {
        button.Update(kStep);
        time += kStep;
    }
    return time;
}

struct RechargeCase {
    const char* player;
    const char* mode;
    bool quick;
    float seconds;  // from the spend to full again: the 0.25 s fade, then 95% of the recharge time
};

class HintRechargeTest : public HudTest, public testing::WithParamInterface<RechargeCase> {};

TEST_P(HintRechargeTest, ASpentChargeFadesOutThenRefillsInItsTime) {
    const RechargeCase& c = GetParam();
    TSettings* settings = GetSettings();
    settings->AddUser(c.player);
    settings->SelectUser(c.player);
    settings->SetString(std::string("game_mode_") + c.player, c.mode);
    CHintButton& button = *Button();
    ASSERT_EQ(button.GetHintCharge(), 1.0f);  // a new player starts full
    EXPECT_TRUE(button.IsReady());

    button.ResetCharge(c.quick);
    EXPECT_EQ(button.GetEffects().GetCurrentAnimationName(), "hide");
    EXPECT_EQ(button.GetHintCharge(), 1.0f);  // the charge drops only when the fade ends
    button.Update(kStep);
    EXPECT_TRUE(button.IsFading());
    EXPECT_FLOAT_EQ(button.GetTrans().Get(), 0.5f);
    button.Update(kStep);
    EXPECT_FALSE(button.IsFading());
    // Emptied when the fade ended, and refilling in the same update.
    EXPECT_FLOAT_EQ(button.GetHintCharge(), kStep / button.GetRechargeTime());
    EXPECT_EQ(button.GetTrans().Get(), 1.0f);
    EXPECT_FALSE(button.IsReady());

    const float took = 2 * kStep + TimeToFull(button, 200.0f);
    EXPECT_NEAR(took, c.seconds, kStep + 0.01f);
    EXPECT_EQ(button.GetHintCharge(), 1.0f);  // exactly full once it passed 95%
    EXPECT_EQ(button.GetEffects().GetCurrentAnimationName(), "show");
    EXPECT_TRUE(button.IsReady());
}

INSTANTIATE_TEST_SUITE_P(Modes, HintRechargeTest,
                         testing::Values(RechargeCase{"tester", "default", false, 0.25f + 57.0f},
                                         RechargeCase{"tester", "expert", false, 0.25f + 57.0f},
                                         RechargeCase{"tester", "relax", false, 0.25f + 28.5f},
                                         RechargeCase{"tester", "default", true, 0.25f + 1.9f},
                                         RechargeCase{CHintButton::kQuickPlayer, "relax", false, 0.25f + 0.475f}));

// Skip mode: entering it empties the skip charge at once (no fade), which refills at half the
// hint speed while the hint charge refills too; leaving it keeps the skip charge.
TEST_F(HudTest, SkipModeHasItsOwnChargeAtHalfTheSpeed) {
    CHintButton& button = *Button();
    button.SetCharges(0.5f, 0.9f);
    Hud()->SetSkipMode(true);
    EXPECT_EQ(button.GetMode(), 1);
    EXPECT_EQ(button.GetSkipCharge(), 0.0f);
    EXPECT_FALSE(button.IsReady());
    button.Update(kStep);
    EXPECT_FALSE(button.IsFading());
    EXPECT_EQ(button.GetTrans().Get(), 1.0f);

    // 0.5 of the hint charge is 30 s; the skip charge takes 114 s to pass 95%.
    const float took = kStep + TimeToFull(button, 300.0f);
    EXPECT_NEAR(took, 114.0f, kStep + 0.01f);
    EXPECT_EQ(button.GetHintCharge(), 1.0f);
    EXPECT_TRUE(button.IsReady());

    button.ResetCharge(false);  // the skip charge is the one spent
    button.Update(kStep);
    button.Update(kStep);
    EXPECT_FLOAT_EQ(button.GetSkipCharge(), kStep / 120.0f);
    EXPECT_EQ(button.GetHintCharge(), 1.0f);
    for (int i = 0; i < 80; ++i) button.Update(kStep);  // 10 s: 1/12 of the skip charge
    const float skip = button.GetSkipCharge();
    EXPECT_NEAR(skip, 10.125f / 120.0f, 0.002f);
    Hud()->SetSkipMode(false);
    EXPECT_EQ(button.GetMode(), 0);
    EXPECT_EQ(button.GetSkipCharge(), skip);
    EXPECT_TRUE(button.IsReady());  // the hint charge stayed full
}

// The glow: on over a full button, off elsewhere and over a button still charging.
TEST_F(HudTest, TheButtonGlowsOnlyUnderThePointerWhenFull) {
    CHintButton& button = *Button();
    const TVec2 centre = button.GetPos().GetValue();
    EXPECT_EQ(centre.x, 1180.0f);
    EXPECT_EQ(centre.y, 725.0f);
    EXPECT_TRUE(button.UpdateHover(TPoint(1180, 725)));
    EXPECT_TRUE(button.GetButtonLight()->IsRising());
    EXPECT_TRUE(button.UpdateHover(TPoint(1130, 700)));   // the corner is inside
    EXPECT_FALSE(button.UpdateHover(TPoint(1230, 725)));  // the right edge is not
    EXPECT_FALSE(button.GetButtonLight()->IsRising());
    button.SetCharges(0.99f, 0.0f);
    EXPECT_FALSE(button.UpdateHover(TPoint(1180, 725)));
}

// The picture shows from the left up to the charge: half of it at 0.5, all of it when full.
TEST_F(HudTest, ThePictureIsClippedAtTheChargeFraction) {
    const int row = 740;  // below the caption
    auto greenIn = [this, row](int from, int to) {
        renderer_->RunFrame();
        const std::vector<DWORD> pixels = TargetPixels();
        int count = 0;
        for (int x = from; x < to; ++x) count += pixels[row * kWidth + x] == kHint ? 1 : 0;
        return count;
    };
    EXPECT_EQ(greenIn(1130, 1230), 100);
    Button()->SetCharges(0.5f, 0.0f);
    EXPECT_EQ(greenIn(1130, 1180), 50);
    EXPECT_EQ(greenIn(1180, 1230), 0);
    Button()->SetCharges(0.25f, 0.0f);
    EXPECT_EQ(greenIn(1130, 1230), 25);
}

}  // namespace
