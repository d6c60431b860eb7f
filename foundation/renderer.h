// TRenderer: the one renderer of the program. Created by the engine start without a device.
//
// The least the shell needs until the Direct3D renderer is built: the frame body, the frame
// clock and the display-mode switch hooks, without a device.
#pragma once

#include <cstdint>

#include "foundation/vector.h"

struct IDirect3DDevice9;

class TRenderer {
public:
    TRenderer();
    ~TRenderer();

    // One frame: updates, present, draw (see the shell's main loop).
    void RunFrame();

    void CreateDevice();
    void ResetDevice(bool toggle);
    void ChooseDisplayMode();
    bool IsDesktopLargeEnough() const;
    void SetupViewport();
    bool IsResetting() const { return resetting_; }

    IDirect3DDevice9* Device() const { return device_; }

private:
    IDirect3DDevice9* device_ = nullptr;
    std::uint32_t lastTick_ = 0;
    bool resetting_ = false;
};

TRenderer* GetRenderer();
// The display-mode size in full screen, (1280, 768) windowed.
TVec2 GetBackBufferSize();
// The size of the display's registry settings (the desktop mode).
TVec2 GetDesktopSize();
// The chosen full-screen display-mode size.
TVec2 GetDisplayModeSize();
IDirect3DDevice9* GetDevice();

// Created and destroyed by the engine start and stop.
void CreateRenderer();
void DestroyRenderer();
