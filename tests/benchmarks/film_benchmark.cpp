// A 1280 x 720 VP8 film made by libvpx's encoder at its usual settings (a moving picture with
// fine detail, one key frame), played two ways in alternating rounds: the engine's frame (the
// decode driver's decode and its I420 to B, G, R, A conversion into a frame buffer), and libvpx's
// decode alone of the same compressed frames, which is what any player pays at least. Reported:
// milliseconds per frame of each and their ratio (the median of the rounds' ratios).
#include <benchmark/benchmark.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/benchmarks/median.h"
#include "tests/support/film_writer.h"
#include "video/decode_driver.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 48, kRounds = 7;

// A drifting pattern of bands with a little texture, so the encoder has real work to describe.
std::vector<testing_support::SI420Picture> Pictures() {
    std::vector<testing_support::SI420Picture> pictures(kFrames);
    const int cw = (kWidth + 1) / 2, ch = (kHeight + 1) / 2;
    for (int k = 0; k < kFrames; ++k) {
        auto& p = pictures[static_cast<std::size_t>(k)];
        p.y.resize(static_cast<std::size_t>(kWidth) * kHeight);
        p.u.resize(static_cast<std::size_t>(cw) * ch);
        p.v.resize(p.u.size());
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kWidth; ++c)
                p.y[static_cast<std::size_t>(r) * kWidth + c] =
                    static_cast<std::uint8_t>((c + 3 * k) / 3 + (r * 7 + c * 13) % 23 + ((r + k) & 32));
        for (int r = 0; r < ch; ++r)
            for (int c = 0; c < cw; ++c) {
                p.u[static_cast<std::size_t>(r) * cw + c] = static_cast<std::uint8_t>(64 + (c + k) % 128);
                p.v[static_cast<std::size_t>(r) * cw + c] = static_cast<std::uint8_t>(192 - (r + 2 * k) % 128);
            }
    }
    return pictures;
}

struct Film {
    std::vector<std::string> frames;
    std::filesystem::path path;
};

const Film& TheFilm() {
    static const Film film = [] {
        Film f;
        f.frames = testing_support::EncodePictures(kWidth, kHeight, Pictures(), 25);
        f.path = std::filesystem::temp_directory_path() / "velmora-film-bench.webm";
        testing_support::SWebmOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.framesPerSecond = 25;
        testing_support::WriteBytes(f.path, testing_support::WebmBytes(f.frames, options));
        return f;
    }();
    return film;
}

// The engine: open, then every frame decoded and converted into the frame buffer.
double EngineRound(std::vector<std::uint8_t>& buffer) {
    int width = 0, height = 0;
    const auto start = std::chrono::steady_clock::now();
    SVideoContext* context = VideoOpen(TheFilm().path.string().c_str(), &width, &height);
    int frames = 0;
    while (context != nullptr && VideoDecodeFrame(context, buffer.data(), kWidth * 4) != 0) ++frames;
    VideoClose(context);
    benchmark::DoNotOptimize(buffer.data());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return frames > 0 ? ms / frames : 0.0;
}

// libvpx alone: the same frames from memory, decoded and taken out, nothing converted.
double LibvpxRound() {
    vpx_codec_ctx_t codec{};
    if (vpx_codec_dec_init(&codec, vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK) return 0.0;
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    for (const std::string& frame : TheFilm().frames) {
        if (vpx_codec_decode(&codec, reinterpret_cast<const std::uint8_t*>(frame.data()),
                             static_cast<unsigned>(frame.size()), nullptr, 0) != VPX_CODEC_OK)
            break;
        vpx_codec_iter_t iterator = nullptr;
        while (vpx_image_t* image = vpx_codec_get_frame(&codec, &iterator)) {
            benchmark::DoNotOptimize(image->planes[0]);
            ++frames;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    vpx_codec_destroy(&codec);
    return frames > 0 ? ms / frames : 0.0;
}

void EngineFrameAgainstLibvpx(benchmark::State& state) {
    if (TheFilm().frames.size() != static_cast<std::size_t>(kFrames)) {
        state.SkipWithError("the encoder made no film");
        return;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kWidth) * kHeight * 4);
    EngineRound(buffer);  // first touch of the file and the buffer, out of the timing
    LibvpxRound();
    std::vector<double> engine, libvpx, ratios;
    for (auto _ : state) {
        const double e = EngineRound(buffer);
        const double l = LibvpxRound();
        engine.push_back(e);
        libvpx.push_back(l);
        ratios.push_back(l > 0 ? e / l : 0.0);
    }
    state.counters["engine_ms_per_frame"] = Median(engine);
    state.counters["libvpx_ms_per_frame"] = Median(libvpx);
    state.counters["ratio"] = Median(ratios);
}

// The conversion by itself, for one 1280 x 720 picture.
void Conversion(benchmark::State& state) {
    const auto pictures = Pictures();
    const auto& p = pictures.front();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        ConvertI420ToBgra(p.y.data(), kWidth, p.u.data(), (kWidth + 1) / 2, p.v.data(), (kWidth + 1) / 2, kWidth,
                          kHeight, buffer.data(), kWidth * 4);
        benchmark::DoNotOptimize(buffer.data());
    }
}

BENCHMARK(EngineFrameAgainstLibvpx)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Conversion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
