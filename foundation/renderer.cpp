#include "foundation/renderer.h"

#include <cmath>

#include "foundation/application.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "media/music_player.h"
#include "media/resource_manager.h"
#include "platform/win32_window.h"
#include "ui/cursor_manager.h"
#include "ui/window_manager.h"

namespace {
TRenderer* renderer = nullptr;
}

void CreateRenderer() {
    if (renderer == nullptr) renderer = new TRenderer();
}

void DestroyRenderer() {
    delete renderer;
    renderer = nullptr;
}

TRenderer* GetRenderer() { return renderer; }

IDirect3DDevice9* GetDevice() { return renderer == nullptr ? nullptr : renderer->Device(); }

TRenderer::TRenderer() : lastTick_(GetTimeMs()) {}

TRenderer::~TRenderer() = default;

void TRenderer::RunFrame() {
    // The step is the time since the last tick, at most 100 ms, handed on in seconds.
    const std::uint32_t now = GetTimeMs();
    float elapsed = static_cast<float>(now - lastTick_);
    lastTick_ = now;
    if (elapsed > 100.0f) elapsed = 100.0f;
    const float seconds = elapsed / 1000.0f;

    if (TWindowManager* windows = GetWindowManager()) windows->Update(seconds);
    if (TResourceManager* resources = TResourceManager::Get()) resources->Update(seconds);
    if (CMusicPlayer* music = GetMusicPlayer()) music->Update(seconds);

    // Without a device there is nothing to present or clear; the windows still draw.
    UpdateSystemCursor();
    if (TWindowManager* windows = GetWindowManager()) windows->Draw();
    if (HWND window = GetMainWindow()) UpdateWindow(window);
}

void TRenderer::CreateDevice() {}

void TRenderer::ResetDevice(bool toggle) {
    // The mode in effect is recorded in the settings; the device and window follow it once the
    // Direct3D renderer exists.
    TSettings* settings = GetSettings();
    if (settings == nullptr) return;
    const bool windowedTarget = toggle ? settings->IsFullscreen() : !settings->IsFullscreen();
    settings->SetInt("fullscreen", windowedTarget ? 0 : 1, "default");
}

namespace {

TVec2 displayModeSize(1280, 768);
TVec2 windowedBackBufferSize(1280, 768);

float Ratio(const DEVMODEA& mode) {
    return static_cast<float>(mode.dmPelsWidth) / static_cast<float>(mode.dmPelsHeight);
}

}  // namespace

void TRenderer::ChooseDisplayMode() {
    EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &desktopMode_);
    chosenMode_ = desktopMode_;
    TSettings* settings = GetSettings();
    const bool letterbox = settings != nullptr && settings->UseBlackBars(static_cast<int>(chosenMode_.dmPelsWidth));
    if (!letterbox) {
        // Look for a 32-bit landscape mode 768 high whose aspect is closest to the target; among
        // equally good modes the last one enumerated wins.
        const bool narrow = desktopMode_.dmPelsHeight == 0 || Ratio(desktopMode_) < 1.5f;
        const float targetRatio = (narrow ? 1024.0f : 1280.0f) / 768.0f;
        chosenMode_.dmPelsWidth = 1;
        chosenMode_.dmPelsHeight = 1;
        DEVMODEA mode;
        for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
            if (mode.dmPelsHeight != 768 || mode.dmBitsPerPel != 32 || mode.dmPelsWidth <= mode.dmPelsHeight) continue;
            if (std::fabs(Ratio(mode) - targetRatio) <= std::fabs(Ratio(chosenMode_) - targetRatio)) chosenMode_ = mode;
        }
        if (chosenMode_.dmPelsHeight == 1) {
            // No such mode: the tallest 32-bit landscape mode below 768.
            for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
                if (mode.dmPelsHeight == 768 || mode.dmPelsHeight > 768 || mode.dmBitsPerPel != 32 ||
                    mode.dmPelsWidth <= mode.dmPelsHeight || mode.dmPelsHeight < chosenMode_.dmPelsHeight) {
                    continue;
                }
                const float fit = std::fabs(768.0f / static_cast<float>(mode.dmPelsHeight) - 1.0f);
                const float chosenFit = std::fabs(768.0f / static_cast<float>(chosenMode_.dmPelsHeight) - 1.0f);
                if (fit <= chosenFit) chosenMode_ = mode;
            }
        }
    }
    displayModeSize = TVec2(static_cast<float>(chosenMode_.dmPelsWidth), static_cast<float>(chosenMode_.dmPelsHeight));
    windowedBackBufferSize = TVec2(1280, 768);
    SetupViewport();
}

bool TRenderer::IsDesktopLargeEnough() const {
    return desktopMode_.dmPelsWidth >= 1280 && desktopMode_.dmPelsHeight >= 768;
}

void TRenderer::SetupViewport() {
    TSettings* settings = GetSettings();
    const bool fullscreen = settings != nullptr && settings->IsFullscreen();
    const float w = displayModeSize.x;
    const float h = displayModeSize.y;
    if (!fullscreen) {
        scaleX_ = scaleY_ = 1.0f;
        viewport_ = TRect(0, 0, 1280, 768);
    } else if (settings->UseBlackBars(static_cast<int>(w))) {
        // 1:1 with black bars (or cut where the mode is smaller than the picture).
        scaleX_ = scaleY_ = 1.0f;
        const float dx = std::trunc(1280.0f - w);
        const float dy = std::trunc(768.0f - h);
        viewport_ = TRect(static_cast<int>(-dx / 2.0f), static_cast<int>(-dy / 2.0f),
                          static_cast<int>(w + dx / 2.0f), static_cast<int>(h + dy / 2.0f));
    } else {
        // Scaled by height, centred across.
        const float s = h / 768.0f;
        scaleX_ = scaleY_ = s;
        const float d = std::trunc(s * 1280.0f - w);
        viewport_ = TRect(static_cast<int>(-d / 2.0f), 0, static_cast<int>(w + d / 2.0f), static_cast<int>(h));
    }
}

TRect GetViewportRect() { return renderer == nullptr ? TRect(0, 0, 1280, 768) : renderer->ViewportRect(); }

TVec2 GetDesktopSize() {
    DEVMODEA desktop;
    if (!EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &desktop)) return TVec2(1280, 768);
    return TVec2(static_cast<float>(desktop.dmPelsWidth), static_cast<float>(desktop.dmPelsHeight));
}

TVec2 GetDisplayModeSize() { return displayModeSize; }

TVec2 GetBackBufferSize() {
    const bool fullscreen = GetSettings() != nullptr && GetSettings()->IsFullscreen();
    return fullscreen ? displayModeSize : windowedBackBufferSize;
}
