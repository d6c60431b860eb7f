// Sound channels through the audio stand-in's pump: volumes and levels in the mix, state 3,
// fades, loops and their limits, pause and resume, the end callback on the main thread.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "foundation/call_back.h"
#include "media/asset_map.h"
#include "tests/media/sound_fixture.h"

namespace {

// Counts end callbacks and remembers the thread of the last one.
class TEndProbe : public ICallBack {
public:
    // The fields have no lock, since the tests read them on the thread that runs the frames and
    // expect the call to arrive there too.
    void OnCallBack(std::intptr_t value) override {
        ++calls;
        sender = value;
        thread = std::this_thread::get_id();
    }
    int calls = 0;
    std::intptr_t sender = 0;
    std::thread::id thread;
};

class SoundChannelTest : public SoundTest {
protected:
    // Each test starts with both levels at 1 and mute off, so it sets only what it changes.
    void SetUp() override { StartEngine(); }
    // The caller owns the channel. A local one is deleted when the test body ends, before the
    // fixture's destructor destroys the manager.
    std::unique_ptr<TSoundChannel> Sound(const std::string& name) {
        return std::unique_ptr<TSoundChannel>(GetAssetMap()->GetSound(name));
    }
};

}  // namespace

TEST_F(SoundChannelTest, TheMixHoldsTheFileAtItsVolumeTimesItsCategoryLevel) {
    // Mono at 22,050 Hz: the mix is stereo at 44,100 Hz.
    WriteSound("tone", 5.0, 0.5f);
    struct Case {
        std::int32_t category;
        float sfx, music;
        bool mute;
        float volume;
        float expected;
    };
    // The expected level is the file's 0.5 times volume times the category's level: 0.5 x 0.5 x
    // 0.8 = 0.2 in the first case. Taking the music level there by mistake would give 0.025.
    const Case cases[] = {
        {TSoundChannel::Effects, 0.8f, 0.1f, false, 0.5f, 0.5f * 0.5f * 0.8f},
        {TSoundChannel::Music, 0.1f, 0.6f, false, 1.0f, 0.5f * 0.6f},
        {TSoundChannel::Music, 1.0f, 0.0f, false, 1.0f, 0.0f},
        {TSoundChannel::Effects, 1.0f, 1.0f, true, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "category " << c.category << " expected " << c.expected);
        GetSettings()->SetSfxLevel(c.sfx);
        GetSettings()->SetMusicLevel(c.music);
        GetSettings()->SetMute(c.mute);
        // The channel is deleted at the end of each pass, so the next case does not hear it in its
        // mix.
        auto channel = Sound("tone");
        channel->SetCategory(c.category);
        channel->SetVolume(c.volume, false);
        channel->Play();
        // This holds for the silent cases too: music at level 0 and a muted effect keep playing,
        // unlike an effect whose own level is 0, which waits.
        EXPECT_EQ(channel->GetState(), TSoundChannel::Playing);
        const std::vector<float> mix = Frame(true);
        EXPECT_NEAR(MeanLevel(mix), c.expected, 0.01f);
        EXPECT_NEAR(mix[mix.size() - 2], mix[mix.size() - 1], 1e-6f);  // mono on both sides
    }
}

TEST_F(SoundChannelTest, PlayingChannelsFollowLevelAndMuteWithinAFrame) {
    WriteSound("tone", 5.0, 0.5f);
    auto channel = Sound("tone");
    channel->Play();
    EXPECT_NEAR(MeanLevel(Frame(true)), 0.5f, 0.01f);
    GetSettings()->SetSfxLevel(0.5f);
    // A frame mixes first and updates afterwards, so this one still sounds at the old level. The
    // new level is in the output of the next frame, which is the one captured.
    Frame();
    EXPECT_NEAR(MeanLevel(Frame(true)), 0.25f, 0.01f);
    GetSettings()->SetMute(true);
    Frame();
    EXPECT_NEAR(MeanLevel(Frame(true)), 0.0f, 1e-4f);
    EXPECT_TRUE(channel->IsPlaying());
}

TEST_F(SoundChannelTest, AnEffectsChannelWaitsInStateThreeWhileItsLevelIsZero) {
    WriteSound("tone", 5.0, 0.5f);
    GetSettings()->SetSfxLevel(0.0f);
    auto channel = Sound("tone");
    channel->Play();
    EXPECT_EQ(channel->GetState(), TSoundChannel::Waiting);
    // Waiting is a state of the channel alone; the stream itself has not been started.
    EXPECT_EQ(BASS_ChannelIsActive(channel->GetStream()), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    EXPECT_NEAR(MeanLevel(Frame(true)), 0.0f, 1e-4f);

    // The level comes back: the waiting channel starts by itself on the next frame.
    GetSettings()->SetSfxLevel(1.0f);
    Frame();
    EXPECT_TRUE(Sounding(channel.get()));
    EXPECT_NEAR(MeanLevel(Frame(true)), 0.5f, 0.01f);

    // Dropping to 0 while playing stops it into state 3 at the next frame.
    GetSettings()->SetSfxLevel(0.0f);
    Frame();
    EXPECT_EQ(channel->GetState(), TSoundChannel::Waiting);
    EXPECT_EQ(BASS_ChannelIsActive(channel->GetStream()), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

TEST_F(SoundChannelTest, AFadeSlidesInItsTimeIgnoresSetVolumeAndThenKeepsItsTarget) {
    WriteSound("tone", 10.0, 0.5f);
    GetSettings()->SetMusicLevel(0.5f);
    auto channel = Sound("tone");
    channel->SetCategory(TSoundChannel::Music);
    channel->SetVolume(1.0f, false);
    channel->Play();
    Frame();
    EXPECT_NEAR(StreamVolume(channel.get()), 0.5f, 1e-4f);

    channel->FadeTo(1.0f, 0.2f);  // to 0.2 x 0.5 over 1 s
    Run(0.5);
    // Halfway from 0.5 to 0.1 the stream stands at 0.3. The slide runs on stream volumes, with the
    // music level already multiplied in.
    EXPECT_NEAR(StreamVolume(channel.get()), 0.5f + (0.1f - 0.5f) * 0.5f, 0.01f);
    channel->SetVolume(1.0f, false);
    EXPECT_TRUE(channel->IsFading());
    // During a fade GetVolume still gives the volume from before it, not the sliding value; the
    // target replaces it when the fade ends.
    EXPECT_FLOAT_EQ(channel->GetVolume(), 1.0f);
    // Eleven frames bring the total to 1.05 s, one frame past the fade's end, so that an update
    // has seen it finish.
    Run(0.55);
    EXPECT_FALSE(channel->IsFading());
    EXPECT_FLOAT_EQ(channel->GetVolume(), 0.2f);
    EXPECT_NEAR(StreamVolume(channel.get()), 0.1f, 1e-4f);
    EXPECT_NEAR(MeanLevel(Frame(true)), 0.5f * 0.1f, 0.005f);

    // The next frames apply the present level to the fade's target.
    GetSettings()->SetMusicLevel(1.0f);
    Frame();  // the frame's check starts a 1 ms step that the next output carries out
    Frame();
    EXPECT_NEAR(StreamVolume(channel.get()), 0.2f, 1e-4f);
}

TEST_F(SoundChannelTest, AStopInTheMiddleOfAFadeLeavesLaterVolumesWorking) {
    WriteSound("tone", 10.0, 0.5f);
    auto channel = Sound("tone");
    channel->Play();
    channel->FadeTo(0.5f, 0.0f);
    Frame();
    channel->Stop();
    // A fade still marked as running would make this call have no effect, so the 0.8 below shows
    // that Stop ended it. The effects level is 1, so the stream gets the volume unchanged.
    channel->SetVolume(0.8f, false);
    channel->Play();
    Run(0.1);
    EXPECT_NEAR(StreamVolume(channel.get()), 0.8f, 1e-4f);
}

TEST_F(SoundChannelTest, LoopsReportTheirEndOnlyAfterTheirLimitAndOnTheMainThread) {
    WriteSound("beat", 1.0, 0.5f);
    struct Case {
        bool loop;
        std::int32_t limitMs;
        double reportedAt;  // < 0: never within 6 s
    };
    // The limit does not cut a pass short: 2,500 ms runs out in the third pass of the 1 s sound,
    // and the end is reported when that pass finishes, at 3.0 s. A limit of 0 loops without end.
    const Case cases[] = {{false, 0, 1.0}, {true, 2500, 3.0}, {true, 0, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " limit " << c.limitMs);
        // Declared before the channel and so destroyed after it, because the channel is given a
        // pointer to the probe.
        TEndProbe probe;
        auto channel = Sound("beat");
        channel->SetLoop(c.loop, c.limitMs);
        channel->SetEndCallback(&probe);
        channel->SetVolume(1.0f, false);
        const double start = Now();
        channel->Play();
        double reported = -1.0;
        // The loop goes on for the full 6 s after a report, so a second callback would show in the
        // count.
        while (Now() - start < 6.0) {
            Frame();
            if (probe.calls > 0 && reported < 0.0) reported = Now() - start;
        }
        if (c.reportedAt < 0.0) {
            EXPECT_EQ(probe.calls, 0);
            EXPECT_TRUE(Sounding(channel.get()));
            continue;
        }
        EXPECT_EQ(probe.calls, 1);
        // The time is read after a whole frame, so the report can come up to one frame late; the
        // small extra covers rounding.
        EXPECT_NEAR(reported, c.reportedAt, kFrame + 1e-6);
        EXPECT_EQ(probe.sender, reinterpret_cast<std::intptr_t>(channel.get()));
        EXPECT_EQ(probe.thread, std::this_thread::get_id());
        EXPECT_EQ(channel->GetState(), TSoundChannel::Stopped);
        EXPECT_EQ(BASS_ChannelIsActive(channel->GetStream()), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    }
}

TEST_F(SoundChannelTest, PlayAfterPauseStartsAgainAndResumeContinues) {
    WriteSound("tone", 5.0, 0.5f);
    auto channel = Sound("tone");
    channel->Play();
    Run(1.0);
    channel->Pause();
    Run(0.5);
    // Half a second of output passed during the pause, yet the position must still be 1.0 s.
    const QWORD paused = BASS_ChannelGetPosition(channel->GetStream(), BASS_POS_BYTE);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(channel->GetStream(), paused), 1.0, 0.01);
    channel->Resume();
    Run(0.5);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(channel->GetStream(),
                                          BASS_ChannelGetPosition(channel->GetStream(), BASS_POS_BYTE)),
                1.5, 0.01);
    channel->Pause();
    // Play goes back to the beginning even from a pause: half a second later the position is 0.5
    // s, where continuing would give 2.0 s.
    channel->Play();
    Run(0.5);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(channel->GetStream(),
                                          BASS_ChannelGetPosition(channel->GetStream(), BASS_POS_BYTE)),
                0.5, 0.01);
}

TEST_F(SoundChannelTest, PauseAllSoundsSparesMusicAndResumeAllOnlyWhatItPaused) {
    WriteSound("tone", 5.0, 0.5f);
    auto effect = Sound("tone");
    auto music = Sound("tone");
    auto paused = Sound("tone");
    music->SetCategory(TSoundChannel::Music);
    effect->Play();
    music->Play();
    paused->Play();
    // Paused on its own before PauseAllSounds, so ResumeAllSounds must tell it from the channels
    // it paused itself.
    paused->Pause();
    PauseAllSounds();
    EXPECT_EQ(effect->GetState(), TSoundChannel::Paused);
    EXPECT_TRUE(Sounding(music.get()));
    ResumeAllSounds();
    EXPECT_TRUE(Sounding(effect.get()));
    EXPECT_EQ(paused->GetState(), TSoundChannel::Paused);
}

TEST_F(SoundChannelTest, AMissingOrDamagedFileGivesASilentChannelThatNeverEnds) {
    // The text opens with the Ogg page signature, so looking at the first four bytes is not enough
    // to reject it.
    Write("assets/sounds/broken.ogg", "OggS but not really a vorbis stream");
    for (const char* name : {"absent", "broken"}) {
        SCOPED_TRACE(name);
        TEndProbe probe;
        auto channel = Sound(name);
        ASSERT_NE(channel, nullptr);
        EXPECT_FALSE(channel->HasStream());
        EXPECT_EQ(channel->GetLength(), 0.0f);
        channel->SetEndCallback(&probe);
        // With a stream, a 10 ms limit would have let the loop end well within the second run
        // below.
        channel->SetLoop(true, 10);
        channel->Play();
        channel->FadeTo(0.1f, 0.5f);
        EXPECT_NEAR(MeanLevel(Frame(true)), 0.0f, 1e-6f);
        Run(1.0);
        EXPECT_EQ(probe.calls, 0);
        // The half-second fade must not stay marked as running just because there is no stream to
        // slide.
        EXPECT_FALSE(channel->IsFading());
    }
}

TEST_F(SoundChannelTest, AChannelDeletedWithItsEndQueuedIsNeverCalled) {
    WriteSound("click", 0.1, 0.5f);
    TEndProbe probe;
    auto channel = Sound("click");
    channel->SetEndCallback(&probe);
    channel->Play();
    // The end falls in this output, but the frame's dispatch has not run yet.
    BassTestPump(static_cast<DWORD>(0.2 * kRate), nullptr);
    channel.reset();
    // This update dispatches the queued ends; deleting the channel must already have withdrawn its
    // own.
    TResourceManager::Get()->Update(kFrame);
    EXPECT_EQ(probe.calls, 0);
}

TEST_F(SoundChannelTest, TheLengthIsTheFilesInSeconds) {
    WriteSound("short", 1.5, 0.5f);
    // Both files hold 33,075 frames (1.5 x 22,050 and 0.75 x 44,100), so the length is right only
    // if the rate is used. Counting the stereo samples singly would give 1.5 s here.
    WriteSound("stereo", 0.75, 0.5f, 44100, 2);
    EXPECT_NEAR(Sound("short")->GetLength(), 1.5f, 1e-3f);
    EXPECT_NEAR(Sound("stereo")->GetLength(), 0.75f, 1e-3f);
}
