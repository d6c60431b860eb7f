// CPU time to produce one second of sound from 32 OGG Vorbis files that all play at once, each
// fading in over that second: mixed by the audio stand-in (through its manual pump, in device-
// sized blocks of 1,024 frames) and by SDL_mixer (on SDL's dummy driver, which runs its callback
// in real time). Both outputs are 44,100 Hz stereo float and both sides decode every file in
// full: the stand-in while it mixes, SDL_mixer when it loads its chunks, so each iteration holds
// opening, decoding and mixing of the same 32 seconds of sound. Times are the process's CPU time
// (all threads), so SDL's audio thread counts. Prints both figures and their ratio.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/bass.h"
#include "platform/bass_test.h"
#include "tests/support/ogg_writer.h"

namespace {

constexpr int kStreams = 32;
constexpr int kRate = 44100;
constexpr DWORD kBlock = 1024;

std::filesystem::path folder;
std::vector<std::string> files;
double standInCpuMs = 0.0;
double sdlMixerCpuMs = 0.0;

double CpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

bool MakeFiles() {
    folder = std::filesystem::temp_directory_path() / "velmora_mixer_benchmark";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kStreams; ++i) {
        const auto path = folder / ("tone" + std::to_string(i) + ".ogg");
        // One second each, a different tone each, some noise so the encoder has work to keep.
        std::vector<float> samples = testing_support::SineSamples(kRate, 2, kRate, 220.0 + 37.0 * i, 0.4);
        std::uint32_t seed = 977u * (i + 1);
        for (float& s : samples) {
            seed = seed * 1664525u + 1013904223u;
            s += 0.05f * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
        }
        if (!testing_support::WriteOggFile(path, kRate, 2, samples)) return false;
        files.push_back(path.string());
    }
    return true;
}

void StandInMix(benchmark::State& state) {
    BassTestUseManualClock(true);
    if (!BASS_Init(-1, kRate, 0, nullptr, nullptr)) {
        state.SkipWithError("BASS_Init failed");
        return;
    }
    std::vector<float> out(kBlock * 2);
    double total = 0.0;
    for (auto _ : state) {
        const double start = CpuMs();
        std::vector<HSTREAM> streams;
        for (const std::string& file : files) {
            const HSTREAM stream = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, 0);
            BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 0.0f, 0);
            BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 1.0f / kStreams * 4, 1000);
            BASS_ChannelPlay(stream, FALSE);
            streams.push_back(stream);
        }
        for (DWORD done = 0; done < kRate; done += kBlock)
            BassTestPump(std::min<DWORD>(kBlock, kRate - done), out.data());
        benchmark::DoNotOptimize(out.data());
        for (HSTREAM stream : streams) BASS_StreamFree(stream);
        total += CpuMs() - start;
    }
    standInCpuMs = total / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_s_of_sound"] = standInCpuMs;
    BASS_Free();
    BassTestUseManualClock(false);
}

struct SPostMixCount {
    std::mutex lock;
    std::condition_variable done;
    long frames = 0;
};
SPostMixCount postMix;

void SDLCALL CountFrames(void*, Uint8*, int bytes) {
    std::lock_guard<std::mutex> guard(postMix.lock);
    postMix.frames += bytes / static_cast<int>(2 * sizeof(float));
    postMix.done.notify_all();
}

void SdlMixerMix(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        state.SkipWithError("SDL audio could not start");
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(kRate, AUDIO_F32SYS, 2, kBlock) != 0) {
        state.SkipWithError(Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kStreams);
    Mix_SetPostMix(CountFrames, nullptr);
    double total = 0.0;
    for (auto _ : state) {
        const double start = CpuMs();
        std::vector<Mix_Chunk*> chunks;
        for (const std::string& file : files) {
            Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
            if (!chunk) {
                state.SkipWithError(Mix_GetError());
                break;
            }
            Mix_VolumeChunk(chunk, MIX_MAX_VOLUME * 4 / kStreams);
            chunks.push_back(chunk);
        }
        {
            std::unique_lock<std::mutex> guard(postMix.lock);
            postMix.frames = 0;
        }
        for (size_t i = 0; i < chunks.size(); ++i)
            Mix_FadeInChannel(static_cast<int>(i), chunks[i], 0, 1000);
        {
            std::unique_lock<std::mutex> guard(postMix.lock);
            postMix.done.wait_for(guard, std::chrono::seconds(5),
                                  [] { return postMix.frames >= kRate; });
        }
        Mix_HaltChannel(-1);
        for (Mix_Chunk* chunk : chunks) Mix_FreeChunk(chunk);
        total += CpuMs() - start;
    }
    sdlMixerCpuMs = total / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_s_of_sound"] = sdlMixerCpuMs;
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

BENCHMARK(StandInMix)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(20);
// Each iteration takes one second of real time: SDL's dummy driver plays at the output's pace.
BENCHMARK(SdlMixerMix)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (!MakeFiles()) {
        std::fprintf(stderr, "the OGG files could not be written\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (standInCpuMs > 0.0 && sdlMixerCpuMs > 0.0)
        std::printf("CPU per second of sound, %d streams: stand-in %.2f ms, SDL_mixer %.2f ms; "
                    "stand-in / SDL_mixer: %.2f\n",
                    kStreams, standInCpuMs, sdlMixerCpuMs, standInCpuMs / sdlMixerCpuMs);
    return 0;
}
