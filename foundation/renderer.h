// TRenderer: the one renderer of the program, created by the engine start without a device.
//
// It chooses the full-screen display mode, creates the Direct3D 9 device for the main window,
// keeps the fixed render states, places the logical 1280x768 screen on the back buffer (scaled
// by height, or 1:1 with black bars), switches between windowed and full screen and recovers
// from a lost device. Drawing code goes through its current render state, saved and restored
// on a stack, and through its render targets (rendering into a texture, snapshots of a window
// tree, the clip to the window being drawn).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/com_ptr.h"
#include "foundation/safe_pointer.h"
#include "foundation/matrix.h"
#include "foundation/quad.h"
#include "foundation/rect.h"
#include "foundation/render_state.h"
#include "foundation/screen_size.h"
#include "foundation/vector.h"
#include "platform/d3d9_device.h"
#include "platform/d3dx9_objects.h"
#include "platform/win32_window.h"

struct ID3DXRenderToSurface;
class TTexture;
class TWindow;

class TRenderer {
public:
    TRenderer();
    ~TRenderer();
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    // One frame: updates, present, then (unless the device is lost) clear and draw.
    void RunFrame();
    // Whether Present paces the frames by waiting for the display's retrace; false without a
    // device, or when the swap interval could not be set.
    bool PresentWaitsForRetrace() const;
    // The current display mode's refresh rate in Hz; 0 when unknown.
    int GetRefreshRate() const;

    // Creates the Direct3D object and the device for the main window, then the fixed states.
    // A device that cannot be created is reported on standard error and in a message box, and
    // answers false.
    bool CreateDevice();
    // toggle true: switches between windowed and full screen; false: re-creates the device
    // state in the current mode (after a lost device).
    void ResetDevice(bool toggle);
    // Chooses the full-screen mode and sets up the viewport. When no mode qualifies the chosen
    // size stays 1x1 and the game is recorded as windowed.
    void ChooseDisplayMode();
    bool IsDesktopLargeEnough() const;
    // False when ChooseDisplayMode found no mode that qualifies; full screen is then refused.
    bool HasFullscreenMode() const { return hasFullscreenMode_; }
    void SetupViewport();
    // True while ResetDevice re-creates the full-screen device.
    bool IsResetting() const { return resetting_; }

    IDirect3DDevice9* Device() const { return device_.Get(); }
    const TRect& ViewportRect() const { return viewport_; }
    float Scale() const { return scaleX_; }

    // ---- Render-state stack ----
    void PushState();
    // Restores the top of the stack: transforms and clip quad reach the device, the scene is
    // opened or closed to match, and filter and blend are taken back as values only (every
    // drawing routine sets both before it draws). Nothing on an empty stack.
    void PopState();
    // Stores the three transforms and sets them on the device: world, projection, view.
    void SetTransforms(const TMatrix& projection, const TMatrix& view, const TMatrix& world);
    // 0 projection, 1 view, 2 world; any other value gives identity.
    TMatrix GetTransform(int which) const;
    // Stores the quad and clips to it with up to four user planes; a quad of zero width or
    // height clips everything.
    void SetClipQuad(const TQuad& quad);
    // One clip plane through the line, the inside point on its kept side; a line that makes no
    // plane (zero length, or through the origin) turns clipping off. The stored quad stays.
    void SetClipLine(float x0, float y0, float x1, float y1, float insideX, float insideY);
    // Turns every user clip plane off; the stored quad stays.
    void DisableClipping();
    // 0 point, 1 linear; other values are only stored.
    void SetFilter(int mode);
    // 0 alpha blending, 1 additive; other values are only stored.
    void SetBlend(int mode);
    // Opens a device scene unless one is open; the tag is stored either way.
    void BeginSceneOnce(int tag);
    // Closes the scene opened by BeginSceneOnce, if any.
    void EndSceneIfBegun();
    bool IsRenderingToTexture() const { return current_.renderToTexture; }
    const TRenderState& GetCurrentState() const { return current_; }
    std::size_t GetStackDepth() const { return stack_.size(); }

    // ---- Render targets ----
    // Pushes the state and makes the texture the render target, with transforms that map its
    // pixels (y down) onto the whole target and clear it to transparent black. False, with
    // nothing changed, when the texture is gone or cannot be drawn into.
    bool BeginRenderToTexture(const TSafePointer<TTexture*>& texture);
    // Ends the last render target begun and pops the state.
    void EndRenderToTexture();
    // Starts capturing into the capture texture (the back buffer's size) what is drawn until
    // EndSnapshot, which copies it into the two destinations. False when a destination is gone
    // or the capture cannot begin; nothing is then set.
    bool BeginSnapshot(const TSafePointer<TTexture*>& first, const TSafePointer<TTexture*>& second);
    // Replaces the capture texture and begins rendering into it, without the snapshot flags.
    bool BeginCapture(const TSafePointer<TTexture*>& texture);
    // Ends the capture and copies it into both destinations: the first holds the logical
    // screen's left 1024 columns, the second its right 1024. Nothing when BeginSnapshot failed.
    void EndSnapshot();
    // Optionally updates the window's tree first, then draws it.
    void RenderWindowTree(TWindow* window, bool updateFirst);
    // Pushes the state and clips to the drawing window's absolute rectangle, view identity.
    void BeginWindowClip();
    void EndWindowClip() { PopState(); }
    TTexture* GetCaptureTexture() const { return snapshot_.capture.Get(); }

private:
    struct SRenderTarget {
        TComPtr<IDirect3DSurface9> savedTarget;
        TComPtr<IDirect3DSurface9> surface;
        TComPtr<ID3DXRenderToSurface> renderToSurface;
        D3DSURFACE_DESC description{};
        int kind = 0;
    };
    struct SSnapshot {
        bool pending = false;  // BeginSnapshot succeeded and EndSnapshot has not run yet
        bool begun = false;    // a capture (BeginSnapshot or BeginCapture) is being rendered
        TSafePointer<TTexture*> capture;
        TSafePointer<TTexture*> first;
        TSafePointer<TTexture*> second;
    };

    D3DPRESENT_PARAMETERS PresentationParameters(bool windowed, D3DFORMAT format) const;
    void ApplyFixedStates();
    void ReportDeviceFailure(const char* what, HRESULT result);
    // Resets the device with the presentation parameters; a failure is logged.
    void ResetPresentation();
    void ReleaseCapture();

    D3DPRESENT_PARAMETERS presentation_{};
    TComPtr<IDirect3DDevice9> device_;
    TComPtr<IDirect3D9> direct3d_;
    std::uint32_t lastTick_ = 0;
    DEVMODEA desktopMode_{};
    DEVMODEA chosenMode_{};
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    TRect viewport_{0, 0, kScreenWidth, kScreenHeight};
    TRenderState current_;
    std::vector<TRenderState> stack_;
    std::vector<SRenderTarget> targets_;
    SSnapshot snapshot_;
    std::unique_ptr<TTexture> ownedCapture_;  // the capture made by BeginSnapshot
    bool resetting_ = false;
    bool hasFullscreenMode_ = true;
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

// Created and destroyed by the engine start and stop; destroying releases the device, then the
// Direct3D object.
void CreateRenderer();
void DestroyRenderer();

// Test seam: makes CreateDevice create its device through this function (for a device on a
// window of the test's own) instead of on the main window; an empty function restores the
// default.
using TDeviceFactory = std::function<HRESULT(IDirect3D9*, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**)>;
void SetDeviceFactoryForTesting(TDeviceFactory factory);
