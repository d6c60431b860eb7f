#include "platform/bass.h"

#include <atomic>
#include <mutex>

namespace {

struct SOutput {
    std::mutex lock;
    bool initialised = false;
    bool paused = false;
    DWORD frequency = 0;
};

SOutput& Output() {
    static SOutput output;
    return output;
}

thread_local int lastError = BASS_OK;
std::atomic<int> pauseCalls{0};
std::atomic<int> startCalls{0};

BOOL Fail(int code) {
    lastError = code;
    return FALSE;
}

BOOL Succeed() {
    lastError = BASS_OK;
    return TRUE;
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND, const void*) {
    SOutput& output = Output();
    std::lock_guard<std::mutex> guard(output.lock);
    if (device != -1 && device != 1) return Fail(BASS_ERROR_DEVICE);
    if (output.initialised) return Fail(BASS_ERROR_ALREADY);
    output.initialised = true;
    output.paused = false;
    output.frequency = freq;
    return Succeed();
}

BOOL BASS_Free() {
    SOutput& output = Output();
    std::lock_guard<std::mutex> guard(output.lock);
    if (!output.initialised) return Fail(BASS_ERROR_INIT);
    output.initialised = false;
    output.paused = false;
    return Succeed();
}

BOOL BASS_Pause() {
    ++pauseCalls;
    SOutput& output = Output();
    std::lock_guard<std::mutex> guard(output.lock);
    if (!output.initialised) return Fail(BASS_ERROR_INIT);
    output.paused = true;
    return Succeed();
}

BOOL BASS_Start() {
    ++startCalls;
    SOutput& output = Output();
    std::lock_guard<std::mutex> guard(output.lock);
    if (!output.initialised) return Fail(BASS_ERROR_INIT);
    output.paused = false;
    return Succeed();
}

DWORD BASS_IsStarted() {
    SOutput& output = Output();
    std::lock_guard<std::mutex> guard(output.lock);
    lastError = BASS_OK;
    if (!output.initialised) return BASS_ACTIVE_STOPPED;
    return output.paused ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING;
}

int BASS_ErrorGetCode() { return lastError; }

SBassCallCounts BassGetCallCounts() {
    SBassCallCounts counts;
    counts.pauses = pauseCalls.load();
    counts.starts = startCalls.load();
    return counts;
}

// Manual mixing arrives with the mixer; until then the clock only counts.
#include "platform/bass_test.h"
namespace {
bool manualClock = false;
DWORD mixedFrames = 0;
}  // namespace
void BassTestUseManualClock(bool manual) { manualClock = manual; }
void BassTestPump(DWORD frames, float* out) {
    if (out)
        for (DWORD i = 0; i < frames * 2; ++i) out[i] = 0.0f;
    mixedFrames += frames;
}
double BassTestMixedSeconds() { return mixedFrames / 44100.0; }
