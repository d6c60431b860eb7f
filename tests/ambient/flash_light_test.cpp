// The flash light on the real device: a plain flash's dip and return on a driven clock, a new
// flash turning a dimming one round, the inverted flash with its sound only when drawn, and the
// level shown as the sprite's alpha by pixels.
#include "ambient/flash_light.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/settings.h"
#include "media/sound.h"
#include "media/sprite.h"
#include "tests/animation/sprite_model_fixture.h"
#include "tests/support/ogg_writer.h"

namespace {

using FlashLightTest = SpriteModelTest;

// The level after each of the updates of dt.
std::vector<float> Levels(CFlashLightModel& model, int count, float dt) {
    std::vector<float> levels;
    for (int i = 0; i < count; ++i) {
        model.Update(dt);
        levels.push_back(model.GetLevel());
    }
    return levels;
}

void ExpectLevels(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "update " << i;
}

}  // namespace

TEST_F(FlashLightTest, APlainFlashDipsToTheLowLevelAndComesBackEveryInterval) {
    WriteSolidPng("assets/images/effects/lamp.png", 20, 20, kRed);
    std::srand(3);  // every draw of this sequence lies below 1
    auto* lamp = Load<CFlashLightModel>(
        "flash_light", "lamp",
        {{"texture", "lamp.png"}, {"x", "100"}, {"y", "100"}, {"flash_chance", "1"}, {"flash_freq", "2"},
         {"flash_low_level", "0.2"}, {"fade_speed", "1"}, {"appear_speed", "1"}});
    ASSERT_NE(lamp, nullptr);
    // Quiet for two seconds; then down by 0.5 a step to 0.2, turning up in the same step, and up
    // by 0.5 a step back to the resting level; the next flash two seconds after the first.
    ExpectLevels(Levels(*lamp, 8, 0.5f), {1.0f, 1.0f, 1.0f, 0.5f, 0.7f, 1.0f, 1.0f, 0.5f});
    EXPECT_FLOAT_EQ(lamp->GetLevelHandle().Get(), 0.5f);
    EXPECT_FLOAT_EQ(lamp->GetSprite()->GetAlpha(), 0.5f);
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_NEAR(Red(Pixel(pixels, 100, 100)), 127, 2);
}

TEST_F(FlashLightTest, AFlashDuringTheDipTurnsItRoundAndAMissingFadeSpeedNeverDims) {
    WriteSolidPng("assets/images/effects/lamp.png", 20, 20, kRed);
    std::srand(3);
    auto* lamp = Load<CFlashLightModel>(
        "flash_light", "lamp",
        {{"texture", "lamp.png"}, {"flash_chance", "1"}, {"flash_freq", "0.5"}, {"flash_low_level", "0.2"},
         {"fade_speed", "0.2"}, {"appear_speed", "0.1"}});
    ASSERT_NE(lamp, nullptr);
    // Dimming at 0.1 a step; the second flash reverses it at once, rising 0.05 a step.
    ExpectLevels(Levels(*lamp, 2, 0.5f), {0.9f, 0.95f});
    EXPECT_TRUE(lamp->IsAppearing());

    auto* still = Load<CFlashLightModel>(
        "flash_light", "still", {{"texture", "lamp.png"}, {"flash_chance", "1"}, {"flash_freq", "0.5"},
                                 {"flash_low_level", "0.2"}, {"appear_speed", "1"}});
    ExpectLevels(Levels(*still, 3, 0.5f), {1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(still->IsFading());
}

TEST_F(FlashLightTest, AnInvertedFlashRisesFallsAndSoundsOnlyWhenDrawn) {
    GetSettings()->SetSfxLevel(1.0f);
    GetSettings()->SetMute(false);
    std::filesystem::create_directories(dir_.Path() / "assets" / "sounds");
    ASSERT_TRUE(testing_support::WriteOggFile(dir_.Path() / "assets" / "sounds" / "thunder.ogg", 22050, 1,
                                              testing_support::ConstantSamples(1, 22050 * 5, 0.5f)));
    ClearNativePathCache();
    WriteSolidPng("assets/images/effects/window.png", 20, 20, kRed);
    std::srand(3);
    auto* window = Load<CFlashLightModel>(
        "flash_light", "window",
        {{"texture", "window.png"}, {"invert", "true"}, {"trans", "0.25"}, {"flash_chance", "1"},
         {"flash_freq", "1"}, {"flash_low_level", "0.75"}, {"fade_speed", "1"}, {"appear_speed", "2"},
         {"sound", "thunder"}, {"volume", "0.5"}});
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetSound(), nullptr);
    // Up to the flash level in one step; never drawn, so the flash is silent.
    ExpectLevels(Levels(*window, 2, 0.5f), {0.25f, 0.75f});
    EXPECT_TRUE(window->IsFading());
    EXPECT_FALSE(window->GetSound()->IsPlaying());
    // Back down to the resting level.
    ExpectLevels(Levels(*window, 1, 0.5f), {0.25f});
    EXPECT_FALSE(window->IsFading());
    // Drawn before the next flash: it sounds.
    animator_.Render();
    ExpectLevels(Levels(*window, 1, 0.5f), {0.75f});
    EXPECT_TRUE(window->GetSound()->IsPlaying());
    // The sprite shows the level times "trans", which the loader set to 1.
    EXPECT_FLOAT_EQ(window->GetTrans().Get(), 1.0f);
    EXPECT_FLOAT_EQ(window->GetSprite()->GetAlpha(), 0.75f);
}
