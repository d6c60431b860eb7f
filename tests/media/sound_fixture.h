// Sound tests driven by hand: the audio stand-in mixes only through its pump, the engine's clock
// reads the mixed time, and each frame is a pump followed by the frame's updates (the resource
// manager, which dispatches the queued stream ends and runs the sounds' checks, then the music
// player), so that fades, gaps, loops and ends happen at exact times.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "media/music_player.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "platform/bass.h"
#include "platform/bass_test.h"
#include "platform/crt.h"
#include "tests/media/media_fixture.h"
#include "tests/support/ogg_writer.h"

class SoundTest : public WorkingFolderTest {
protected:
    static constexpr int kRate = 44100;
    // A frame of the game: 50 ms of output.
    static constexpr float kFrame = 0.05f;

    SoundTest() {
        BassTestUseManualClock(true);
        SetProcessClockForTesting([] {
            return static_cast<std::uint32_t>(std::llround(BassTestMixedSeconds() * 1000.0));
        });
    }
    ~SoundTest() override {
        DestroyResourceManager();
        DestroySettings();
        SetProcessClockForTesting({});
        BassTestUseManualClock(false);
    }

    // Settings with both levels at 1, then the resource manager (audio output, music player).
    void StartEngine() {
        CreateSettings();
        GetSettings()->SetMusicLevel(1.0f);
        GetSettings()->SetSfxLevel(1.0f);
        GetSettings()->SetMute(false);
        CreateResourceManager();
    }

    // assets/sounds/<name>.ogg: seconds of a constant value (which the encoder keeps almost
    // exactly), mono at 22,050 Hz unless told otherwise.
    void WriteSound(const std::string& name, double seconds, float value = 0.5f, int rate = 22050,
                    int channels = 1) {
        const int frames = static_cast<int>(std::lround(seconds * rate));
        std::filesystem::create_directories(dir_.Path() / "assets" / "sounds");
        ASSERT_TRUE(testing_support::WriteOggFile(
            dir_.Path() / "assets" / "sounds" / (name + ".ogg"), rate, channels,
            testing_support::ConstantSamples(channels, frames, value)));
        ClearNativePathCache();
    }

    // One frame: mixes its output (returned when captured), then the frame's updates.
    std::vector<float> Frame(bool capture = false) {
        const DWORD frames = static_cast<DWORD>(std::lround(kFrame * kRate));
        std::vector<float> out;
        if (capture) out.resize(frames * 2);
        BassTestPump(frames, capture ? out.data() : nullptr);
        if (TResourceManager* manager = TResourceManager::Get()) manager->Update(kFrame);
        if (CMusicPlayer* player = GetMusicPlayer()) player->Update(kFrame);
        return out;
    }
    // Frames until `seconds` more of output have been mixed.
    void Run(double seconds) {
        const long frames = std::lround(seconds / kFrame);
        for (long i = 0; i < frames; ++i) Frame();
    }
    double Now() const { return BassTestMixedSeconds(); }

    // The stream's present volume attribute (-1 without a stream).
    static float StreamVolume(const TSoundChannel* channel) {
        float volume = -1.0f;
        if (channel == nullptr || !BASS_ChannelGetAttribute(channel->GetStream(), BASS_ATTRIB_VOL,
                                                            &volume))
            return -1.0f;
        return volume;
    }
    // Playing for the channel and for the audio library alike.
    static bool Sounding(const TSoundChannel* channel) {
        return channel != nullptr && channel->IsPlaying() &&
               BASS_ChannelIsActive(channel->GetStream()) == BASS_ACTIVE_PLAYING;
    }
    // The mean of a captured frame's samples after its first millisecond (past a volume step).
    static float MeanLevel(const std::vector<float>& mix) {
        double sum = 0.0;
        std::size_t count = 0;
        for (std::size_t i = 2 * 441; i < mix.size(); ++i, ++count) sum += mix[i];
        return count == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(count));
    }
};
