// The audio library's calls that the engine makes, over our own state.
//
// For now only the output's life is reproduced: initialising, freeing, pausing and starting the
// output, with the library's error codes. No device is opened and nothing is mixed yet; streams,
// channels and syncs come with the mixer.
#pragma once

#include "platform/win32_types.h"

// Error codes reported by BASS_ErrorGetCode, with the library's published values.
#define BASS_OK 0
#define BASS_ERROR_INIT 8      // BASS_Init has not succeeded
#define BASS_ERROR_ALREADY 14  // already initialised
#define BASS_ERROR_DEVICE 23   // illegal device number

// Output states answered by BASS_IsStarted.
#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_PAUSED 3

// Initialises the output: device -1 (the default device) or 1 (the first real device), at freq
// samples per second. The output starts running. flags, win and clsid are accepted and ignored.
// FALSE with BASS_ERROR_ALREADY when already initialised, BASS_ERROR_DEVICE for another device
// number (device 0, the library's "no sound" device, is not reproduced).
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* clsid);
// Frees the output. FALSE with BASS_ERROR_INIT when it was not initialised.
BOOL BASS_Free();
// Pauses the output (every playing channel stops advancing). FALSE with BASS_ERROR_INIT when
// not initialised; pausing a paused output succeeds.
BOOL BASS_Pause();
// Starts or resumes the output. FALSE with BASS_ERROR_INIT when not initialised; starting a
// running output succeeds.
BOOL BASS_Start();
// BASS_ACTIVE_PLAYING while the output runs, BASS_ACTIVE_PAUSED after BASS_Pause,
// BASS_ACTIVE_STOPPED when not initialised.
DWORD BASS_IsStarted();
// The error code of the last call on this thread (BASS_OK after a success).
int BASS_ErrorGetCode();

// Not part of the library: how many times BASS_Pause and BASS_Start were called since the
// process started, successful or not, so that tests can see what reached the library.
struct SBassCallCounts {
    int pauses = 0;
    int starts = 0;
};
SBassCallCounts BassGetCallCounts();
