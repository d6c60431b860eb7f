// Clip and sound models loaded from an animator file and driven through their "state" handles:
// limited plays that end and call back, restarts, visibility, and a sound that plays, pauses,
// stops and starts again after its end, mixed by hand.
#include <gtest/gtest.h>

#include <string>

#include "animation/animator.h"
#include "animation/clip_anim_model.h"
#include "animation/sound_model.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "platform/bass_test.h"
#include "tests/animation/clip_fixture.h"

class SoundClipModelsTest : public ClipTest {
protected:
    SoundClipModelsTest() { BassTestUseManualClock(true); }
    ~SoundClipModelsTest() override { BassTestUseManualClock(false); }

    void SetUp() override {
        ClipTest::SetUp();
        WriteWalk();
        std::filesystem::create_directories(dir_.Path() / "assets" / "sounds");
        ASSERT_TRUE(testing_support::WriteOggFile(dir_.Path() / "assets" / "sounds" / "hum.ogg", 22050, 1,
                                                  testing_support::ConstantSamples(1, 11025, 0.5f)));
        ClearNativePathCache();
        Write("assets/models.xml", testing_support::ReadFile(testing_support::TestDataPath("animation/clip_models.xml")));
        animator_.SetAssetMap(GetAssetMap());
        animator_.LoadFromFile("models.xml", false);
    }

    CClipAnimModel* Clip(const std::string& id) { return DynamicCast<CClipAnimModel>(animator_.GetModel(id)); }
    // The state handle as an animation function reaches it, by path.
    CFloatHandle* State(const std::string& id) {
        return DynamicCast<CFloatHandle>(animator_.GetModel(id)->GetChild("state"));
    }
    // One frame of 50 ms of output, then the resource manager's update (which hands on the
    // stream ends), then the models.
    void Frame() {
        BassTestPump(2205, nullptr);
        TResourceManager::Get()->Update(0.05f);
        animator_.UpdateModels(0.05f);
    }
};

TEST_F(SoundClipModelsTest, ALimitedPlayRunsAtAQuarterSpeedEndsAndCallsBack) {
    CClipAnimModel* walker = Clip("walker");
    ASSERT_NE(walker, nullptr);
    ASSERT_EQ(walker->GetClip()->GetPartCount(), 2);
    EXPECT_EQ(walker->GetDelay(), 0.0f);  // "0.5" taken as its whole part
    CountingCallBack ended;
    walker->SetCallBack(&ended);
    CClipModel* box = walker->GetClip()->FindPart("box");

    State("walker")->Set(1.0f);
    // The play ends once its time exceeds 0 + 1 x 4 / 2 = 2 seconds: the tenth step of 0.25
    // (the first step's time is dropped as the play begins).
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        walker->Update(0.25f);
        EXPECT_FLOAT_EQ(box->GetTime(), 0.125f * step);
        EXPECT_EQ(ended.calls, step == 10 ? 1 : 0);
        EXPECT_EQ(State("walker")->Get(), step == 10 ? 0.0f : 1.0f);
    }
    EXPECT_EQ(ended.last, 0);
    // State 0 keeps the frame.
    walker->Update(0.25f);
    EXPECT_FLOAT_EQ(box->GetTime(), 1.25f);

    const auto drawn = Drawn([&] { animator_.Render(); });
    EXPECT_NE(Pixel(drawn, 350, 200), kBlack);
    EXPECT_EQ(Pixel(drawn, 250, 200), kBlack);

    // A new play goes on from the clip's position.
    State("walker")->Set(1.0f);
    walker->Update(0.25f);
    EXPECT_FLOAT_EQ(box->GetTime(), 1.375f);
    EXPECT_EQ(ended.calls, 1);
}

TEST_F(SoundClipModelsTest, RewindAndRestartHappenOncePerChangeOfState) {
    CClipAnimModel* walker = Clip("walker");
    CClipModel* box = walker->GetClip()->FindPart("box");
    State("walker")->Set(1.0f);
    for (int i = 0; i < 4; ++i) walker->Update(0.25f);
    ASSERT_FLOAT_EQ(box->GetTime(), 0.5f);

    // 2: rewound and shown 0.02 s in, once.
    State("walker")->Set(2.0f);
    walker->Update(0.25f);
    EXPECT_FLOAT_EQ(box->GetTime(), 0.02f);
    walker->Update(0.25f);
    EXPECT_FLOAT_EQ(box->GetTime(), 0.02f);
    // 3: restarted to 0, once.
    State("walker")->Set(3.0f);
    walker->Update(0.25f);
    EXPECT_EQ(box->GetTime(), 0.0f);
    walker->GetClip()->Update(0.1f);
    walker->Update(0.25f);
    EXPECT_FLOAT_EQ(box->GetTime(), 0.1f);
}

TEST_F(SoundClipModelsTest, ClipsWithoutVisibleAreNotDrawnAndSpeedZeroEndsAtOnce) {
    CClipAnimModel* unseen = Clip("unseen");
    ASSERT_NE(unseen, nullptr);
    EXPECT_EQ(unseen->GetVisibleHandle().Get(), 0.0f);
    EXPECT_EQ(unseen->GetSpeedHandle().Get(), 1.0f);
    unseen->Update(0.0f);
    unseen->Update(4.0f);
    EXPECT_FLOAT_EQ(unseen->GetClip()->FindPart("box")->GetTime(), 1.0f);
    const auto drawn = Drawn([&] { unseen->Render(); });
    EXPECT_EQ(Pixel(drawn, 200, 200), kBlack);

    CClipAnimModel* still = Clip("still");
    CountingCallBack ended;
    still->SetCallBack(&ended);
    State("still")->Set(1.0f);
    still->Update(0.25f);
    EXPECT_EQ(ended.calls, 1);
    EXPECT_EQ(State("still")->Get(), 0.0f);
    EXPECT_EQ(still->GetClip()->FindPart("box")->GetTime(), 0.0f);
}

TEST_F(SoundClipModelsTest, TheSoundModelFollowsItsState) {
    auto* hum = DynamicCast<CSoundModel>(animator_.GetModel("hum"));
    ASSERT_NE(hum, nullptr);
    TSoundChannel* channel = hum->GetChannel();
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(channel->HasStream());
    EXPECT_EQ(channel->GetCategory(), TSoundChannel::Effects);
    Frame();
    EXPECT_EQ(channel->GetState(), TSoundChannel::Stopped);

    struct SStep {
        float state;
        std::int32_t expected;
    } steps[] = {{1.0f, TSoundChannel::Playing}, {2.0f, TSoundChannel::Paused}, {2.0f, TSoundChannel::Paused},
                 {4.0f, TSoundChannel::Playing}, {0.0f, TSoundChannel::Stopped}, {1.0f, TSoundChannel::Playing}};
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.state);
        State("hum")->Set(step.state);
        Frame();
        EXPECT_EQ(channel->GetState(), step.expected);
    }
    // Left in state 1, the half-second sound starts again once it has ended.
    bool stopped = false;
    for (int i = 0; i < 20 && !stopped; ++i) {
        BassTestPump(2205, nullptr);
        TResourceManager::Get()->Update(0.05f);
        stopped = !channel->IsPlaying();
        animator_.UpdateModels(0.05f);
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(channel->IsPlaying());
}
