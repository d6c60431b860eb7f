// The renderer of a benchmark: created with its device on the benchmark's own hidden window,
// presenting without waiting for the retrace (as SDL's renderer does, which the benchmarks
// compare against).
#pragma once

#include <SDL.h>

#include "foundation/renderer.h"
#include "platform/d3d9_test_hooks.h"

inline bool CreateBenchmarkRenderer(SDL_Window* window) {
    CreateRenderer();
    SetDeviceFactoryForTesting([window](IDirect3D9* direct3d, D3DPRESENT_PARAMETERS* parameters,
                                        IDirect3DDevice9** device) {
        parameters->PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return D3D9CreateDeviceOnWindow(direct3d, window, parameters, device);
    });
    return GetRenderer()->CreateDevice();
}
