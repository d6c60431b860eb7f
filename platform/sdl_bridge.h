// Inside the platform layer only: the SDL objects behind Win32 handles, for the stand-ins
// that draw into or listen to a window (the Direct3D stand-in, the cursor functions).
#pragma once

#include <SDL.h>

#include "platform/win32_types.h"

// The SDL window of a window made by CreateWindowExW, or null for any other handle.
SDL_Window* SdlWindowFromHwnd(HWND window);
