// The device set-up the drawing benchmarks share: SDL's headless video, the renderer with its
// device on the benchmark's own hidden window, presenting without waiting for the retrace (as
// SDL's renderer does, which the benchmarks compare against), and the end of a frame that makes
// sure it was really drawn. Pixel transforms: tests/support/pixel_transforms.h.
#pragma once

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/renderer.h"
#include "platform/d3d9_test_hooks.h"
#include "tests/support/pixel_transforms.h"

// The main of a drawing benchmark: SDL's offscreen video and dummy audio unless the caller
// chose others, a user-data folder of the benchmarks' own, SDL's video started; the benchmarks
// run, then report (the program's own summary, if any), then SDL stops. 1 (said on stderr) when
// the video does not start.
inline int RunBenchmarksOnVideo(int argc, char** argv, void (*report)() = nullptr) {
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
    if (report != nullptr) report();
    SDL_Quit();
    return 0;
}

// The renderer and its device on a hidden window of this size, for as long as this lives;
// Ready() says whether the device was made.
class BenchmarkDevice {
public:
    BenchmarkDevice(const char* title, int width, int height) {
        window_ = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_ == nullptr) return;
        CreateRenderer();
        SDL_Window* window = window_;
        SetDeviceFactoryForTesting([window](IDirect3D9* direct3d, D3DPRESENT_PARAMETERS* parameters,
                                            IDirect3DDevice9** device) {
            parameters->PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
            return D3D9CreateDeviceOnWindow(direct3d, window, parameters, device);
        });
        if (GetRenderer()->CreateDevice()) device_ = GetDevice();
    }
    ~BenchmarkDevice() {
        if (window_ == nullptr) return;
        SetDeviceFactoryForTesting(nullptr);
        DestroyRenderer();
        SDL_DestroyWindow(window_);
    }
    BenchmarkDevice(const BenchmarkDevice&) = delete;
    BenchmarkDevice& operator=(const BenchmarkDevice&) = delete;

    bool Ready() const { return device_ != nullptr; }
    IDirect3DDevice9* Device() const { return device_; }

    // Presents the frame and reads one pixel of it back, so that the frame is really drawn.
    void PresentAndReadPixel(int x, int y) const {
        device_->Present(nullptr, nullptr, nullptr, nullptr);
        DWORD pixel = 0;
        D3D9ReadPresentedPixel(device_, x, y, &pixel);
        benchmark::DoNotOptimize(pixel);
    }

private:
    SDL_Window* window_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};
