// Inside the platform layer only: the SDL objects behind Win32 handles, for the stand-ins
// that draw into or listen to a window (the Direct3D stand-in, the cursor functions).
#pragma once

#include <SDL.h>

#include "platform/win32_types.h"

// The SDL window of a window made by CreateWindowExW, or null for any other handle.
SDL_Window* SdlWindowFromHwnd(HWND window);

// Frees the SDL cursors made for Win32 cursor handles; the handles stay and make new ones when
// shown again. Called before SDL's video subsystem may end, which would free them under us.
void ReleaseSdlCursors();
