// The one game window: written by the application as it opens the window, cleared as the
// engine destroys it; read by the renderer and by whatever posts messages to the game.
#pragma once

#include "platform/win32_types.h"

HWND GetMainWindow();
void SetMainWindow(HWND window);
