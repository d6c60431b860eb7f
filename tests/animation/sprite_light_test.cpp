// The sprite light: its level in plain and pulse mode, the end callback, the guarded divisors,
// and the glow drawn over a sprite model's picture on the real device.
#include "animation/sprite_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/call_back.h"
#include "animation/sprite_models.h"
#include "tests/animation/sprite_model_fixture.h"

namespace {

class CountingCallBack : public ICallBack {
public:
    void OnCallBack(std::intptr_t value) override { values.push_back(value); }
    std::vector<std::intptr_t> values;
};

}  // namespace

TEST(SpriteLight, APlainRiseSlowsNearTheTopAndCallsBackOncePerClimb) {
    TSpriteLight light(1.0f, 0.1f, 0.2f);
    CountingCallBack callBack;
    light.SetCallBack(&callBack);
    EXPECT_FALSE(light.IsActive());
    light.Start(true);
    EXPECT_TRUE(light.IsActive());
    light.Update(0.05f);
    EXPECT_FLOAT_EQ(light.GetLevel(), 0.25f);  // 0.05 / (0.1 x (2 - 0))
    light.Update(0.05f);
    EXPECT_FLOAT_EQ(light.GetLevel(), 0.25f + 0.05f / (0.1f * 1.75f));
    for (int i = 0; i < 10; ++i) light.Update(0.05f);
    EXPECT_FLOAT_EQ(light.GetLevel(), 1.0f);
    EXPECT_FALSE(light.IsRising());
    EXPECT_TRUE(light.IsActive());
    EXPECT_EQ(callBack.values, (std::vector<std::intptr_t>{0}));

    // Started again while at the top: no second call.
    light.Start(true);
    light.Update(0.05f);
    EXPECT_EQ(callBack.values.size(), 1u);

    // The fall: level -= dt / (fall x (1 + level)), dark at the minimum; then a new climb calls again.
    light.Start(false);
    EXPECT_TRUE(light.IsFalling());
    light.Update(0.1f);
    EXPECT_FLOAT_EQ(light.GetLevel(), 1.0f - 0.1f / (0.2f * 2.0f));
    EXPECT_TRUE(light.IsActive());
    for (int i = 0; i < 20; ++i) light.Update(0.1f);
    EXPECT_FLOAT_EQ(light.GetLevel(), 0.0f);
    EXPECT_FALSE(light.IsActive());
    EXPECT_FALSE(light.IsFalling());
    light.Start(true);
    for (int i = 0; i < 20; ++i) light.Update(0.05f);
    EXPECT_EQ(callBack.values.size(), 2u);
}

TEST(SpriteLight, APulseBouncesBetweenItsEndsAndOnlyItUsesTheSpeedFactor) {
    // Rise time 1 and max 0.5: a step of 1 s from 0 lands exactly on the max (1 / (1 x 2)).
    TSpriteLight pulse(0.5f, 1.0f, 1.0f);
    TSpriteLight plain(0.5f, 1.0f, 1.0f);
    CountingCallBack callBack;
    pulse.SetCallBack(&callBack);
    pulse.SetPulse(true);
    plain.Start(true);
    pulse.Update(1.0f);
    plain.Update(1.0f);
    // Exactly on the max: the pulse keeps rising until it passes it; the plain light stops.
    EXPECT_FLOAT_EQ(pulse.GetLevel(), 0.5f);
    EXPECT_TRUE(pulse.IsRising());
    EXPECT_FALSE(plain.IsRising());
    pulse.Update(0.1f);
    EXPECT_FLOAT_EQ(pulse.GetLevel(), 0.5f);
    EXPECT_TRUE(pulse.IsFalling());
    EXPECT_TRUE(callBack.values.empty());  // a pulse never calls back

    // Past the min in one step: it turns and climbs again within the same update.
    pulse.Update(10.0f);
    EXPECT_GT(pulse.GetLevel(), 0.0f);
    EXPECT_TRUE(pulse.IsActive());
    // Never resting at either end over many steps.
    for (int i = 0; i < 50; ++i) {
        pulse.Update(0.13f);
        EXPECT_TRUE(pulse.IsRising() != pulse.IsFalling());
    }

    // The speed factor doubles a pulse step and leaves a plain one alone.
    TSpriteLight fastPulse(1.0f, 1.0f, 1.0f), fastPlain(1.0f, 1.0f, 1.0f);
    fastPulse.SetSpeed(2.0f);
    fastPlain.SetSpeed(2.0f);
    fastPulse.SetPulse(true);
    fastPlain.Start(true);
    fastPulse.Update(0.1f);
    fastPlain.Update(0.1f);
    EXPECT_FLOAT_EQ(fastPulse.GetLevel(), 0.1f);
    EXPECT_FLOAT_EQ(fastPlain.GetLevel(), 0.05f);

    // Switched off, a pulse falls in plain mode and goes dark at the min.
    fastPulse.SetPulse(false);
    EXPECT_FALSE(fastPulse.IsPulse());
    EXPECT_TRUE(fastPulse.IsFalling());
    EXPECT_TRUE(fastPulse.IsActive());
    for (int i = 0; i < 10; ++i) fastPulse.Update(0.5f);
    EXPECT_FALSE(fastPulse.IsActive());
}

TEST(SpriteLight, ZeroDivisorsReachTheirEndAtOnce) {
    struct Case {
        const char* label;
        float max, rise, fall, min, start;
        bool pulse, rising;
        float expected;
    } cases[] = {
        {"no rise time", 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, false, true, 1.0f},
        {"no fall time", 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, false, false, 0.0f},
        {"rising at level 2", 3.0f, 1.0f, 1.0f, 0.0f, 2.0f, false, true, 3.0f},
        {"falling at level -1", 1.0f, 1.0f, 1.0f, -2.0f, -1.0f, false, false, -2.0f},
        // A pulse without a fall time turns at once and takes a rising step in the same update.
        {"pulse without fall time", 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, true, false, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TSpriteLight light(c.max, c.rise, c.fall);
        light.SetMin(c.min);
        light.SetLevel(c.start);
        if (c.pulse) {
            light.SetPulse(true);
            light.Start(false);  // falling, still pulsing
        } else {
            light.Start(c.rising);
        }
        for (float dt : {0.1f, 0.0f}) {
            light.Update(dt);
            EXPECT_TRUE(std::isfinite(light.GetLevel()));
        }
        if (c.pulse) {
            EXPECT_TRUE(light.IsRising());
            EXPECT_NEAR(light.GetLevel(), c.expected, 1e-6);
        } else {
            EXPECT_FLOAT_EQ(light.GetLevel(), c.expected);
            EXPECT_FALSE(light.IsRising() || light.IsFalling());
        }
    }
}

// The glow over a sprite model on the device.
class SpriteLightDrawTest : public SpriteModelTest {
protected:
    // A white 20 x 20 picture centred on (100, 100) with its light.
    CSpriteAnimModel* LitSprite(TSpriteLight& light) {
        texture_ = SpriteTest::Solid(20, 20, kWhite);
        auto* model = Load<CSpriteAnimModel>("sprite", "lit", {{"x", "100"}, {"y", "100"}});
        model->SetTexture(texture_.get());
        model->Update(0.0f);
        model->SetLight(&light);
        return model;
    }

    std::unique_ptr<TTexture> texture_;
};

TEST_F(SpriteLightDrawTest, TheGlowScalesTheVertexAlphaAndRestoresIt) {
    TSpriteLight light(1.0f, 1.0f, 1.0f);
    CSpriteAnimModel* model = LitSprite(light);
    TSprite* sprite = model->GetSprite();
    model->GetTrans().Set(128.0f / 255.0f);
    model->Update(0.0f);
    ASSERT_EQ(Screen(sprite)[0].color.a, 128);

    // Hidden picture, light at 0.5: only the glow, additive white at alpha 64.
    model->SetVisible(false);
    light.Start(true);
    light.SetLevel(0.5f);
    const auto pixels = Drawn([&] { model->Render(); });
    EXPECT_NEAR(Red(Pixel(pixels, 100, 100)), 64, 1);
    EXPECT_EQ(Pixel(pixels, 115, 100), kBlack);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Screen(sprite)[i].color.a, 128);

    // Visible: the picture (alpha 128 over black), then the glow added on top.
    model->SetVisible(true);
    const auto both = Drawn([&] { model->Render(); });
    EXPECT_NEAR(Red(Pixel(both, 100, 100)), 128 + 64, 2);

    // Inactive or disabled: no glow.
    model->SetVisible(false);
    light.SetEnabled(false);
    EXPECT_EQ(Pixel(Drawn([&] { model->Render(); }), 100, 100), kBlack);
    light.SetEnabled(true);
    light.Start(false);
    light.Update(10.0f);
    EXPECT_FALSE(light.IsActive());
    EXPECT_EQ(Pixel(Drawn([&] { model->Render(); }), 100, 100), kBlack);
}

TEST_F(SpriteLightDrawTest, AGlowAboveFullOpacityIsClampedAndEachVertexKeepsItsOwnAlpha) {
    TSpriteLight light(2.0f, 1.0f, 1.0f);
    CSpriteAnimModel* model = LitSprite(light);
    model->SetVisible(false);
    light.Start(true);
    light.SetLevel(2.0f);
    TVertex* v = model->GetSprite()->GetVertexBuffer()->GetVertices();
    // Left edge (vertices 0, 1) at alpha 200, right edge (2, 3) at 0.
    v[0].color.a = v[1].color.a = 200;
    v[2].color.a = v[3].color.a = 0;
    const auto pixels = Drawn([&] { model->Render(); });
    // 2 x 200 saturates at 255 (a wrapped byte would give 144); the right edge stays dark.
    EXPECT_NEAR(Red(Pixel(pixels, 91, 100)), 255 * 19 / 20, 8);
    EXPECT_LT(Red(Pixel(pixels, 109, 100)), 20);
    EXPECT_EQ(v[0].color.a, 200);
    EXPECT_EQ(v[1].color.a, 200);
    EXPECT_EQ(v[2].color.a, 0);
    EXPECT_EQ(v[3].color.a, 0);

    // A picture whose texture has gone is skipped.
    texture_.reset();
    EXPECT_EQ(Pixel(Drawn([&] { model->Render(); }), 95, 100), kBlack);
}
