// The audio stand-in driven by hand: generated OGG files, mixed through the test pump, compared
// with the files' own decoded samples.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bass.h"
#include "platform/bass_test.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/test_environment.h"

namespace {

using testing_support::SOggContents;

// Matches the rate given to BASS_Init, so a file at kRate turns each source frame into one output
// frame and can be compared sample by sample.
constexpr int kRate = 44100;

// Counts end syncs and remembers the thread they ran on.
struct SEndCounter {
    // Atomic because the sync procedure writes it on another thread while the test reads it.
    std::atomic<int> ends{0};
    std::atomic<bool> onCallerThread{false};
    // Taken when the counter is built, so build it on the thread that pumps or waits; otherwise
    // onCallerThread compares against the wrong thread.
    std::thread::id caller = std::this_thread::get_id();
};

// The user pointer must be the SEndCounter given to BASS_ChannelSetSync. The counters are locals
// of their tests, so nothing may be mixed after one has gone out of scope while its sync is still
// set.
void CALLBACK CountEnd(HSYNC, DWORD, DWORD data, void* user) {
    auto* counter = static_cast<SEndCounter*>(user);
    EXPECT_EQ(data, 0u);
    // The flag is set before the count goes up, so a test that has seen the new count also sees
    // the flag.
    if (std::this_thread::get_id() == counter->caller) counter->onCallerThread = true;
    ++counter->ends;
}

// Opens the output on a manual clock, so time passes only as frames are pumped. Positions, slides
// and ends then fall on exact frames and can be checked without waiting.
class BassMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is switched while no output is open: before BASS_Init here and after BASS_Free
        // in TearDown.
        BassTestUseManualClock(true);
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    }
    void TearDown() override {
        // Also frees the streams a test has left behind, so most tests do not free their own.
        BASS_Free();
        BassTestUseManualClock(false);
    }

    // Writes an OGG file and decodes it back as the reference for the mix.
    std::string MakeOgg(const std::string& name, int rate, int channels,
                        const std::vector<float>& samples, SOggContents* reference = nullptr) {
        const auto path = dir_.Path() / name;
        // EXPECT instead of ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns a string.
        EXPECT_TRUE(testing_support::WriteOggFile(path, rate, channels, samples));
        if (reference) {
            // Encoding changes the samples a little. Against this decoded reference the mix can be
            // held to 1e-6, while comparisons with the sine as written need 0.01 or more.
            EXPECT_TRUE(testing_support::ReadOggFile(path, *reference));
        }
        return path.string();
    }
    // At 44100 Hz a 441 Hz tone has a period of exactly 100 frames. Frame 25 is its positive peak
    // (0.5 at full volume), frame 75 its negative one, and lengths that are multiples of 100 loop
    // without a jump.
    std::string MakeSine(const std::string& name, int rate, int channels, int frames,
                         SOggContents* reference = nullptr) {
        return MakeOgg(name, rate, channels,
                       testing_support::SineSamples(rate, channels, frames, 441.0, 0.5), reference);
    }

    // Mixes the given number of stereo frames and returns them interleaved, left sample first. A
    // chunk of 0 would never finish.
    std::vector<float> Pump(DWORD frames, DWORD chunk = 1000) {
        // 7.0 lies far outside the expected mix, so a sample the pump failed to write cannot pass
        // for silence.
        std::vector<float> out(static_cast<size_t>(frames) * 2, 7.0f);
        // The last chunk is cut to what remains: 12000 frames in chunks of 777 make 15 full calls
        // (11655 frames) and one of 345.
        for (DWORD done = 0; done < frames; done += chunk)
            BassTestPump(std::min(chunk, frames - done), out.data() + done * 2);
        return out;
    }

    // Destroyed after TearDown has run, so the files still exist while the output and its streams
    // are being freed.
    testing_support::TempDir dir_;
};

TEST_F(BassMixerTest, StreamSamplesReachTheMixAtTheirVolume) {
    SOggContents reference;
    const std::string path = MakeSine("tone.ogg", kRate, 2, 10000, &reference);
    ASSERT_EQ(reference.Frames(), 10000u);
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    // Lengths count 16-bit samples although the mix is float: 10000 frames * 2 channels * 2 bytes
    // = 40000.
    EXPECT_EQ(BASS_ChannelGetLength(stream, BASS_POS_BYTE), 10000u * 2 * 2);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(stream, 10000u * 2 * 2), 10000.0 / kRate);
    // A slide of 0 ms sets the volume at once, so the very first mixed frame is already at half
    // volume.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 0.5f, 0));
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_PLAYING));

    // Odd chunks cross the read-ahead's refills at other places than the chunk edges.
    const std::vector<float> out = Pump(12000, 777);
    // Keeps the largest deviation over all samples, so a failure reports one number instead of up
    // to 20000 lines.
    double worst = 0.0;
    for (size_t i = 0; i < 10000 * 2; ++i)
        worst = std::max(worst, std::fabs(out[i] - 0.5 * reference.samples[i]));
    EXPECT_LT(worst, 1e-6);
    // The decoded file is the sine that was written.
    EXPECT_NEAR(out[2 * 25], 0.25 * std::sin(2 * M_PI * 441.0 * 25 / kRate), 0.01);
    // The 2000 frames pumped past the end must be exactly 0, not just small.
    for (size_t i = 10000 * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    // The mixed time also counts the silent frames after the stream's end.
    EXPECT_DOUBLE_EQ(BassTestMixedSeconds(), 12000.0 / kRate);
}

// The second stream is mono with one sample per frame, so b is indexed by f and a by f * 2 + c.
// Its constant -0.2 at volume 0.25 adds about -0.05 to both sides.
TEST_F(BassMixerTest, TwoStreamsAddUp) {
    SOggContents a, b;
    const HSTREAM first =
        BASS_StreamCreateFile(FALSE, MakeSine("a.ogg", kRate, 2, 3000, &a).c_str(), 0, 0, 0);
    const HSTREAM second = BASS_StreamCreateFile(
        FALSE,
        MakeOgg("b.ogg", kRate, 1, testing_support::ConstantSamples(1, 3000, -0.2f), &b).c_str(), 0,
        0, 0);
    // The first stream gets no volume call: the sum below relies on a new stream starting at
    // volume 1.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(second, BASS_ATTRIB_VOL, 0.25f, 0));
    BASS_ChannelPlay(first, FALSE);
    BASS_ChannelPlay(second, FALSE);
    const std::vector<float> out = Pump(3000);
    for (size_t f = 0; f < 3000; ++f)
        for (size_t c = 0; c < 2; ++c)
            ASSERT_NEAR(out[f * 2 + c], a.samples[f * 2 + c] + 0.25f * b.samples[f], 1e-6) << f;
}

TEST_F(BassMixerTest, VolumeSlideIsLinearAndReachesItsTargetInItsTime) {
    SOggContents reference;
    const HSTREAM stream = BASS_StreamCreateFile(
        FALSE, MakeSine("long.ogg", kRate, 2, 2 * kRate, &reference).c_str(), 0, 0, 0);
    // 1000 ms are 44100 output frames, so half of them must bring the volume from 1 to 0.5.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 0.0f, 1000));
    EXPECT_TRUE(BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL));
    BASS_ChannelPlay(stream, FALSE);

    const std::vector<float> half = Pump(kRate / 2);
    float volume = -1.0f;
    ASSERT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &volume));
    EXPECT_NEAR(volume, 0.5f, 1e-4);
    EXPECT_TRUE(BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL));
    // 97 shares no factor with the tone's period of 100 frames, so the checks fall on varying
    // phases. Example: at f = 9700 the expected volume is 1 - 9700 / 44100, about 0.78.
    for (size_t f = 0; f < half.size() / 2; f += 97) {
        const double expected = 1.0 - static_cast<double>(f) / kRate;
        ASSERT_NEAR(half[f * 2], expected * reference.samples[f * 2], 1e-4) << f;
    }

    Pump(kRate / 2);
    EXPECT_FALSE(BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL));
    ASSERT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &volume));
    // Compared exactly: a finished slide must rest on its target, without a rounding remainder
    // that would leave a faint sound.
    EXPECT_EQ(volume, 0.0f);
    // The file lasts two seconds and only one has been played, so this silence comes from the
    // volume and not from the end of the stream.
    const std::vector<float> after = Pump(1000);
    for (float sample : after) ASSERT_EQ(sample, 0.0f);

    // A new slide starts from where the last one is.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 0.8f, 100));
    // 2205 frames are 50 of the slide's 100 ms, so the volume is halfway from 0 to 0.8.
    Pump(kRate / 20);
    ASSERT_TRUE(BASS_ChannelGetAttribute(stream, BASS_ATTRIB_VOL, &volume));
    EXPECT_NEAR(volume, 0.4f, 1e-4);
    // Attribute 1 is not the volume; sliding it is refused with an error instead of being ignored.
    EXPECT_FALSE(BASS_ChannelSlideAttribute(stream, 1, 0.5f, 10));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

TEST_F(BassMixerTest, SlidesAdvanceForStoppedStreamsButNotWhileTheOutputIsPaused) {
    // Never played in this test, so the slide has to be advanced by the output's time and not by
    // the stream's samples.
    const HSTREAM stream =
        BASS_StreamCreateFile(FALSE, MakeSine("s.ogg", kRate, 2, 1000).c_str(), 0, 0, 0);
    ASSERT_TRUE(BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 0.0f, 100));
    BASS_Pause();
    // A whole second passes against a 100 ms slide, so the slide would be over if a paused output
    // still moved it.
    Pump(kRate);
    EXPECT_TRUE(BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL));
    BASS_Start();
    // 4410 frames are exactly the 100 ms of the slide, none of which was used up during the pause.
    Pump(kRate / 10);
    EXPECT_FALSE(BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL));
}

TEST_F(BassMixerTest, EndSyncFiresOncePerEndAndPerLoopPass) {
    SOggContents reference;
    const std::string path = MakeSine("short.ogg", kRate, 2, 1000, &reference);
    SEndCounter counter;

    // Without loop: one end, then silence and no more ends.
    const HSTREAM once = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    ASSERT_NE(BASS_ChannelSetSync(once, BASS_SYNC_END, 0, CountEnd, &counter), 0u);
    BASS_ChannelPlay(once, FALSE);
    // The end falls on frame 1000 and four more chunks follow, which would reveal a sync that
    // fires again for a stopped stream.
    Pump(5000);
    EXPECT_EQ(counter.ends, 1);
    // Procedures run on a thread of their own, yet the counts can be read right after Pump,
    // because the pump returns once they have returned.
    EXPECT_FALSE(counter.onCallerThread);
    // Played again without restart after its end, it starts from the beginning.
    BASS_ChannelPlay(once, FALSE);
    const std::vector<float> again = Pump(1000);
    EXPECT_NEAR(again[200], reference.samples[200], 1e-6);
    EXPECT_EQ(counter.ends, 2);  // the end on the pump's last frame fires with it
    BASS_StreamFree(once);

    // With loop: one end per pass, the samples running on without a gap.
    counter.ends = 0;
    const HSTREAM looped = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
    BASS_ChannelSetSync(looped, BASS_SYNC_END, 0, CountEnd, &counter);
    BASS_ChannelPlay(looped, FALSE);
    // Ten full passes of 1000 frames and half of an eleventh. A chunk of 4096 spans several
    // passes, so the first chunk alone must report four ends.
    const std::vector<float> loops = Pump(10500, 4096);
    EXPECT_EQ(counter.ends, 10);
    for (size_t f = 0; f < 10500; f += 37)
        ASSERT_NEAR(loops[f * 2], reference.samples[(f % 1000) * 2], 1e-6) << f;
    EXPECT_EQ(BASS_ChannelIsActive(looped), static_cast<DWORD>(BASS_ACTIVE_PLAYING));

    // Loop switched off: the current pass is the last.
    EXPECT_EQ(BASS_ChannelFlags(looped, 0, BASS_SAMPLE_LOOP) & BASS_SAMPLE_LOOP, 0u);
    // The stream is 500 frames into its pass: it plays the other 500, reports the eleventh end and
    // leaves 2500 frames of silence.
    Pump(3000);
    EXPECT_EQ(counter.ends, 11);
    EXPECT_EQ(BASS_ChannelIsActive(looped), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    // And on again.
    EXPECT_EQ(BASS_ChannelFlags(looped, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP) & BASS_SAMPLE_LOOP,
              static_cast<DWORD>(BASS_SAMPLE_LOOP));
    BASS_ChannelPlay(looped, TRUE);
    // After the restart 2500 frames hold two complete passes, so the count goes from 11 to 13. The
    // sync set before the stop is still in force.
    Pump(2500);
    EXPECT_EQ(counter.ends, 13);
}

TEST_F(BassMixerTest, LongLoopSeeksBackToItsStart) {
    // Longer than the read-ahead, so each pass decodes from the file again.
    SOggContents reference;
    const HSTREAM stream = BASS_StreamCreateFile(
        FALSE, MakeSine("loop.ogg", kRate, 2, 10000, &reference).c_str(), 0, 0, BASS_SAMPLE_LOOP);
    SEndCounter counter;
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, CountEnd, &counter);
    BASS_ChannelPlay(stream, FALSE);
    const std::vector<float> out = Pump(25000);
    // 25000 frames are two passes of 10000 and half of a third.
    EXPECT_EQ(counter.ends, 2);
    for (size_t f = 0; f < 25000; f += 11)
        ASSERT_NEAR(out[f * 2 + 1], reference.samples[(f % 10000) * 2 + 1], 1e-6) << f;
}

TEST_F(BassMixerTest, PauseStopAndPlayKeepOrResetThePosition) {
    SOggContents reference;
    const HSTREAM stream = BASS_StreamCreateFile(
        FALSE, MakeSine("p.ogg", kRate, 2, 20000, &reference).c_str(), 0, 0, 0);
    // Tells whether a pump's first output frame, both sides of it, is the given source frame. This
    // holds at volume 1 and equal rates.
    const auto at = [&](const std::vector<float>& out, size_t sourceFrame) {
        return std::fabs(out[0] - reference.samples[sourceFrame * 2]) < 1e-6 &&
               std::fabs(out[1] - reference.samples[sourceFrame * 2 + 1]) < 1e-6;
    };
    // A stream that was never played cannot be paused, which is a different error from pausing it
    // twice.
    EXPECT_FALSE(BASS_ChannelPause(stream));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);
    BASS_ChannelPlay(stream, FALSE);
    Pump(1000);

    // The whole output paused: silence, the position kept, no play.
    ASSERT_TRUE(BASS_Pause());
    const std::vector<float> silent = Pump(500);
    for (float sample : silent) ASSERT_EQ(sample, 0.0f);
    // 1000 frames * 4 bytes: the 500 silent frames have not moved the position.
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 1000u * 4);
    // The refused call must not carry out its restart either: the next pump continues at frame
    // 1000.
    EXPECT_FALSE(BASS_ChannelPlay(stream, TRUE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_START);
    ASSERT_TRUE(BASS_Start());
    EXPECT_TRUE(at(Pump(1000), 1000));

    // The channel paused and continued, then stopped and continued.
    ASSERT_TRUE(BASS_ChannelPause(stream));
    EXPECT_FALSE(BASS_ChannelPause(stream));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_PAUSED));
    // A paused channel gives silence and keeps its place, so these 300 frames do not count towards
    // the 2000 expected next.
    for (float sample : Pump(300)) ASSERT_EQ(sample, 0.0f);
    BASS_ChannelPlay(stream, FALSE);
    EXPECT_TRUE(at(Pump(1000), 2000));
    // Stopping keeps the position as pausing does, so a later play without restart goes on at
    // frame 3000. Unlike a second pause, a second stop succeeds.
    ASSERT_TRUE(BASS_ChannelStop(stream));
    EXPECT_TRUE(BASS_ChannelStop(stream));
    BASS_ChannelPlay(stream, FALSE);
    EXPECT_TRUE(at(Pump(1000), 3000));

    // Restart, also while playing, goes back to the first frame.
    BASS_ChannelPlay(stream, TRUE);
    EXPECT_TRUE(at(Pump(1000), 0));
    BASS_ChannelPause(stream);
    BASS_ChannelPlay(stream, TRUE);
    EXPECT_TRUE(at(Pump(1000), 0));
}

// Covers a rate of exactly half the output's, one above it and one with an uneven ratio, with mono
// and stereo sources.
TEST_F(BassMixerTest, OtherRatesAndChannelCountsAreConvertedToTheOutput) {
    struct SCase {
        int rate;
        int channels;
        int frames;
    } cases[] = {{22050, 1, 11025}, {48000, 2, 12000}, {32000, 1, 7000}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.rate);
        SOggContents reference;
        const std::string path =
            MakeSine("rate" + std::to_string(c.rate) + ".ogg", c.rate, c.channels, c.frames, &reference);
        const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
        ASSERT_NE(stream, 0u);
        // Length is in the file's own format, not the output's: 11025 mono frames are 22050 bytes,
        // which at 22050 Hz is half a second.
        const QWORD bytes = static_cast<QWORD>(c.frames) * c.channels * 2;
        EXPECT_EQ(BASS_ChannelGetLength(stream, BASS_POS_BYTE), bytes);
        EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(stream, bytes),
                         static_cast<double>(c.frames) / c.rate);
        SEndCounter counter;
        BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, CountEnd, &counter);
        BASS_ChannelPlay(stream, FALSE);

        // Rounded up, because a started output step still yields a frame: 7000 frames at 32000 Hz
        // make 9646.875, so 9647 output frames.
        const size_t outputFrames =
            static_cast<size_t>(std::ceil(static_cast<double>(c.frames) * kRate / c.rate));
        const std::vector<float> out = Pump(static_cast<DWORD>(outputFrames + 1000), 1024);
        EXPECT_EQ(counter.ends, 1);
        // Each output frame interpolates linearly between the two source frames around it.
        const double step = static_cast<double>(c.rate) / kRate;
        // Leaves out the last two output frames, whose right-hand neighbour may lie past the
        // source. At 22050 Hz, f = 22048 would need source frame 11025 of 11025, one too far.
        for (size_t f = 0; f + 2 < outputFrames; ++f) {
            const double position = f * step;
            // Example at 22050 Hz: output frame 3 sits at 1.5, so it is halfway (t = 0.5) between
            // source frames 1 and 2.
            const size_t source = static_cast<size_t>(position);
            const double t = position - static_cast<double>(source);
            for (int side = 0; side < 2; ++side) {
                // A mono source has just channel 0, which then feeds both sides.
                const int channel = std::min(side, c.channels - 1);
                const float a = reference.samples[source * c.channels + channel];
                const float b = reference.samples[(source + 1) * c.channels + channel];
                ASSERT_NEAR(out[f * 2 + side], a + (b - a) * t, 1e-4) << f;
            }
        }
        // The tone keeps its pitch: 441 Hz at the output rate.
        EXPECT_NEAR(out[2 * 75], 0.5 * std::sin(2 * M_PI * 441.0 * 75 / kRate), 0.02);
        for (size_t i = outputFrames * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
        // The sync points at this pass's counter, so the stream goes before the counter does.
        BASS_StreamFree(stream);
    }
}

TEST_F(BassMixerTest, MissingAndDamagedFilesGiveNoStream) {
    SOggContents reference;
    const std::string good = MakeSine("good.ogg", kRate, 2, 5000, &reference);
    const std::string bytes = testing_support::ReadFile(good);
    std::string badHeader = bytes;
    // XOR with a nonzero value changes each of these 30 bytes for certain, while the file keeps
    // its length and its first 30 bytes.
    for (size_t i = 30; i < 60; ++i) badHeader[i] = static_cast<char>(badHeader[i] ^ 0x5a);
    testing_support::WriteFile(dir_.Path() / "header.ogg", badHeader);
    testing_support::WriteFile(dir_.Path() / "text.ogg", "not a sound at all");
    testing_support::WriteFile(dir_.Path() / "empty.ogg", "");

    struct SCase {
        std::string name;
        int error;
    } cases[] = {
        {"missing.ogg", BASS_ERROR_FILEOPEN},
        {"header.ogg", BASS_ERROR_FILEFORM},
        {"text.ogg", BASS_ERROR_FILEFORM},
        {"empty.ogg", BASS_ERROR_FILEFORM},
        {"", BASS_ERROR_FILEOPEN},  // the sounds folder itself
    };
    for (const SCase& c : cases) {
        const std::string path = (dir_.Path() / c.name).string();
        // A failed create returns handle 0, and the error code tells a file that cannot be opened
        // from one that is not valid sound.
        EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0), 0u) << c.name;
        EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.name;
    }

    // Every call on the handle 0 fails harmlessly.
    EXPECT_FALSE(BASS_ChannelPlay(0, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // The type is unsigned, so failure is the value with all bits set. The conversion to seconds
    // reports it as a negative number instead.
    EXPECT_EQ(BASS_ChannelGetLength(0, BASS_POS_BYTE), static_cast<QWORD>(-1));
    EXPECT_LT(BASS_ChannelBytes2Seconds(0, 100), 0.0);
    EXPECT_FALSE(BASS_ChannelSlideAttribute(0, BASS_ATTRIB_VOL, 1.0f, 1));
    EXPECT_FALSE(BASS_ChannelIsSliding(0, BASS_ATTRIB_VOL));
    EXPECT_EQ(BASS_ChannelSetSync(0, BASS_SYNC_END, 0, CountEnd, nullptr), 0u);
    EXPECT_FALSE(BASS_ChannelRemoveSync(0, 1));
    EXPECT_FALSE(BASS_ChannelStop(0));
    EXPECT_FALSE(BASS_ChannelPause(0));
    EXPECT_EQ(BASS_ChannelFlags(0, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP), static_cast<DWORD>(-1));
    EXPECT_FALSE(BASS_StreamFree(0));

    // Cut short in the middle, the file still plays what it has and reports its end.
    const std::string whole = testing_support::ReadFile(MakeSine("whole.ogg", kRate, 2, 3 * kRate));
    // Cut by bytes, with no regard for where the format's own units end, so the last one is most
    // likely incomplete.
    testing_support::WriteFile(dir_.Path() / "cut.ogg", whole.substr(0, whole.size() * 2 / 3));
    const HSTREAM cut =
        BASS_StreamCreateFile(FALSE, (dir_.Path() / "cut.ogg").string().c_str(), 0, 0, 0);
    ASSERT_NE(cut, 0u);
    SEndCounter counter;
    BASS_ChannelSetSync(cut, BASS_SYNC_END, 0, CountEnd, &counter);
    BASS_ChannelPlay(cut, FALSE);
    // The length must follow what is left in the file: above 0 but below the full 3 * 44100 * 4 =
    // 529200 bytes.
    const QWORD length = BASS_ChannelGetLength(cut, BASS_POS_BYTE);
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, 3u * kRate * 4);
    // Pumps as long as the uncut file would last, so the shortened stream has to reach its end
    // within it.
    Pump(3 * kRate, 4096);
    EXPECT_EQ(counter.ends, 1);
    EXPECT_EQ(BASS_ChannelIsActive(cut), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

TEST_F(BassMixerTest, CallsBeforeInitFailWithInitError) {
    const std::string path = MakeSine("x.ogg", kRate, 2, 100);
    // SetUp has already opened the output, so it is closed again to get the state before
    // BASS_Init.
    BASS_Free();
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Pause());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    // Open again, which lets the next call show that a second BASS_Init is refused with its own
    // error.
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
}

TEST_F(BassMixerTest, FreeingTheOutputFreesItsStreams) {
    const HSTREAM stream =
        BASS_StreamCreateFile(FALSE, MakeSine("f.ogg", kRate, 2, 100).c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_Free());
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    // The handle belonged to the closed output and must stay invalid after a new BASS_Init.
    EXPECT_FALSE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// A sync procedure that calls into the stand-in: it frees its own stream and plays another.
struct SReentry {
    // Not atomic: the test sets it before playback starts, and the procedure just reads it.
    HSTREAM next = 0;
    std::atomic<int> calls{0};
    std::atomic<bool> freed{false};
    std::atomic<bool> played{false};
};

// Results are stored for the test to check after the pump. Freeing a stream normally waits for its
// running procedure; here the caller is that procedure, so waiting would never end.
void CALLBACK FreeSelfAndPlayNext(HSYNC, DWORD channel, DWORD, void* user) {
    auto* reentry = static_cast<SReentry*>(user);
    ++reentry->calls;
    reentry->freed = BASS_StreamFree(channel) == TRUE;
    reentry->played = BASS_ChannelPlay(reentry->next, TRUE) == TRUE;
}

TEST_F(BassMixerTest, SyncProceduresMayCallIntoTheStandIn) {
    SOggContents reference;
    const std::string path = MakeSine("r.ogg", kRate, 2, 1000, &reference);
    SReentry reentry;
    // Looped, so if the free inside the procedure failed, this stream would play on, disturb the
    // second one's samples and raise the call count.
    const HSTREAM first = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
    reentry.next = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    BASS_ChannelSetSync(first, BASS_SYNC_END, 0, FreeSelfAndPlayNext, &reentry);
    BASS_ChannelPlay(first, FALSE);
    // Exactly one pass, so the end comes with the last frame and the second stream starts on the
    // first frame of the next pump.
    Pump(1000);  // returns once the sync procedure has returned
    EXPECT_EQ(reentry.calls, 1);
    EXPECT_TRUE(reentry.freed);
    EXPECT_TRUE(reentry.played);
    // A freed handle reads as stopped, and the query leaves the handle error checked next.
    EXPECT_EQ(BASS_ChannelIsActive(first), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // Only the second stream plays now, from its start.
    const std::vector<float> out = Pump(2000);
    EXPECT_NEAR(out[10], reference.samples[10], 1e-6);
    // Frame 1500 is past the second stream's 1000 frames, so nothing may sound there any more.
    EXPECT_EQ(out[2 * 1500], 0.0f);
    EXPECT_EQ(reentry.calls, 1);
}

TEST_F(BassMixerTest, RemovedSyncNoLongerFires) {
    const HSTREAM stream = BASS_StreamCreateFile(
        FALSE, MakeSine("rm.ogg", kRate, 2, 500).c_str(), 0, 0, BASS_SAMPLE_LOOP);
    SEndCounter kept, removed;
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, CountEnd, &kept);
    const HSYNC sync = BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, CountEnd, &removed);
    BASS_ChannelPlay(stream, FALSE);
    // Two passes of 500 frames: both syncs have fired twice when one is removed, and the other
    // goes on to four.
    Pump(1000);
    ASSERT_TRUE(BASS_ChannelRemoveSync(stream, sync));
    // A sync handle is used up by its removal; removing it again reports failure.
    EXPECT_FALSE(BASS_ChannelRemoveSync(stream, sync));
    Pump(1000);
    EXPECT_EQ(kept.ends, 4);
    EXPECT_EQ(removed.ends, 2);
    // Type 1 is not the end sync, and it is refused with 0 as the sync handle.
    EXPECT_EQ(BASS_ChannelSetSync(stream, 1, 0, CountEnd, &kept), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

// A sync procedure that holds on until told, so another thread can race it.
struct SSlowSync {
    // Set on entry so the test can time its call to fall within the procedure; returned is the
    // procedure's last write.
    std::atomic<bool> inside{false};
    std::atomic<bool> returned{false};
};

void CALLBACK SlowEnd(HSYNC, DWORD, DWORD, void* user) {
    auto* slow = static_cast<SSlowSync*>(user);
    slow->inside = true;
    // Holds the procedure open long enough for the other thread to make its call. If that call did
    // not wait, it would come back with returned still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    slow->returned = true;
}

TEST_F(BassMixerTest, RemovingASyncOrFreeingTheStreamWaitsForItsRunningProcedure) {
    const std::string path = MakeSine("w.ogg", kRate, 2, 100);
    for (const bool freeStream : {false, true}) {
        SCOPED_TRACE(freeStream ? "free" : "remove");
        SSlowSync slow;
        const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
        const HSYNC sync = BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, SlowEnd, &slow);
        BASS_ChannelPlay(stream, FALSE);
        // Pumped from a second thread, because the pump itself does not return until the procedure
        // has. 200 frames take the 100-frame stream past its end, and the mix is not kept.
        std::thread pump([] { BassTestPump(200, nullptr); });
        while (!slow.inside) std::this_thread::yield();
        const BOOL done = freeStream ? BASS_StreamFree(stream) : BASS_ChannelRemoveSync(stream, sync);
        EXPECT_TRUE(done);
        // Checked straight after the call and before the join, so it is the remove or free that
        // must have waited, not the pump. This guarantee lets a caller destroy the user data
        // afterwards.
        EXPECT_TRUE(slow.returned);
        pump.join();
        if (!freeStream) BASS_StreamFree(stream);
    }
}

// The real output: SDL's dummy driver, and no device at all (the mixer's own clock), both play
// in real time and report ends on the sync thread.
TEST(BassOutputTest, PlaysInRealTimeWithTheDummyDriverAndWithoutADevice) {
    // Not a test of the fixture, whose SetUp would choose the manual clock, so it keeps its own
    // folder.
    testing_support::TempDir dir;
    const auto path = dir.Path() / "real.ogg";
    ASSERT_TRUE(testing_support::WriteOggFile(
        path, kRate, 2, testing_support::SineSamples(kRate, 2, kRate / 10, 441.0, 0.5)));
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // Copied, because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string saved = driver ? driver : "";
    for (const char* wanted : {"dummy", "no-such-driver"}) {
        SCOPED_TRACE(wanted);
        // SDL chooses its driver from this variable when audio is initialised, so it must be set
        // before BASS_Init.
        setenv("SDL_AUDIODRIVER", wanted, 1);
        BassTestUseManualClock(false);
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
        const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.string().c_str(), 0, 0, 0);
        ASSERT_NE(stream, 0u);
        SEndCounter counter;
        BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, CountEnd, &counter);
        // Half the length of the 100 ms sound, so the slide must be over by the time the end is
        // reported.
        ASSERT_TRUE(BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 0.0f, 50));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
        // Polls with a limit of five seconds, so a missing end fails the checks below instead of
        // hanging the run.
        while (counter.ends == 0 &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(counter.ends, 1);
        EXPECT_FALSE(counter.onCallerThread);
        EXPECT_GT(seconds, 0.05);  // a tenth of a second of sound, not mixed at once
        EXPECT_FALSE(BASS_ChannelIsSliding(stream, BASS_ATTRIB_VOL));
        EXPECT_EQ(BASS_ChannelIsActive(stream), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
        // Each pass must close the output, or the next BASS_Init would fail and the second driver
        // would never be tried.
        EXPECT_TRUE(BASS_Free());
    }
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

}  // namespace
