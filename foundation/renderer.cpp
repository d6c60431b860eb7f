#include "foundation/renderer.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "foundation/frame_hooks.h"
#include "foundation/main_window.h"
#include "foundation/screen_size.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "media/texture.h"
#include "platform/win32_system.h"
#include "platform/win32_window.h"

namespace {
TRenderer* renderer = nullptr;

TDeviceFactory& DeviceFactory() {
    static TDeviceFactory factory;
    return factory;
}

// The outer size and position of the main window: the 1280x768 client area with a dialog frame
// and caption, centred across the desktop and a quarter of the free height from the top.
void WindowedPlacement(int* x, int* y, int* width, int* height) {
    *width = kScreenWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    *height = kScreenHeight + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
    const TVec2 desktop = GetDesktopSize();
    *x = static_cast<int>((desktop.x - static_cast<float>(*width)) / 2.0f);
    *y = static_cast<int>((desktop.y - static_cast<float>(*height)) / 4.0f);
}

constexpr LONG kWindowedStyle = static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);

}  // namespace

void SetDeviceFactoryForTesting(TDeviceFactory factory) { DeviceFactory() = std::move(factory); }

// The renderer's lifetime is manual by design: the engine's start and stop create and destroy it
// at fixed points of their order (after the resource manager, and destroyed before it).
void CreateRenderer() {
    if (renderer == nullptr) renderer = new TRenderer();
}

void DestroyRenderer() {
    delete renderer;
    renderer = nullptr;
}

TRenderer* GetRenderer() { return renderer; }

IDirect3DDevice9* GetDevice() { return renderer == nullptr ? nullptr : renderer->Device(); }

TRenderer::TRenderer() : lastTick_(GetTimeMs()) {
    // Room enough that pushes and render targets never allocate in the frame path.
    stack_.reserve(32);
    targets_.reserve(8);
}

TRenderer::~TRenderer() {
    ReleaseCapture();
    // The device goes before the Direct3D object that made it.
    device_.Reset();
    direct3d_.Reset();
}

void TRenderer::ReleaseCapture() {
    snapshot_.capture.Reset();
    ownedCapture_.reset();
}

void TRenderer::RunFrame() {
    // The step is the time since the last tick, at most 100 ms, handed on in seconds.
    const std::uint32_t now = GetTimeMs();
    float elapsed = static_cast<float>(now - lastTick_);
    lastTick_ = now;
    if (elapsed > 100.0f) elapsed = 100.0f;
    const float seconds = elapsed / 1000.0f;

    IFrameHooks* hooks = GetFrameHooks();
    if (hooks != nullptr) hooks->Update(seconds);

    // Shows what the previous tick drew: the game runs one frame behind its drawing.
    const HRESULT presented = device_ != nullptr ? device_->Present(nullptr, nullptr, nullptr, nullptr) : D3D_OK;
    if (hooks != nullptr) hooks->AfterPresent();
    if (presented == D3DERR_DEVICELOST) {
        // Nothing is drawn while the device is lost; it is reset once it can be.
        if (device_->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) ResetDevice(false);
    } else {
        if (device_ != nullptr) device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        if (hooks != nullptr) hooks->Draw();
    }
    if (HWND window = GetMainWindow()) UpdateWindow(window);
}

bool TRenderer::PresentWaitsForRetrace() const {
    return device_ != nullptr && D3D9PresentWaitsForRetrace(device_.Get()) != FALSE;
}

int TRenderer::GetRefreshRate() const {
    D3DDISPLAYMODE mode{};
    if (direct3d_ == nullptr || direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode) != D3D_OK) return 0;
    return static_cast<int>(mode.RefreshRate);
}

D3DPRESENT_PARAMETERS TRenderer::PresentationParameters(bool windowed, D3DFORMAT format) const {
    D3DPRESENT_PARAMETERS parameters{};
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = format;
    parameters.Windowed = windowed ? TRUE : FALSE;
    parameters.EnableAutoDepthStencil = FALSE;
    if (!windowed) {
        const TVec2 size = GetBackBufferSize();
        parameters.BackBufferWidth = static_cast<UINT>(size.x);
        parameters.BackBufferHeight = static_cast<UINT>(size.y);
        parameters.BackBufferCount = 3;
        parameters.FullScreen_RefreshRateInHz = 60;
    }
    // The default presentation interval waits for the retrace, so Present paces the main loop.
    return parameters;
}

void TRenderer::ApplyFixedStates() {
    if (device_ == nullptr) return;
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void TRenderer::ReportDeviceFailure(const char* what, HRESULT result) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s (error 0x%08X): the game needs a graphics driver with OpenGL 3.3 or later.", what,
                  static_cast<unsigned>(result));
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    const std::string title = GetFrameHooks() != nullptr ? GetFrameHooks()->GameName() : std::string();
    MessageBoxA(GetMainWindow(), line, title.empty() ? "Error" : title.c_str(), MB_OK | MB_ICONERROR);
}

bool TRenderer::CreateDevice() {
    device_.Reset();
    if (direct3d_ == nullptr) direct3d_.Reset(Direct3DCreate9(D3D_SDK_VERSION));
    if (direct3d_ == nullptr) {
        ReportDeviceFailure("The Direct3D object could not be created", D3DERR_NOTAVAILABLE);
        return false;
    }
    D3DDISPLAYMODE mode{};
    direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    const bool windowed = GetSettings() == nullptr || !GetSettings()->IsFullscreen();
    presentation_ = PresentationParameters(windowed, mode.Format);
    HRESULT result;
    if (DeviceFactory()) {
        result = DeviceFactory()(direct3d_.Get(), &presentation_, device_.Receive());
    } else {
        // Software vertex processing: vertex buffers are read from their system copy at each draw.
        result = direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, GetMainWindow(),
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentation_, device_.Receive());
    }
    if (FAILED(result) || device_ == nullptr) {
        device_.Reset();
        ReportDeviceFailure("The Direct3D device could not be created", FAILED(result) ? result : E_FAIL);
        return false;
    }
    ApplyFixedStates();
    return true;
}

void TRenderer::ResetPresentation() {
    const HRESULT result = device_->Reset(&presentation_);
    if (SUCCEEDED(result)) return;
    // Not fatal: the device stays lost, and the frame that finds it so tries the reset again.
    std::fprintf(stderr, "The Direct3D device could not be reset (error 0x%08X); it stays lost until a reset succeeds.\n",
                 static_cast<unsigned>(result));
    std::fflush(stderr);
}

void TRenderer::ResetDevice(bool toggle) {
    TSettings* settings = GetSettings();
    const bool fullscreenNow = settings != nullptr && settings->IsFullscreen();
    const bool windowedTarget = toggle ? fullscreenNow : !fullscreenNow;
    // Without a full-screen mode the game stays in its window.
    if (!windowedTarget && !hasFullscreenMode_) return;
    if (device_ == nullptr || direct3d_ == nullptr) {
        // Without a device only the mode is recorded.
        if (settings != nullptr) settings->SetInt("fullscreen", windowedTarget ? 0 : 1, "default");
        SetupViewport();
        return;
    }

    IFrameHooks* hooks = GetFrameHooks();
    if (hooks != nullptr) hooks->PauseForModeSwitch();

    D3DDISPLAYMODE mode{};
    direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    presentation_ = PresentationParameters(windowedTarget, mode.Format);
    HWND window = GetMainWindow();
    // The capture is a created texture: it goes at a reset and is made again at the next snapshot,
    // at the size of the new back buffer.
    ReleaseCapture();
    // The caret's line is a default-pool object: it goes before the reset.
    if (hooks != nullptr) hooks->ReleaseDefaultPoolObjects();
    current_.inScene = false;

    if (windowedTarget) {
        presentation_.BackBufferWidth = kScreenWidth;
        presentation_.BackBufferHeight = kScreenHeight;
        presentation_.BackBufferCount = 1;
        if (settings != nullptr) settings->SetInt("fullscreen", 0, "default");
        if (hooks != nullptr) hooks->ReleaseDeviceResources();
        ResetPresentation();
        ShowWindow(window, SW_HIDE);
        UpdateWindow(window);
        SetWindowLongA(window, GWL_STYLE, kWindowedStyle);
        int x, y, width, height;
        WindowedPlacement(&x, &y, &width, &height);
        SetWindowPos(window, HWND_NOTOPMOST, x, y, width, height, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        if (hooks != nullptr) hooks->RestoreDeviceResources();
        SetupViewport();
        ShowWindow(window, SW_SHOWDEFAULT);
        UpdateWindow(window);
    } else {
        const TVec2 size = GetDisplayModeSize();
        presentation_.BackBufferWidth = static_cast<UINT>(size.x);
        presentation_.BackBufferHeight = static_cast<UINT>(size.y);
        presentation_.BackBufferCount = 3;
        presentation_.FullScreen_RefreshRateInHz = 60;
        resetting_ = true;
        if (settings != nullptr) settings->SetInt("fullscreen", 1, "default");
        SetupViewport();
        if (hooks != nullptr) hooks->ReleaseDeviceResources();
        ResetPresentation();
        if (hooks != nullptr) hooks->RestoreDeviceResources();
        resetting_ = false;
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
        SetWindowPos(window, HWND_TOPMOST, 0, 0, static_cast<int>(size.x), static_cast<int>(size.y),
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    }
    ApplyFixedStates();

    if (hooks != nullptr) hooks->ResumeAfterModeSwitch();
}

namespace {

TVec2 displayModeSize(kScreenWidth, kScreenHeight);
TVec2 windowedBackBufferSize(kScreenWidth, kScreenHeight);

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
        const float targetRatio = (narrow ? 1024.0f : kScreenWidth) / kScreenHeight;
        chosenMode_.dmPelsWidth = 1;
        chosenMode_.dmPelsHeight = 1;
        DEVMODEA mode;
        for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
            if (mode.dmPelsHeight != kScreenHeight || mode.dmBitsPerPel != 32 || mode.dmPelsWidth <= mode.dmPelsHeight) continue;
            if (std::fabs(Ratio(mode) - targetRatio) <= std::fabs(Ratio(chosenMode_) - targetRatio)) chosenMode_ = mode;
        }
        if (chosenMode_.dmPelsHeight == 1) {
            // No such mode: the tallest 32-bit landscape mode below 768.
            for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
                if (mode.dmPelsHeight == kScreenHeight || mode.dmPelsHeight > kScreenHeight || mode.dmBitsPerPel != 32 ||
                    mode.dmPelsWidth <= mode.dmPelsHeight || mode.dmPelsHeight < chosenMode_.dmPelsHeight) {
                    continue;
                }
                const float fit = std::fabs(kScreenHeight / static_cast<float>(mode.dmPelsHeight) - 1.0f);
                const float chosenFit = std::fabs(kScreenHeight / static_cast<float>(chosenMode_.dmPelsHeight) - 1.0f);
                if (fit <= chosenFit) chosenMode_ = mode;
            }
        }
    }
    displayModeSize = TVec2(static_cast<float>(chosenMode_.dmPelsWidth), static_cast<float>(chosenMode_.dmPelsHeight));
    windowedBackBufferSize = TVec2(kScreenWidth, kScreenHeight);
    // No mode qualified: the 1x1 result is no mode at all, and the game runs in a window.
    hasFullscreenMode_ = !(chosenMode_.dmPelsWidth == 1 && chosenMode_.dmPelsHeight == 1);
    if (!hasFullscreenMode_ && settings != nullptr && settings->IsFullscreen())
        settings->SetInt("fullscreen", 0, "default");
    SetupViewport();
}

bool TRenderer::IsDesktopLargeEnough() const {
    return desktopMode_.dmPelsWidth >= kScreenWidth && desktopMode_.dmPelsHeight >= kScreenHeight;
}

void TRenderer::SetupViewport() {
    TSettings* settings = GetSettings();
    const bool fullscreen = settings != nullptr && settings->IsFullscreen();
    const float w = displayModeSize.x;
    const float h = displayModeSize.y;
    if (!fullscreen) {
        scaleX_ = scaleY_ = 1.0f;
        viewport_ = TRect(0, 0, kScreenWidth, kScreenHeight);
    } else if (settings->UseBlackBars(static_cast<int>(w))) {
        // 1:1 with black bars (or cut where the mode is smaller than the picture).
        scaleX_ = scaleY_ = 1.0f;
        const float dx = std::trunc(kScreenWidth - w);
        const float dy = std::trunc(kScreenHeight - h);
        viewport_ = TRect(static_cast<int>(-dx / 2.0f), static_cast<int>(-dy / 2.0f),
                          static_cast<int>(w + dx / 2.0f), static_cast<int>(h + dy / 2.0f));
    } else {
        // Scaled by height, centred across.
        const float s = h / kScreenHeight;
        scaleX_ = scaleY_ = s;
        const float d = std::trunc(s * kScreenWidth - w);
        viewport_ = TRect(static_cast<int>(-d / 2.0f), 0, static_cast<int>(w + d / 2.0f), static_cast<int>(h));
    }
    // The window tree's absolute rectangles follow the new mode.
    if (IFrameHooks* hooks = GetFrameHooks()) hooks->ViewportChanged();
}

TRect GetViewportRect() { return renderer == nullptr ? TRect(0, 0, kScreenWidth, kScreenHeight) : renderer->ViewportRect(); }

TVec2 GetDesktopSize() {
    DEVMODEA desktop;
    if (!EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &desktop)) return TVec2(kScreenWidth, kScreenHeight);
    return TVec2(static_cast<float>(desktop.dmPelsWidth), static_cast<float>(desktop.dmPelsHeight));
}

TVec2 GetDisplayModeSize() { return displayModeSize; }

TVec2 GetBackBufferSize() {
    const bool fullscreen = GetSettings() != nullptr && GetSettings()->IsFullscreen();
    return fullscreen ? displayModeSize : windowedBackBufferSize;
}
