// Sky models on the real device: a cloud drifting at ten pixels a second per speed unit and
// re-entering from the other side in both directions, and a sky layer whose texture scroll
// drifts by pixels and whose offset starts over past its limit.
#include "ambient/sky_models.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "animation/anim_function.h"
#include "media/sprite.h"
#include "tests/animation/sprite_model_fixture.h"

namespace {

using SkyTest = SpriteModelTest;

// The random start (seconds of drift) a model loaded right after srand(seed) draws.
float StartSeconds(unsigned seed) {
    std::srand(seed);
    const float seconds = RandomFloat(0.0f, 100.0f);
    std::srand(seed);
    return seconds;
}

}  // namespace

TEST_F(SkyTest, ACloudDriftsAndReentersFromTheOtherSide) {
    WriteSolidPng("assets/images/effects/cloud.png", 200, 40, kWhite);
    struct Case {
        const char* speed;
        const char* skyWidth;
        float step;       // pixels per second
        float exitAt;     // the drift wraps once x passes this
        float reenterAt;  // and starts again here
    } cases[] = {{"2", "", 20.0f, 1480.0f, -200.0f}, {"-2", "", -20.0f, -200.0f, 1480.0f},
                 {"3", "600", 30.0f, 800.0f, -200.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        const float start = StartSeconds(11);
        auto* cloud = Load<CSkyCloudModel>("sky_cloud", "cloud",
                                           {{"texture", "cloud.png"}, {"speed", c.speed}, {"sky_w", c.skyWidth},
                                            {"x", "100"}, {"y", "50"}});
        ASSERT_NE(cloud, nullptr);
        // The random start advanced the drift from the loaded x (no wrap for this seed).
        ASSERT_LT(std::abs(c.step * start), 1000.0f);
        EXPECT_NEAR(cloud->GetX(), 100.0f + c.step * start, 0.01f);
        EXPECT_FLOAT_EQ(cloud->GetPos().GetValue().x, cloud->GetX());

        float previous = cloud->GetX();
        cloud->Update(1.0f);
        EXPECT_NEAR(cloud->GetX() - previous, c.step, 0.01f);
        bool wrapped = false;
        for (int i = 0; i < 200 && !wrapped; ++i) {
            previous = cloud->GetX();
            cloud->Update(1.0f);
            if ((cloud->GetX() - previous) * c.step < 0.0f) {
                wrapped = true;
                // It wrapped on the update that reached the far side, and starts again.
                if (c.step > 0) EXPECT_GE(previous + c.step, c.exitAt);
                else EXPECT_LE(previous + c.step, c.exitAt);
                EXPECT_FLOAT_EQ(cloud->GetX(), c.reenterAt);
            }
        }
        EXPECT_TRUE(wrapped);
        // The sprite follows the drift: drawn centred on the wrapped x.
        cloud->SetCenter(0.0f, 0.0f);
        cloud->Update(0.0f);
        EXPECT_FLOAT_EQ(cloud->GetSprite()->GetPosition().x, c.reenterAt);
        animator_.Clear();
    }
}

TEST_F(SkyTest, ASkyLayerScrollsItsTilesAndStartsTheOffsetOverPastTheLimit) {
    // Left half red, right half green.
    Pixels halves;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            halves.insert(halves.end(), {static_cast<unsigned char>(x < 16 ? 255 : 0),
                                         static_cast<unsigned char>(x < 16 ? 0 : 255), 0, 255});
    Write("assets/images/effects/sky.png", EncodePng(halves, 32, 32));
    const float start = StartSeconds(5);
    auto* sky = Load<CSkyLayerModel>("sky_layer", "sky", {{"texture", "sky.png"}, {"speed", "1.6"},
                                                          {"x", "640"}, {"y", "100"}});
    ASSERT_NE(sky, nullptr);
    ASSERT_LT(16.0f * start, 6000.0f);
    EXPECT_NEAR(sky->GetOffset(), 16.0f * start, 0.01f);

    // Half a tile of scroll swaps the colours under a fixed pixel, all along the tiled row.
    const auto before = Drawn([&] { animator_.Render(); });
    sky->Update(1.0f);
    EXPECT_NEAR(sky->GetOffset(), 16.0f * start + 16.0f, 0.01f);
    const auto after = Drawn([&] { animator_.Render(); });
    for (int x : {100, 600, 1200}) {
        const DWORD a = Pixel(before, x, 100), b = Pixel(after, x, 100);
        SCOPED_TRACE(x);
        EXPECT_TRUE((a == kRed && b == kGreen) || (a == kGreen && b == kRed));
    }

    // Past 6400 the offset starts again from 0.
    float previous = sky->GetOffset();
    bool reset = false;
    for (int i = 0; i < 1000 && !reset; ++i) {
        previous = sky->GetOffset();
        sky->Update(10.0f);
        reset = sky->GetOffset() < previous;
    }
    ASSERT_TRUE(reset);
    EXPECT_GT(previous + 160.0f, 6400.0f);
    EXPECT_FLOAT_EQ(sky->GetOffset(), 0.0f);
}
