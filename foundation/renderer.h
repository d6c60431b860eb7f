// TRenderer: the one renderer of the program. Created by the engine start without a device.
//
// The least the shell needs until the Direct3D renderer is built: the frame body, the frame
// clock and the display-mode switch hooks, without a device.
#pragma once

#include <cstdint>

#include "foundation/rect.h"
#include "foundation/vector.h"
#include "platform/win32_window.h"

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
    const TRect& ViewportRect() const { return viewport_; }
    float Scale() const { return scaleX_; }

private:
    IDirect3DDevice9* device_ = nullptr;
    DEVMODEA desktopMode_{};
    DEVMODEA chosenMode_{};
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    TRect viewport_{0, 0, 1280, 768};
    std::uint32_t lastTick_ = 0;
    bool resetting_ = false;
};

TRenderer* GetRenderer();
// Where the logical 1280x768 screen lies on the back buffer, in back-buffer pixels.
TRect GetViewportRect();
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
