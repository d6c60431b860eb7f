// Manual mixing for tests: the audio stand-in's own calls, not the library's. They let a test
// drive the mixer frame by frame, so that fades, gaps, loops and ends are checked exactly
// without waiting for real time.
#pragma once

#include "platform/win32_types.h"

// With manual on (call before BASS_Init), BASS_Init opens no audio device and the mix advances
// only through BassTestPump; with it off, the mixer runs from SDL's audio callback (or, with no
// device, from its own clock thread).
void BassTestUseManualClock(bool manual);
// Mixes `frames` output frames (44,100 Hz, stereo, interleaved float, -1..1) into `out`
// (2 * frames floats; out may be null), advancing positions and volume slides, and firing every
// sync that falls inside those frames on the stand-in's sync thread; returns after those sync
// procedures have returned.
void BassTestPump(DWORD frames, float* out);
// Seconds of output mixed so far in manual mode (frames / 44,100); frames pumped while the
// output is paused count too, as a device's clock runs on. Restarts at 0 with BASS_Init.
double BassTestMixedSeconds();
