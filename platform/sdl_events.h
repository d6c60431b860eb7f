// Inside the platform layer only: the pieces of the window stand-in that turn SDL input into
// Win32 key codes and characters, and the lazy start of SDL's video and event subsystems.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/win32_window.h"

// Starts SDL's video and events subsystems on first use (with closing the last window not
// turned into SDL_QUIT). False when SDL cannot start; a later call tries again.
bool EnsureSdlVideo();

// A key as Win32 reports it: virtual-key code, PC scan code (set 1) and the extended-key flag.
struct Win32Key {
    int virtualKey = 0;
    unsigned scanCode = 0;
    bool extended = false;
};

// The Win32 key of an SDL key: letters take their virtual-key code from the layout (the SDL key
// code), every other key from its physical position (the SDL scan code). False for keys that
// have no Win32 equivalent here (media keys, F13 and above, ...).
bool Win32KeyFromSdl(const SDL_Keysym& keysym, Win32Key* key);

// UTF-8 text as Windows-1252 bytes; characters that code page lacks are dropped.
std::string Utf8ToWindows1252(const std::string& text);

// The desktop mode and the mode list of the first display: the test seam's when it is set,
// else SDL's (a display whose list is empty reports its desktop mode as its only mode).
// False when SDL cannot start.
bool QueryDesktopMode(DEVMODEA* mode);
bool QueryDisplayModes(std::vector<DEVMODEA>* modes);
