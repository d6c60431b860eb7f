// Test hooks of the Direct3D stand-in (for its tests and benchmarks): a device made straight on
// an SDL window, reading back what was drawn and presented, forcing device loss, and the
// OpenGL error checks.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/d3d9_device.h"

// IDirect3D9::CreateDevice on an SDL window made with SDL_WINDOW_OPENGL, for callers that have
// no window handle of the window layer.
HRESULT D3D9CreateDeviceOnWindow(IDirect3D9* direct3d, SDL_Window* window,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);

// Test hook: the pixels of a surface (the back buffer from GetRenderTarget, or a texture level)
// as ARGB words, top row first, row after row. False for a null surface.
bool D3D9ReadSurfacePixels(IDirect3DSurface9* surface, std::vector<DWORD>* pixels);

// Test hook: the pixels last presented in the device's window, read back from the window's
// framebuffer (meaningful headless, where presenting leaves them in place), top row first.
bool D3D9ReadPresentedPixels(IDirect3DDevice9* device, std::vector<DWORD>* pixels, int* width,
                             int* height);

// Test hook: one pixel (x, y from the top left) of the frame last presented in the device's
// window, as an ARGB word; false outside the window. Reading it waits until that frame is drawn.
bool D3D9ReadPresentedPixel(IDirect3DDevice9* device, int x, int y, DWORD* argb);

// Test hook: loses the device as a full-screen switch behind its back would. While window_away
// is true the window counts as gone (minimised in full screen): TestCooperativeLevel answers
// D3DERR_DEVICELOST and Reset D3DERR_DEVICELOST; call again with false to bring it back.
void D3D9ForceDeviceLoss(IDirect3DDevice9* device, bool window_away);

// Test hook: turns the check of every OpenGL call for an error on or off (on by default in
// builds without NDEBUG). Checking costs a glGetError after each call.
void D3D9CheckOpenGLErrors(bool on);

// Test hook: the first OpenGL error raised since the last call, with the name of the call that
// raised it (glBindTexture, ...) and the error code; false when there was none. Taking it clears it.
bool D3D9TakeOpenGLError(std::string* call, unsigned* error);
