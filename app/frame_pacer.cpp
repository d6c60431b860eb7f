#include "app/frame_pacer.h"

#include <cstdint>

#include "foundation/utilities.h"
#include "platform/win32_system.h"

namespace {

// Milliseconds from a planned beginning to now; negative when now lies before it.
double Since(std::uint32_t beginMs, double beginFraction, std::uint32_t now) {
    return static_cast<double>(static_cast<std::int32_t>(now - beginMs)) - beginFraction;
}

}  // namespace

void TFramePacer::BeginFrame() {
    const std::uint32_t now = GetTimeMs();
    const double since = Since(beginMs_, beginFraction_, now);
    // A frame that begins more than a period away from its plan (the first, one after a long
    // frame or a pause) starts a new plan, so lost time is not made up by frames without sleep.
    if (!pacing_ || since > periodMs_ || since < -periodMs_) {
        beginMs_ = now;
        beginFraction_ = 0.0;
    }
}

std::uint32_t TFramePacer::EndFrame(bool presentWaits, int refreshHz) {
    pacing_ = !presentWaits;
    if (presentWaits) return 0;
    periodMs_ = 1000.0 / (refreshHz > 0 ? refreshHz : 60);
    const double wait = periodMs_ - Since(beginMs_, beginFraction_, GetTimeMs());
    // The next frame is planned one period after this one's beginning.
    const double next = beginFraction_ + periodMs_;
    const auto whole = static_cast<std::uint32_t>(next);
    beginMs_ += whole;
    beginFraction_ = next - whole;
    if (wait < 1.0) return 0;
    const auto sleep = static_cast<std::uint32_t>(wait);
    Sleep(sleep);
    return sleep;
}
