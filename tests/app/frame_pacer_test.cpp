// The main loop's frame pacing on a test clock that runs with real time plus the work a test
// pretends each frame did: how long a frame is slept out, and that it is really slept.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "app/frame_pacer.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "platform/crt.h"
#include "platform/d3d9_device.h"

namespace {

class FramePacerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProcessClockForTesting([this] {
            const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
            return static_cast<std::uint32_t>(1000 + real) + work_;
        });
    }
    void TearDown() override { SetProcessClockForTesting({}); }

    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
    std::uint32_t work_ = 0;  // milliseconds of pretended work added to the clock
};

TEST_F(FramePacerTest, WithoutTheRetraceWaitAFrameLastsOneRefreshPeriod) {
    struct Case {
        bool presentWaits;
        int refreshHz;
        std::uint32_t workMs;
        std::uint32_t least, most;  // milliseconds slept
    } cases[] = {
        {false, 0, 5, 10, 12},    // unknown rate: 60 Hz, 16.7 ms
        {false, 60, 0, 15, 17},
        {false, 100, 4, 5, 6},
        {false, 60, 30, 0, 0},    // a frame longer than the period is not slept after
        {true, 60, 0, 0, 0},      // Present waits: nothing changes
    };
    for (const Case& c : cases) {
        TFramePacer pacer;
        pacer.BeginFrame();
        const std::uint32_t began = GetTimeMs();
        work_ += c.workMs;
        const auto before = Clock::now();
        const std::uint32_t slept = pacer.EndFrame(c.presentWaits, c.refreshHz);
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
        EXPECT_GE(slept, c.least) << c.refreshHz << " " << c.workMs;
        EXPECT_LE(slept, c.most) << c.refreshHz << " " << c.workMs;
        EXPECT_GE(real, static_cast<long long>(slept));  // really slept, not only answered
        // A slept frame ends a period after it began (to the clock's millisecond).
        const double period = 1000.0 / (c.refreshHz > 0 ? c.refreshHz : 60);
        if (slept > 0) {
            EXPECT_GE(GetTimeMs() - began + 1, static_cast<std::uint32_t>(period));
        }
    }
}

TEST_F(FramePacerTest, FramesKeepTheRateOnAverageAndALongFrameIsNotMadeUp) {
    TFramePacer pacer;
    const std::uint32_t began = GetTimeMs();
    for (int i = 0; i < 30; ++i) {
        pacer.BeginFrame();
        pacer.EndFrame(false, 60);
    }
    // Thirty frames of 16.67 ms: the whole-millisecond sleeps must not shorten them.
    EXPECT_GE(GetTimeMs() - began, 499u);

    // After a frame of 100 ms the next frames are paced from their own beginnings again.
    pacer.BeginFrame();
    work_ += 100;
    EXPECT_EQ(pacer.EndFrame(false, 60), 0u);
    pacer.BeginFrame();
    EXPECT_GE(pacer.EndFrame(false, 60), 15u);
}

// Without a device nothing waits for the retrace, so the loop paces itself.
TEST(PresentRetrace, NoDeviceNeverWaits) {
    EXPECT_EQ(D3D9PresentWaitsForRetrace(nullptr), FALSE);
    TRenderer renderer;
    EXPECT_FALSE(renderer.PresentWaitsForRetrace());
    EXPECT_GE(renderer.GetRefreshRate(), 0);
}

}  // namespace
