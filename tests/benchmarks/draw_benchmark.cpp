// Frame rate of textured, alpha-blended 64x64 quads drawn by the engine (one vertex buffer and
// one draw call per quad, as sprites draw) against SDL2's own 2D renderer on a window of the
// same size. Each case takes the quad count and the number of textures (1, or 8 atlases bound
// alternately on every quad). Both frames end the same way: present, then read back one pixel
// of the presented frame, so that each frame is really drawn. Engine and SDL rounds alternate
// in one process; the reported ratio is the median of the rounds' ratios. The engine round also
// counts the C++ allocations made per frame (operator new), which should be none.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/renderer.h"
#include "foundation/vertex_buffer.h"
#include "media/texture.h"
#include "platform/d3d9_test_hooks.h"
#include "tests/benchmarks/allocation_counter.h"
#include "tests/benchmarks/benchmark_device.h"
#include "tests/benchmarks/median.h"

namespace {

constexpr int kSize = 64;
constexpr int kWidth = 1280;
constexpr int kHeight = 768;
constexpr int kRounds = 21;

// Where quad i lies: the same scattered places for both renderers.
std::vector<SDL_Point> Places(int quads) {
    std::vector<SDL_Point> places(static_cast<std::size_t>(quads));
    std::uint32_t seed = 12345;
    for (SDL_Point& p : places) {
        seed = seed * 1664525u + 1013904223u;
        p.x = static_cast<int>((seed >> 8) % (kWidth - kSize));
        seed = seed * 1664525u + 1013904223u;
        p.y = static_cast<int>((seed >> 8) % (kHeight - kSize));
    }
    return places;
}

// A 64x64 picture, ARGB words: a colour gradient with a soft alpha edge, tinted per texture.
std::vector<std::uint32_t> Picture(int index) {
    std::vector<std::uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::uint32_t alpha = (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1) ? 0x40 : 0xC0;
            pixels[y * kSize + x] = (alpha << 24) | (static_cast<std::uint32_t>(x * 4) << 16) |
                                    (static_cast<std::uint32_t>(y * 4) << 8) |
                                    static_cast<std::uint32_t>(0x40 + 16 * index);
        }
    }
    return pixels;
}

// The engine: the renderer with its device on a hidden window, one vertex buffer per quad.
class EngineScene {
public:
    EngineScene(int quads, int textures) : device_("engine", kWidth, kHeight) {
        if (!device_.Ready()) return;
        renderer_ = GetRenderer();
        for (int i = 0; i < textures; ++i) {
            auto texture = std::make_unique<TTexture>(kSize, kSize, TTexture::kManaged);
            D3DLOCKED_RECT locked{};
            const std::vector<std::uint32_t> picture = Picture(i);
            texture->GetDeviceTexture()->LockRect(0, &locked, nullptr, 0);
            for (int y = 0; y < kSize; ++y)
                std::copy(&picture[y * kSize], &picture[y * kSize] + kSize,
                          reinterpret_cast<std::uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch));
            texture->GetDeviceTexture()->UnlockRect(0);
            textures_.push_back(std::move(texture));
        }
        const TColor white(255, 255, 255, 255);
        for (const SDL_Point& p : Places(quads)) {
            auto buffer = std::make_unique<TVertexBuffer>(4);
            const float x0 = static_cast<float>(p.x), y0 = static_cast<float>(p.y);
            const float x1 = x0 + kSize, y1 = y0 + kSize;
            TVertex* v = buffer->GetVertices();
            v[0] = TVertex(x0, y0, 0, white, 0, 0);
            v[1] = TVertex(x0, y1, 0, white, 0, 1);
            v[2] = TVertex(x1, y0, 0, white, 1, 0);
            v[3] = TVertex(x1, y1, 0, white, 1, 1);
            quads_.push_back(std::move(buffer));
        }
        testing_support::SetPixelProjection(kWidth, kHeight, testing_support::HalfPixelShift());
        renderer_->DisableClipping();
    }

    bool Ready() const { return device_.Ready(); }

    void Frame() {
        device_.Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        renderer_->SetBlend(0);
        renderer_->SetFilter(0);
        const std::size_t count = textures_.size();
        if (count == 1) textures_[0]->Bind();
        for (std::size_t i = 0; i < quads_.size(); ++i) {
            if (count > 1) textures_[i % count]->Bind();
            quads_[i]->Draw(1, 0, 2);
        }
        device_.PresentAndReadPixel(0, 0);
    }

private:
    // First, so that the textures and buffers go before the device.
    BenchmarkDevice device_;
    TRenderer* renderer_ = nullptr;
    std::vector<std::unique_ptr<TTexture>> textures_;
    std::vector<std::unique_ptr<TVertexBuffer>> quads_;
};

// SDL2's renderer drawing the same quads with the same textures.
class SdlScene {
public:
    SdlScene(int quads, int textures) : places_(Places(quads)) {
        window_ = SDL_CreateWindow("sdl", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        if (window_ == nullptr) return;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) return;
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        backend_ = info.name;
        for (int i = 0; i < textures; ++i) {
            SDL_Texture* texture =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSize, kSize);
            const std::vector<std::uint32_t> picture = Picture(i);
            SDL_UpdateTexture(texture, nullptr, picture.data(), kSize * 4);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
            textures_.push_back(texture);
        }
    }

    ~SdlScene() {
        for (SDL_Texture* texture : textures_) SDL_DestroyTexture(texture);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }

    bool Ready() const { return renderer_ != nullptr; }
    const std::string& Backend() const { return backend_; }

    void Frame() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const std::size_t count = textures_.size();
        for (std::size_t i = 0; i < places_.size(); ++i) {
            const SDL_Rect target{places_[i].x, places_[i].y, kSize, kSize};
            SDL_RenderCopy(renderer_, textures_[i % count], nullptr, &target);
        }
        SDL_RenderPresent(renderer_);
        Uint32 pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        benchmark::DoNotOptimize(pixel);
    }

private:
    std::vector<SDL_Point> places_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
    std::string backend_;
};

template <typename Scene>
double TimeRound(Scene& scene, int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) scene.Frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds > 0 ? frames / seconds : 0.0;
}

struct Result {
    int quads, textures;
    double engine, sdl, ratio, allocations;
};
std::vector<Result> results;

// One benchmark iteration is one engine round followed by one SDL round of the same frames.
void EngineAgainstSdl(benchmark::State& state) {
    const int quads = static_cast<int>(state.range(0));
    const int textures = static_cast<int>(state.range(1));
    const int frames = std::max(4, 10000 / quads);
    EngineScene engine(quads, textures);
    SdlScene sdl(quads, textures);
    if (!engine.Ready() || !sdl.Ready()) {
        state.SkipWithError("no OpenGL window or no SDL renderer");
        return;
    }
    // A first frame each, out of the timing: shader compilation, first uploads, buffer growth.
    engine.Frame();
    sdl.Frame();
    std::vector<double> engineRates, sdlRates, ratios;
    std::int64_t engineAllocations = 0;
    for (auto _ : state) {
        const std::int64_t before = AllocationCount();
        const double e = TimeRound(engine, frames);
        engineAllocations += AllocationCount() - before;
        const double s = TimeRound(sdl, frames);
        engineRates.push_back(e);
        sdlRates.push_back(s);
        ratios.push_back(s > 0 ? e / s : 0.0);
    }
    const Result r{quads, textures, Median(engineRates), Median(sdlRates), Median(ratios),
                   static_cast<double>(engineAllocations) / (static_cast<double>(frames) * kRounds)};
    results.push_back(r);
    state.counters["engine_fps"] = r.engine;
    state.counters["sdl_fps"] = r.sdl;
    state.counters["ratio"] = r.ratio;
    state.counters["engine_allocs_per_frame"] = r.allocations;
    state.SetLabel(sdl.Backend());
}

BENCHMARK(EngineAgainstSdl)
    ->ArgNames({"quads", "textures"})
    ->ArgsProduct({{500, 5000}, {1, 8}})
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksOnVideo(argc, argv, [] {
        std::printf("%6s %8s %12s %12s %7s %14s\n", "quads", "textures", "engine fps", "SDL fps", "ratio",
                    "allocs/frame");
        for (const Result& r : results)
            std::printf("%6d %8d %12.1f %12.1f %7.2f %14.2f\n", r.quads, r.textures, r.engine, r.sdl, r.ratio,
                        r.allocations);
    });
}
