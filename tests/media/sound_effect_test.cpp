// Sound effects: played once in the effects category, finished when the sound ends (on the main
// thread), finished at once when they cannot play, silent once deleted; and one effect heard
// through the real output (SDL's dummy driver) from the engine's start to its stop.
#include "media/sound_effect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "media/asset_map.h"
#include "tests/media/sound_fixture.h"

namespace {

class SoundEffectTest : public SoundTest {
protected:
    void SetUp() override { StartEngine(); }
};

}  // namespace

TEST_F(SoundEffectTest, AnEffectPlaysAtTheEffectsLevelAndFinishesWhenItsSoundEnds) {
    WriteSound("click", 0.3, 0.5f);
    GetSettings()->SetSfxLevel(0.5f);
    GetSettings()->SetMusicLevel(0.1f);
    CSoundEffect effect("click");
    ASSERT_NE(effect.GetChannel(), nullptr);
    EXPECT_EQ(effect.GetChannel()->GetCategory(), TSoundChannel::Effects);
    EXPECT_FALSE(effect.IsFinished());
    EXPECT_NEAR(MeanLevel(Frame(true)), 0.25f, 0.01f);
    Run(0.2);
    EXPECT_FALSE(effect.IsFinished());
    Run(0.1);
    EXPECT_TRUE(effect.IsFinished());
    EXPECT_NEAR(MeanLevel(Frame(true)), 0.0f, 1e-6f);
}

TEST_F(SoundEffectTest, AnEffectThatCannotPlayIsFinishedAtOnce) {
    WriteSound("click", 0.3, 0.5f);
    struct Case {
        const char* name;
        float sfxLevel;
    };
    const Case cases[] = {{"absent", 1.0f}, {"../sounds/click", 1.0f}, {"click", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetSettings()->SetSfxLevel(c.sfxLevel);
        CSoundEffect effect(c.name);
        EXPECT_TRUE(effect.IsFinished());
        EXPECT_NEAR(MeanLevel(Frame(true)), 0.0f, 1e-6f);
    }
}

TEST_F(SoundEffectTest, DeletingAPlayingEffectSilencesItAtOnce) {
    WriteSound("long", 5.0, 0.5f);
    auto effect = std::make_unique<CSoundEffect>("long");
    effect->SetVolume(0.5f, false);
    EXPECT_NEAR(MeanLevel(Frame(true)), 0.25f, 0.01f);
    effect.reset();
    EXPECT_NEAR(MeanLevel(Frame(true)), 0.0f, 1e-6f);
    // Its sound is no longer referenced and leaves the map.
    EXPECT_EQ(GetAssetMap()->FindAsset("assets/sounds/long.ogg"), nullptr);
}

// The real output: the audio output opens on SDL's dummy driver, an effect plays and finishes in
// real time, and the output closes cleanly.
class SoundEffectRealOutputTest : public WorkingFolderTest {};

TEST_F(SoundEffectRealOutputTest, AnEffectPlaysThroughTheDummyDriverAndTheOutputCloses) {
    std::filesystem::create_directories(dir_.Path() / "assets" / "sounds");
    ASSERT_TRUE(testing_support::WriteOggFile(
        dir_.Path() / "assets" / "sounds" / "click.ogg", 22050, 1,
        testing_support::SineSamples(22050, 1, 22050 / 5, 440.0, 0.5)));
    ClearNativePathCache();
    CreateSettings();
    GetSettings()->SetSfxLevel(1.0f);
    CreateResourceManager();
    ASSERT_NE(GetMusicPlayer(), nullptr);
    auto effect = std::make_unique<CSoundEffect>("click");
    EXPECT_FALSE(effect->IsFinished());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!effect->IsFinished() && std::chrono::steady_clock::now() < deadline) {
        TResourceManager::Get()->Update(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(effect->IsFinished());
    effect.reset();
    DestroyResourceManager();
    DestroySettings();
    EXPECT_EQ(TResourceManager::Get(), nullptr);
    EXPECT_EQ(GetMusicPlayer(), nullptr);
}
