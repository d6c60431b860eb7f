// Frame rate of 2,000 textured, alpha-blended 64x64 quads: drawn by the engine, one vertex
// buffer and one draw call per quad as sprites draw, and drawn by SDL2's own 2D renderer on a
// window of the same size. Prints both frame rates and their ratio.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/renderer.h"
#include "foundation/vertex_buffer.h"
#include "media/texture.h"
#include "platform/d3d9_sdl.h"

namespace {

constexpr int kQuads = 2000;
constexpr int kSize = 64;
constexpr int kWidth = 1280;
constexpr int kHeight = 768;

double engineFps = 0.0;
double sdlFps = 0.0;
const char* sdlBackend = "";

// Where quad i lies: the same scattered places for both renderers.
std::vector<SDL_Point> Places() {
    std::vector<SDL_Point> places(kQuads);
    std::uint32_t seed = 12345;
    for (SDL_Point& p : places) {
        seed = seed * 1664525u + 1013904223u;
        p.x = static_cast<int>((seed >> 8) % (kWidth - kSize));
        seed = seed * 1664525u + 1013904223u;
        p.y = static_cast<int>((seed >> 8) % (kHeight - kSize));
    }
    return places;
}

// A 64x64 picture, ARGB words: a colour gradient with a soft alpha edge.
std::vector<std::uint32_t> Picture() {
    std::vector<std::uint32_t> pixels(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::uint32_t alpha = (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1) ? 0x40 : 0xC0;
            pixels[y * kSize + x] = (alpha << 24) | (static_cast<std::uint32_t>(x * 4) << 16) |
                                    (static_cast<std::uint32_t>(y * 4) << 8) | 0x80u;
        }
    }
    return pixels;
}

double Rate(std::int64_t frames, std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
}

void EngineQuads(benchmark::State& state) {
    SDL_Window* window = SDL_CreateWindow("engine", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    CreateRenderer();
    SetDeviceFactoryForTesting([window](IDirect3D9* direct3d, D3DPRESENT_PARAMETERS* parameters,
                                        IDirect3DDevice9** device) {
        // Presenting without waiting for the retrace, as the SDL renderer below does.
        parameters->PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return D3D9CreateDeviceOnWindow(direct3d, window, parameters, device);
    });
    TRenderer* renderer = GetRenderer();
    if (!renderer->CreateDevice()) {
        state.SkipWithError("no device");
    } else {
        IDirect3DDevice9* device = GetDevice();
        auto texture = std::make_unique<TTexture>(kSize, kSize, TTexture::kManaged);
        D3DLOCKED_RECT locked{};
        const std::vector<std::uint32_t> picture = Picture();
        texture->GetDeviceTexture()->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < kSize; ++y) {
            std::copy(&picture[y * kSize], &picture[y * kSize] + kSize,
                      reinterpret_cast<std::uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch));
        }
        texture->GetDeviceTexture()->UnlockRect(0);

        // One 4-vertex buffer per quad, as every sprite has.
        std::vector<std::unique_ptr<TVertexBuffer>> quads;
        const TColor white(255, 255, 255, 255);
        for (const SDL_Point& p : Places()) {
            auto buffer = std::make_unique<TVertexBuffer>(4);
            const float x0 = static_cast<float>(p.x), y0 = static_cast<float>(p.y);
            const float x1 = x0 + kSize, y1 = y0 + kSize;
            TVertex* v = buffer->GetVertices();
            v[0] = TVertex(x0, y0, 0, white, 0, 0);
            v[1] = TVertex(x0, y1, 0, white, 0, 1);
            v[2] = TVertex(x1, y0, 0, white, 1, 0);
            v[3] = TVertex(x1, y1, 0, white, 1, 1);
            quads.push_back(std::move(buffer));
        }
        TMatrix projection;
        projection.m[0] = 2.0f / kWidth;
        projection.m[5] = -2.0f / kHeight;
        projection.m[10] = -1.0f;
        projection.m[12] = -1.0f;
        projection.m[13] = 1.0f;
        TMatrix world;
        world.SetTransformUniform(1.0f, 0.0f, -0.5f, -0.5f);
        renderer->SetTransforms(projection, TMatrix(), world);
        renderer->DisableClipping();

        std::int64_t frames = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
            renderer->SetBlend(0);
            renderer->SetFilter(0);
            texture->Bind();
            for (const auto& quad : quads) quad->Draw(1, 0, 2);
            device->Present(nullptr, nullptr, nullptr, nullptr);
            ++frames;
        }
        engineFps = Rate(frames, std::chrono::steady_clock::now() - start);
        state.counters["fps"] = engineFps;
    }
    SetDeviceFactoryForTesting(nullptr);
    DestroyRenderer();
    SDL_DestroyWindow(window);
}

void SdlRendererQuads(benchmark::State& state) {
    SDL_Window* window = SDL_CreateWindow("sdl", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    SDL_Renderer* sdl = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (sdl == nullptr && window != nullptr) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (sdl == nullptr) {
        state.SkipWithError("no SDL renderer");
        if (window != nullptr) SDL_DestroyWindow(window);
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl, &info);
    sdlBackend = info.name;
    SDL_Texture* texture = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSize, kSize);
    const std::vector<std::uint32_t> picture = Picture();
    SDL_UpdateTexture(texture, nullptr, picture.data(), kSize * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    const std::vector<SDL_Point> places = Places();

    std::int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        for (const SDL_Point& p : places) {
            const SDL_Rect target{p.x, p.y, kSize, kSize};
            SDL_RenderCopy(sdl, texture, nullptr, &target);
        }
        // Reading one pixel back makes the frame really drawn, as the engine's present (a copy
        // of the back buffer into the window) does; without it a software renderer may drop
        // a frame's work when the next clear comes.
        Uint32 pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(sdl, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        SDL_RenderPresent(sdl);
        ++frames;
    }
    sdlFps = Rate(frames, std::chrono::steady_clock::now() - start);
    state.counters["fps"] = sdlFps;
    state.SetLabel(sdlBackend);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
}

BENCHMARK(EngineQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SdlRendererQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "velmora_benchmark_data";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video could not start: %s\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("engine: %.1f frames/s; SDL renderer (%s): %.1f frames/s; engine / SDL: %.2f\n", engineFps,
                sdlBackend, sdlFps, sdlFps > 0 ? engineFps / sdlFps : 0.0);
    SDL_Quit();
    return 0;
}
