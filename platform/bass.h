// The audio library's calls that the engine makes, over libvorbisfile, SDL2 audio output and a
// mixer of our own.
//
// Output: 44,100 Hz stereo float. Streams are OGG Vorbis files decoded as they play (a few
// thousand frames of read-ahead, nothing decoded at creation), converted to the output by linear
// interpolation (any rate) and channel mapping (mono to both sides; of more than two channels
// only the first two are heard). The mixer runs from SDL's audio callback; when SDL opens no
// device it runs from its own clock thread, so channel states, slides and syncs behave as with
// sound. End syncs are called on the stand-in's own sync thread, never on the mixing thread, with
// the stand-in's lock released, so a sync procedure may call any of these functions.
//
// Left out: recording, samples, music modules, 3D, effects, plug-ins, devices other than the
// default one, memory and user streams, every attribute but the volume and every sync but the
// end sync.
#pragma once

#include "platform/win32_types.h"

#ifndef CALLBACK
#define CALLBACK
#endif

using QWORD = std::uint64_t;
using HSTREAM = DWORD;
using HSYNC = DWORD;
using HCHANNEL = DWORD;

// Error codes reported by BASS_ErrorGetCode, with the library's published values.
#define BASS_OK 0
#define BASS_ERROR_FILEOPEN 2   // the file could not be opened
#define BASS_ERROR_HANDLE 5     // not a valid stream or sync handle
#define BASS_ERROR_INIT 8       // BASS_Init has not succeeded
#define BASS_ERROR_START 9      // the output is paused: BASS_Start first
#define BASS_ERROR_ALREADY 14   // already initialised / already paused
#define BASS_ERROR_ILLTYPE 19   // an attribute or sync type that is not reproduced
#define BASS_ERROR_ILLPARAM 20  // a parameter that is not reproduced
#define BASS_ERROR_DEVICE 23    // illegal device number
#define BASS_ERROR_NOPLAY 24    // the channel is not playing
#define BASS_ERROR_FILEFORM 41  // not an OGG Vorbis file, or a damaged one

// Output and channel states answered by BASS_IsStarted and BASS_ChannelIsActive.
#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2
#define BASS_ACTIVE_PAUSED 3

// Stream flags.
#define BASS_SAMPLE_LOOP 4      // the stream starts again at its end
#define BASS_SAMPLE_FLOAT 256   // lengths and positions count 32-bit float samples, not 16-bit

#define BASS_POS_BYTE 0
#define BASS_ATTRIB_VOL 2
#define BASS_SYNC_END 2

// An end-of-stream notification: the sync, the stream, data (always 0 for an end) and the user
// value given to BASS_ChannelSetSync.
typedef void(CALLBACK SYNCPROC)(HSYNC handle, DWORD channel, DWORD data, void* user);

// Initialises the output: device -1 (the default device) or 1 (the first real device), at freq
// samples per second (the mix is always 44,100 Hz; SDL converts for the device). The output
// starts running and the sync thread starts. flags, win and clsid are accepted and ignored.
// FALSE with BASS_ERROR_ALREADY when already initialised, BASS_ERROR_DEVICE for another device
// number (device 0, the library's "no sound" device, is not reproduced). When SDL opens no audio
// device the call still succeeds and the mixer runs on its own clock.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* clsid);
// Frees the output and every stream and sync; syncs not yet called are dropped, a running one is
// waited for. FALSE with BASS_ERROR_INIT when not initialised. Must not be called from a sync.
BOOL BASS_Free();
// Pauses the whole output: no stream advances, no slide moves, no sync fires; positions are kept.
// FALSE with BASS_ERROR_INIT when not initialised; pausing a paused output succeeds.
BOOL BASS_Pause();
// Starts or resumes the output where it was paused. FALSE with BASS_ERROR_INIT when not
// initialised; starting a running output succeeds.
BOOL BASS_Start();
// BASS_ACTIVE_PLAYING while the output runs, BASS_ACTIVE_PAUSED after BASS_Pause,
// BASS_ACTIVE_STOPPED when not initialised.
DWORD BASS_IsStarted();
// The error code of the last call on this thread (BASS_OK after a success).
int BASS_ErrorGetCode();

// Opens the OGG Vorbis file `file` (a char path; mem must be FALSE, offset and length 0: the whole
// file) as a stopped stream at volume 1. flags: BASS_SAMPLE_LOOP and BASS_SAMPLE_FLOAT are kept,
// others are ignored. Only the headers are read here. 0 on failure: BASS_ERROR_INIT,
// BASS_ERROR_FILEOPEN (missing or unreadable), BASS_ERROR_FILEFORM (not OGG Vorbis, damaged
// headers), BASS_ERROR_ILLPARAM (memory or part of a file).
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                              DWORD flags);
// Frees the stream and its syncs. Waits for a sync procedure of this stream that is running on
// the sync thread, unless called from a sync procedure; a sync of it not yet called is dropped.
// FALSE with BASS_ERROR_HANDLE for an unknown handle.
BOOL BASS_StreamFree(HSTREAM handle);

// The stream's decoded length in bytes of its own format: frames × its channels × 2 (× 4 with
// BASS_SAMPLE_FLOAT). (QWORD)-1 with BASS_ERROR_HANDLE, or BASS_ERROR_ILLTYPE for a mode other
// than BASS_POS_BYTE.
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
// The playing position in the same bytes (where the next mixed frame comes from); (QWORD)-1 on
// the same errors.
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
// bytes of this stream's format in seconds (its own rate and channel count); a negative value
// with BASS_ERROR_HANDLE.
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);

// Plays the stream: from its start when restart is set, else from where it stopped or paused.
// A stream that played to its end starts again from its start without restart too. Playing a
// playing stream without restart changes nothing; with restart it jumps to the start. FALSE with
// BASS_ERROR_HANDLE, or BASS_ERROR_START while the output is paused.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
// Pauses a playing stream, keeping its position. FALSE with BASS_ERROR_NOPLAY when it is stopped,
// BASS_ERROR_ALREADY when it is paused, BASS_ERROR_HANDLE for an unknown handle.
BOOL BASS_ChannelPause(DWORD handle);
// Stops the stream, keeping its position (a later play without restart continues there). A
// stopped stream succeeds. FALSE with BASS_ERROR_HANDLE.
BOOL BASS_ChannelStop(DWORD handle);
// BASS_ACTIVE_PLAYING, BASS_ACTIVE_PAUSED or BASS_ACTIVE_STOPPED (also after the end, and for an
// unknown handle, with BASS_ERROR_HANDLE). A playing stream stays PLAYING while the whole output
// is paused. Never STALLED: decoding never falls behind the mix.
DWORD BASS_ChannelIsActive(DWORD handle);
// Sets the flags of `mask` to those in `flags`; only BASS_SAMPLE_LOOP can change. Answers the
// stream's flags after the change, (DWORD)-1 with BASS_ERROR_HANDLE.
DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask);

// Slides BASS_ATTRIB_VOL from its present value to value (negative counts as 0) linearly over
// time milliseconds of output; time 0 sets it at once. A new slide replaces a running one and
// starts from where that one was. Slides advance with the output's clock whatever the stream's
// state (a stream that is stopped or paused, or not yet played, still reaches its target), and
// stand still while the whole output is paused. FALSE with BASS_ERROR_HANDLE, or
// BASS_ERROR_ILLTYPE for another attribute.
BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time);
// TRUE while a slide of the attribute runs; FALSE when none runs or for an unknown handle.
BOOL BASS_ChannelIsSliding(DWORD handle, DWORD attrib);
// The present value of BASS_ATTRIB_VOL (along a running slide). FALSE with BASS_ERROR_HANDLE or
// BASS_ERROR_ILLTYPE.
BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);

// Sets an end sync (type BASS_SYNC_END; param ignored): proc is called on the sync thread each
// time the stream reaches its end, also at the end of every pass of a looping stream. Not a
// mix-time sync: it runs shortly after the end was mixed, with the stand-in's lock released.
// 0 with BASS_ERROR_HANDLE, or BASS_ERROR_ILLTYPE for another type or flag.
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
// Removes the sync: it is not called again. Waits for a sync procedure of this stream that is
// running, unless called from a sync procedure. FALSE with BASS_ERROR_HANDLE for an unknown
// stream or sync.
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);

// Not part of the library: how many times BASS_Pause and BASS_Start were called since the
// process started, successful or not, so that tests can see what reached the library.
struct SBassCallCounts {
    int pauses = 0;
    int starts = 0;
};
SBassCallCounts BassGetCallCounts();
