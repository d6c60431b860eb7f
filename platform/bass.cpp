// The mixer behind the audio library's calls.
//
// One lock (SMixer::lock) guards every stream, sync and the sync queue. Mixing runs under it;
// end syncs found while mixing are queued and called by the sync thread with the lock released.
#include "platform/bass.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bass_test.h"

namespace {

constexpr int kOutputRate = 44100;
// Frames decoded ahead of the mix per stream.
constexpr int kReadAheadFrames = 4096;

struct SSync {
    HSYNC handle = 0;
    SYNCPROC* proc = nullptr;
    void* user = nullptr;
};

struct SStream {
    OggVorbis_File file{};
    bool fileOpen = false;
    int rate = 0;
    int channels = 0;
    DWORD flags = 0;
    QWORD totalFrames = 0;

    DWORD state = BASS_ACTIVE_STOPPED;
    bool ended = false;  // stopped by reaching its end

    // Playing position: the source frame `frame` plus phase / 44,100 of the next one.
    QWORD frame = 0;
    DWORD phase = 0;
    QWORD decoderFrame = 0;  // the decoder's next frame (where the read-ahead ends)

    // Read-ahead: stereo frames [bufferStart, bufferStart + bufferFrames) of the source, with
    // one guard frame after them once the last frame is in (so interpolation may read one on).
    std::vector<float> buffer;
    QWORD bufferStart = 0;
    size_t bufferFrames = 0;

    // Volume slide in output frames: value = from + (to - from) × done / length.
    float volume = 1.0f;
    float slideFrom = 1.0f;
    float slideTo = 1.0f;
    QWORD slideLength = 0;
    QWORD slideDone = 0;

    std::vector<SSync> syncs;

    ~SStream() {
        if (fileOpen) ov_clear(&file);
    }

    int BytesPerFrame() const { return channels * ((flags & BASS_SAMPLE_FLOAT) ? 4 : 2); }
    bool Sliding() const { return slideDone < slideLength; }
    float VolumeAt(QWORD done) const {
        if (done >= slideLength) return slideTo;
        return slideFrom + (slideTo - slideFrom) * static_cast<float>(
                                                       static_cast<double>(done) / slideLength);
    }
};

struct SSyncEvent {
    HSTREAM stream = 0;
    HSYNC sync = 0;
};

struct SMixer {
    std::mutex lock;
    bool initialised = false;
    bool paused = false;
    bool manual = false;
    std::map<DWORD, std::unique_ptr<SStream>> streams;
    DWORD nextHandle = 0x10000;
    DWORD nextSync = 1;
    QWORD mixedFrames = 0;
    std::vector<float> scratch;

    SDL_AudioDeviceID device = 0;
    bool sdlAudio = false;
    std::thread clockThread;
    bool clockQuit = false;
    std::condition_variable clockWake;

    std::thread syncThread;
    std::thread::id syncThreadId;
    bool syncQuit = false;
    std::deque<SSyncEvent> syncQueue;
    QWORD syncsPosted = 0;
    QWORD syncsDone = 0;
    HSTREAM runningSyncStream = 0;
    std::condition_variable syncWake;
    std::condition_variable syncIdle;
};

// Never destroyed: the audio and sync threads of an output that was not freed may still run
// while the process exits.
SMixer& Mixer() {
    static SMixer* mixer = new SMixer;
    return *mixer;
}

std::atomic<bool> manualClockWanted{false};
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

SStream* FindLocked(SMixer& mixer, DWORD handle) {
    auto found = mixer.streams.find(handle);
    return found == mixer.streams.end() ? nullptr : found->second.get();
}

// Waits until no sync procedure of `stream` runs, unless this is the sync thread itself (a sync
// procedure calling in, which must not wait for itself).
void WaitForSyncOfLocked(SMixer& mixer, std::unique_lock<std::mutex>& guard, HSTREAM stream) {
    if (std::this_thread::get_id() == mixer.syncThreadId) return;
    mixer.syncIdle.wait(guard, [&] { return mixer.runningSyncStream != stream; });
}

// Restarts decoding at the source's first frame.
void RewindLocked(SStream& stream) {
    // A read-ahead that still starts at the first frame is kept (short loops never seek).
    if (stream.bufferStart != 0) {
        ov_pcm_seek(&stream.file, 0);
        stream.decoderFrame = 0;
        stream.bufferStart = 0;
        stream.bufferFrames = 0;
    }
    stream.frame = 0;
    stream.phase = 0;
}

// Keeps the frames from stream.frame on and decodes up to the read-ahead size behind them. A
// decoder that ends (or fails) before the announced length shortens the stream, so a damaged
// file still ends.
void FillLocked(SStream& stream) {
    if (stream.frame < stream.bufferStart) {
        // Behind the read-ahead: decode again from the position.
        ov_pcm_seek(&stream.file, static_cast<ogg_int64_t>(stream.frame));
        stream.decoderFrame = stream.frame;
        stream.bufferStart = stream.frame;
        stream.bufferFrames = 0;
    }
    const size_t keepFrom = static_cast<size_t>(
        std::min<QWORD>(stream.frame - stream.bufferStart, stream.bufferFrames));
    float* data = stream.buffer.data();
    const size_t kept = stream.bufferFrames - keepFrom;
    std::copy(data + keepFrom * 2, data + (keepFrom + kept) * 2, data);
    stream.bufferStart += keepFrom;
    stream.bufferFrames = kept;
    int failures = 0;
    while (stream.bufferFrames < static_cast<size_t>(kReadAheadFrames) &&
           stream.decoderFrame < stream.totalFrames) {
        float** pcm = nullptr;
        int section = 0;
        const int want = kReadAheadFrames - static_cast<int>(stream.bufferFrames);
        const long got = ov_read_float(&stream.file, &pcm, want, &section);
        if (got == OV_HOLE && ++failures < 8) continue;  // a gap in the data: read on
        if (got <= 0) {
            stream.totalFrames = stream.decoderFrame;  // ended early: the end is here
            break;
        }
        const vorbis_info* info = ov_info(&stream.file, -1);
        const int sourceChannels = info ? std::min(info->channels, stream.channels) : 1;
        const float* left = pcm[0];
        const float* right = sourceChannels > 1 ? pcm[1] : pcm[0];
        const size_t count = std::min<QWORD>(static_cast<QWORD>(got),
                                             stream.totalFrames - stream.decoderFrame);
        float* out = data + stream.bufferFrames * 2;
        for (size_t i = 0; i < count; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
        stream.bufferFrames += count;
        stream.decoderFrame += count;
    }
    if (stream.decoderFrame >= stream.totalFrames) {
        // Guard frame: the last frame again, for interpolation past the end.
        float* guard = data + stream.bufferFrames * 2;
        guard[0] = stream.bufferFrames ? guard[-2] : 0.0f;
        guard[1] = stream.bufferFrames ? guard[-1] : 0.0f;
    }
}

// Mixes up to `frames` output frames of a playing stream into out (stereo, added), starting at
// output frame `offset` of the block (for its volume), and queues its end syncs. Returns when
// the block is done or the stream has stopped at its end.
void RenderLocked(SMixer& mixer, HSTREAM handle, SStream& stream, float* out, DWORD frames) {
    DWORD done = 0;
    for (;;) {
        // An end is handled as soon as its last frame is mixed, so an end on the block's last
        // frame fires with this block.
        if (stream.frame >= stream.totalFrames) {
            for (const SSync& sync : stream.syncs) {
                mixer.syncQueue.push_back({handle, sync.handle});
                ++mixer.syncsPosted;
            }
            if ((stream.flags & BASS_SAMPLE_LOOP) && stream.totalFrames > 0) {
                RewindLocked(stream);
            } else {
                stream.state = BASS_ACTIVE_STOPPED;
                stream.ended = true;
                return;
            }
        }
        if (done >= frames) return;
        const QWORD bufferEnd = stream.bufferStart + stream.bufferFrames;
        const bool lastIn = stream.decoderFrame >= stream.totalFrames;
        // Interpolation reads frame and frame + 1: the next frame must be in the read-ahead (or
        // be the guard frame after the last one).
        if (stream.frame < stream.bufferStart || stream.frame + 1 >= bufferEnd + (lastIn ? 1 : 0)) {
            FillLocked(stream);
            continue;
        }
        // Output frames that stay inside the read-ahead and before the end. Positions count in
        // 1/44,100 of a source frame (frame plus phase), so every rate steps exactly.
        const QWORD limit = std::min<QWORD>(lastIn ? bufferEnd : bufferEnd - 1, stream.totalFrames);
        const QWORD rate = static_cast<QWORD>(stream.rate);
        const QWORD room = (limit - stream.frame) * kOutputRate - stream.phase;
        DWORD count = static_cast<DWORD>(std::min<QWORD>(frames - done, (room + rate - 1) / rate));
        // The volume is linear along the slide, constant after it: split the run at its end.
        const QWORD slideAt = stream.slideDone + done;
        const float volume = stream.VolumeAt(slideAt);
        float delta = 0.0f;
        if (slideAt < stream.slideLength) {
            count = static_cast<DWORD>(std::min<QWORD>(count, stream.slideLength - slideAt));
            delta = (stream.slideTo - stream.slideFrom) / static_cast<float>(stream.slideLength);
        }
        const float* source = stream.buffer.data() + (stream.frame - stream.bufferStart) * 2;
        float* target = out + done * 2;
        if (stream.rate == kOutputRate) {
            for (DWORD i = 0; i < count; ++i) {
                const float v = volume + delta * static_cast<float>(i);
                target[2 * i] += source[2 * i] * v;
                target[2 * i + 1] += source[2 * i + 1] * v;
            }
            stream.frame += count;
        } else {
            constexpr float kPhaseScale = 1.0f / kOutputRate;
            DWORD phase = stream.phase;
            size_t index = 0;
            for (DWORD i = 0; i < count; ++i) {
                const float v = volume + delta * static_cast<float>(i);
                const float t = static_cast<float>(phase) * kPhaseScale;
                const float* a = source + index * 2;
                target[2 * i] += (a[0] + (a[2] - a[0]) * t) * v;
                target[2 * i + 1] += (a[1] + (a[3] - a[1]) * t) * v;
                phase += stream.rate;
                while (phase >= static_cast<DWORD>(kOutputRate)) {
                    phase -= kOutputRate;
                    ++index;
                }
            }
            stream.frame += index;
            stream.phase = phase;
        }
        done += count;
    }
}

// Mixes `frames` output frames into out (2 × frames floats, or null to discard), advancing
// positions and slides, and queues the syncs that fall in them. A paused output gives silence
// and moves nothing.
void MixLocked(SMixer& mixer, float* out, DWORD frames) {
    if (out) std::fill(out, out + frames * 2, 0.0f);
    if (mixer.paused || frames == 0) return;
    // Without an output buffer the streams are still decoded, to keep decoder and position
    // together; a scratch buffer takes the samples.
    float* target = out;
    if (!target) {
        mixer.scratch.assign(static_cast<size_t>(frames) * 2, 0.0f);
        target = mixer.scratch.data();
    }
    for (auto& [handle, stream] : mixer.streams) {
        if (stream->state == BASS_ACTIVE_PLAYING)
            RenderLocked(mixer, handle, *stream, target, frames);
        if (stream->Sliding()) {
            stream->slideDone = std::min<QWORD>(stream->slideDone + frames, stream->slideLength);
            stream->volume = stream->VolumeAt(stream->slideDone);
        }
    }
    if (out)
        for (DWORD i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    if (!mixer.syncQueue.empty()) mixer.syncWake.notify_all();
}

void SyncThreadMain() {
    SMixer& mixer = Mixer();
    std::unique_lock<std::mutex> guard(mixer.lock);
    for (;;) {
        mixer.syncWake.wait(guard, [&] { return mixer.syncQuit || !mixer.syncQueue.empty(); });
        if (mixer.syncQuit) break;
        const SSyncEvent event = mixer.syncQueue.front();
        mixer.syncQueue.pop_front();
        // The sync may have been removed, or its stream freed, since it was queued.
        SYNCPROC* proc = nullptr;
        void* user = nullptr;
        if (SStream* stream = FindLocked(mixer, event.stream)) {
            for (const SSync& sync : stream->syncs)
                if (sync.handle == event.sync) {
                    proc = sync.proc;
                    user = sync.user;
                }
        }
        if (proc) {
            mixer.runningSyncStream = event.stream;
            guard.unlock();
            proc(event.sync, event.stream, 0, user);
            guard.lock();
            mixer.runningSyncStream = 0;
        }
        ++mixer.syncsDone;
        mixer.syncIdle.notify_all();
    }
}

void SDLCALL AudioCallback(void*, Uint8* bytes, int length) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    MixLocked(mixer, reinterpret_cast<float*>(bytes),
              static_cast<DWORD>(length / static_cast<int>(2 * sizeof(float))));
}

// The mixer's clock when SDL opened no device: mixes, and discards, what real time asks for.
void ClockThreadMain() {
    SMixer& mixer = Mixer();
    std::unique_lock<std::mutex> guard(mixer.lock);
    auto last = std::chrono::steady_clock::now();
    double owed = 0.0;
    while (!mixer.clockQuit) {
        mixer.clockWake.wait_for(guard, std::chrono::milliseconds(10));
        const auto now = std::chrono::steady_clock::now();
        owed += std::chrono::duration<double>(now - last).count() * kOutputRate;
        last = now;
        const DWORD frames = static_cast<DWORD>(std::min(owed, static_cast<double>(kOutputRate)));
        owed -= frames;
        MixLocked(mixer, nullptr, frames);
    }
}

bool OpenDevice(SMixer& mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    mixer.sdlAudio = true;
    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = AudioCallback;
    SDL_AudioSpec obtained{};
    mixer.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (mixer.device == 0) return false;
    SDL_PauseAudioDevice(mixer.device, 0);
    return true;
}

}  // namespace

BOOL BASS_Init(int device, DWORD, DWORD, HWND, const void*) {
    SMixer& mixer = Mixer();
    std::unique_lock<std::mutex> guard(mixer.lock);
    if (device != -1 && device != 1) return Fail(BASS_ERROR_DEVICE);
    if (mixer.initialised) return Fail(BASS_ERROR_ALREADY);
    mixer.initialised = true;
    mixer.paused = false;
    mixer.manual = manualClockWanted.load();
    mixer.mixedFrames = 0;
    mixer.syncQuit = false;
    mixer.clockQuit = false;
    mixer.syncThread = std::thread(SyncThreadMain);
    mixer.syncThreadId = mixer.syncThread.get_id();
    if (!mixer.manual) {
        // The callback takes the lock: open the device without holding it.
        guard.unlock();
        const bool opened = OpenDevice(mixer);
        guard.lock();
        if (!opened) mixer.clockThread = std::thread(ClockThreadMain);
    }
    return Succeed();
}

BOOL BASS_Free() {
    SMixer& mixer = Mixer();
    std::unique_lock<std::mutex> guard(mixer.lock);
    if (!mixer.initialised) return Fail(BASS_ERROR_INIT);
    mixer.initialised = false;
    // Stop the mixing threads first (each takes the lock), then the sync thread.
    const SDL_AudioDeviceID device = mixer.device;
    mixer.device = 0;
    mixer.clockQuit = true;
    mixer.syncQuit = true;
    mixer.clockWake.notify_all();
    mixer.syncWake.notify_all();
    mixer.syncIdle.notify_all();
    std::thread clock = std::move(mixer.clockThread);
    std::thread sync = std::move(mixer.syncThread);
    guard.unlock();
    if (device != 0) SDL_CloseAudioDevice(device);
    if (mixer.sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (clock.joinable()) clock.join();
    if (sync.joinable()) {
        // Called from a sync procedure (not supported, but not fatal): the thread ends by itself.
        if (sync.get_id() == std::this_thread::get_id()) sync.detach();
        else sync.join();
    }
    guard.lock();
    mixer.sdlAudio = false;
    mixer.syncThreadId = std::thread::id();
    mixer.syncQueue.clear();
    mixer.syncsDone = mixer.syncsPosted;
    std::map<DWORD, std::unique_ptr<SStream>> streams;
    streams.swap(mixer.streams);
    mixer.paused = false;
    guard.unlock();
    streams.clear();
    return Succeed();
}

BOOL BASS_Pause() {
    ++pauseCalls;
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!mixer.initialised) return Fail(BASS_ERROR_INIT);
    mixer.paused = true;
    return Succeed();
}

BOOL BASS_Start() {
    ++startCalls;
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!mixer.initialised) return Fail(BASS_ERROR_INIT);
    mixer.paused = false;
    return Succeed();
}

DWORD BASS_IsStarted() {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    lastError = BASS_OK;
    if (!mixer.initialised) return BASS_ACTIVE_STOPPED;
    return mixer.paused ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING;
}

int BASS_ErrorGetCode() { return lastError; }

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length,
                              DWORD flags) {
    SMixer& mixer = Mixer();
    {
        std::lock_guard<std::mutex> guard(mixer.lock);
        if (!mixer.initialised) return Fail(BASS_ERROR_INIT);
    }
    if (mem || offset != 0 || length != 0 || !file) return Fail(BASS_ERROR_ILLPARAM);
    // A folder opens for reading on Linux but is no file to play.
    std::error_code error;
    if (!std::filesystem::is_regular_file(static_cast<const char*>(file), error))
        return Fail(BASS_ERROR_FILEOPEN);
    std::FILE* handle = std::fopen(static_cast<const char*>(file), "rb");
    if (!handle) return Fail(BASS_ERROR_FILEOPEN);
    auto stream = std::make_unique<SStream>();
    // The decoder owns the FILE once it accepts it; a refused one is closed here.
    if (ov_open_callbacks(handle, &stream->file, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
        std::fclose(handle);
        return Fail(BASS_ERROR_FILEFORM);
    }
    stream->fileOpen = true;
    const vorbis_info* info = ov_info(&stream->file, -1);
    const ogg_int64_t total = ov_pcm_total(&stream->file, -1);
    if (!info || info->channels <= 0 || info->rate <= 0 || total < 0)
        return Fail(BASS_ERROR_FILEFORM);
    stream->rate = static_cast<int>(info->rate);
    stream->channels = info->channels;
    stream->totalFrames = static_cast<QWORD>(total);
    stream->flags = flags & (BASS_SAMPLE_LOOP | BASS_SAMPLE_FLOAT);
    stream->buffer.assign((kReadAheadFrames + 1) * 2, 0.0f);

    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!mixer.initialised) return Fail(BASS_ERROR_INIT);
    DWORD handleValue = mixer.nextHandle++;
    if (mixer.nextHandle == 0) mixer.nextHandle = 0x10000;
    mixer.streams[handleValue] = std::move(stream);
    lastError = BASS_OK;
    return handleValue;
}

BOOL BASS_StreamFree(HSTREAM handle) {
    SMixer& mixer = Mixer();
    std::unique_lock<std::mutex> guard(mixer.lock);
    if (!FindLocked(mixer, handle)) return Fail(BASS_ERROR_HANDLE);
    WaitForSyncOfLocked(mixer, guard, handle);
    auto found = mixer.streams.find(handle);
    if (found == mixer.streams.end()) return Fail(BASS_ERROR_HANDLE);  // freed while waiting
    std::unique_ptr<SStream> stream = std::move(found->second);
    mixer.streams.erase(found);
    guard.unlock();
    stream.reset();  // closes the decoder outside the lock
    return Succeed();
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    const SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE), static_cast<QWORD>(-1);
    if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_ILLTYPE), static_cast<QWORD>(-1);
    lastError = BASS_OK;
    return stream->totalFrames * stream->BytesPerFrame();
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    const SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE), static_cast<QWORD>(-1);
    if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_ILLTYPE), static_cast<QWORD>(-1);
    lastError = BASS_OK;
    return std::min(stream->frame, stream->totalFrames) * stream->BytesPerFrame();
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    const SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE), -1.0;
    lastError = BASS_OK;
    return static_cast<double>(pos) / (static_cast<double>(stream->BytesPerFrame()) * stream->rate);
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE);
    if (mixer.paused) return Fail(BASS_ERROR_START);
    if (restart || stream->ended) RewindLocked(*stream);
    stream->ended = false;
    stream->state = BASS_ACTIVE_PLAYING;
    return Succeed();
}

BOOL BASS_ChannelPause(DWORD handle) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE);
    if (stream->state == BASS_ACTIVE_PAUSED) return Fail(BASS_ERROR_ALREADY);
    if (stream->state != BASS_ACTIVE_PLAYING) return Fail(BASS_ERROR_NOPLAY);
    stream->state = BASS_ACTIVE_PAUSED;
    return Succeed();
}

BOOL BASS_ChannelStop(DWORD handle) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE);
    stream->state = BASS_ACTIVE_STOPPED;
    return Succeed();
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    const SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE), static_cast<DWORD>(BASS_ACTIVE_STOPPED);
    lastError = BASS_OK;
    return stream->state;
}

DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE), static_cast<DWORD>(-1);
    const DWORD changeable = mask & BASS_SAMPLE_LOOP;
    stream->flags = (stream->flags & ~changeable) | (flags & changeable);
    lastError = BASS_OK;
    return stream->flags;
}

BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE);
    if (attrib != BASS_ATTRIB_VOL) return Fail(BASS_ERROR_ILLTYPE);
    value = std::max(value, 0.0f);
    stream->slideFrom = stream->volume;
    stream->slideTo = value;
    stream->slideLength = (static_cast<QWORD>(time) * kOutputRate + 500) / 1000;
    stream->slideDone = 0;
    if (stream->slideLength == 0) stream->volume = value;
    return Succeed();
}

BOOL BASS_ChannelIsSliding(DWORD handle, DWORD attrib) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    const SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE);
    lastError = BASS_OK;
    return attrib == BASS_ATTRIB_VOL && stream->Sliding() ? TRUE : FALSE;
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    const SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE);
    if (attrib != BASS_ATTRIB_VOL || !value) return Fail(BASS_ERROR_ILLTYPE);
    *value = stream->volume;
    return Succeed();
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD, SYNCPROC* proc, void* user) {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE);
    if (type != BASS_SYNC_END || !proc) return Fail(BASS_ERROR_ILLTYPE);
    const HSYNC sync = mixer.nextSync++;
    if (mixer.nextSync == 0) mixer.nextSync = 1;
    stream->syncs.push_back({sync, proc, user});
    lastError = BASS_OK;
    return sync;
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync) {
    SMixer& mixer = Mixer();
    std::unique_lock<std::mutex> guard(mixer.lock);
    if (!FindLocked(mixer, handle)) return Fail(BASS_ERROR_HANDLE);
    WaitForSyncOfLocked(mixer, guard, handle);
    SStream* stream = FindLocked(mixer, handle);
    if (!stream) return Fail(BASS_ERROR_HANDLE);
    auto found = std::find_if(stream->syncs.begin(), stream->syncs.end(),
                              [&](const SSync& s) { return s.handle == sync; });
    if (found == stream->syncs.end()) return Fail(BASS_ERROR_HANDLE);
    stream->syncs.erase(found);
    return Succeed();
}

SBassCallCounts BassGetCallCounts() {
    SBassCallCounts counts;
    counts.pauses = pauseCalls.load();
    counts.starts = startCalls.load();
    return counts;
}

void BassTestUseManualClock(bool manual) { manualClockWanted = manual; }

void BassTestPump(DWORD frames, float* out) {
    SMixer& mixer = Mixer();
    std::unique_lock<std::mutex> guard(mixer.lock);
    if (!mixer.initialised || !mixer.manual) {
        if (out) std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    MixLocked(mixer, out, frames);
    mixer.mixedFrames += frames;
    const QWORD posted = mixer.syncsPosted;
    if (std::this_thread::get_id() == mixer.syncThreadId) return;
    mixer.syncIdle.wait(guard, [&] { return mixer.syncsDone >= posted || !mixer.initialised; });
}

double BassTestMixedSeconds() {
    SMixer& mixer = Mixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    return static_cast<double>(mixer.mixedFrames) / kOutputRate;
}
