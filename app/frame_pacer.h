// Frame pacing of the main loop where Present does not wait for the display's retrace (the swap
// interval could not be set, as with software OpenGL on X): each frame then takes at least one
// refresh period, slept out rather than spun. With the retrace wait working nothing is slept.
// Time is read from GetTimeMs only; the frames' time steps are not touched.
#pragma once

#include <cstdint>

class TFramePacer {
public:
    // As a frame begins, before its tick.
    void BeginFrame();
    // After the tick. When presentWaits is false, sleeps until one refresh period (1000 /
    // refreshHz ms; 60 Hz when refreshHz is not positive) has passed since the frame began.
    // Frames are measured from where the previous one should have begun, so the whole-millisecond
    // clock and sleep keep the right rate on average. Answers the milliseconds slept.
    std::uint32_t EndFrame(bool presentWaits, int refreshHz);

private:
    // The frame's planned beginning: a clock reading and a fraction of a millisecond after it.
    std::uint32_t beginMs_ = 0;
    double beginFraction_ = 0.0;
    double periodMs_ = 1000.0 / 60.0;
    bool pacing_ = false;
};
