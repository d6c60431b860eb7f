#include "foundation/renderer.h"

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

void TRenderer::ChooseDisplayMode() {}

bool TRenderer::IsDesktopLargeEnough() const {
    DEVMODEA desktop;
    if (!EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &desktop)) return false;
    return desktop.dmPelsWidth >= 1280 && desktop.dmPelsHeight >= 768;
}

void TRenderer::SetupViewport() {}

TVec2 GetDesktopSize() {
    DEVMODEA desktop;
    if (!EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &desktop)) return TVec2(1280, 768);
    return TVec2(static_cast<float>(desktop.dmPelsWidth), static_cast<float>(desktop.dmPelsHeight));
}

TVec2 GetDisplayModeSize() { return GetDesktopSize(); }

TVec2 GetBackBufferSize() {
    const bool fullscreen = GetSettings() != nullptr && GetSettings()->IsFullscreen();
    return fullscreen ? GetDisplayModeSize() : TVec2(1280, 768);
}
