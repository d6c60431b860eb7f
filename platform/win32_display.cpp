// System metrics and display modes over SDL's first display, with a test seam for the modes.
#include <cstring>
#include <mutex>

#include "platform/sdl_events.h"

namespace {

// Display modes set by a test. While active is true they replace SDL's answers; the lock guards
// all the other fields.
struct DisplaySeam {
    std::mutex lock;
    bool active = false;
    DEVMODEA desktop;
    std::vector<DEVMODEA> modes;
};

// Never deleted, so it can still be used while static objects are destroyed at exit.
DisplaySeam& Seam() {
    static DisplaySeam* seam = new DisplaySeam;
    return *seam;
}

constexpr DWORD kModeFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;

// Overwrites the name, size and field mask, so modes from a test and from SDL carry the same
// values there.
void Normalise(DEVMODEA* mode) {
    std::strncpy(mode->dmDeviceName, "\\\\.\\DISPLAY1", sizeof(mode->dmDeviceName) - 1);
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmFields = kModeFields;
}

DEVMODEA FromSdl(const SDL_DisplayMode& sdl) {
    DEVMODEA mode;
    const int bits = SDL_BITSPERPIXEL(sdl.format);
    // SDL reports the usual desktop formats as 24 bits of colour in 32-bit pixels.
    mode.dmBitsPerPel = static_cast<DWORD>(bits == 24 ? 32 : bits);
    mode.dmPelsWidth = static_cast<DWORD>(sdl.w);
    mode.dmPelsHeight = static_cast<DWORD>(sdl.h);
    mode.dmDisplayFrequency = static_cast<DWORD>(sdl.refresh_rate);
    Normalise(&mode);
    return mode;
}

}  // namespace

bool QueryDesktopMode(DEVMODEA* mode) {
    {
        // The inner block drops the lock before SDL is started or asked.
        DisplaySeam& seam = Seam();
        std::lock_guard<std::mutex> guard(seam.lock);
        if (seam.active) {
            *mode = seam.desktop;
            Normalise(mode);
            return true;
        }
    }
    SDL_DisplayMode sdl;
    if (!EnsureSdlVideo() || SDL_GetDesktopDisplayMode(0, &sdl) != 0) return false;
    *mode = FromSdl(sdl);
    return true;
}

bool QueryDisplayModes(std::vector<DEVMODEA>* modes) {
    modes->clear();
    {
        // The lock must be released before QueryDesktopMode below, which takes the same
        // non-recursive mutex. A test's empty list is returned empty, without the desktop
        // fallback.
        DisplaySeam& seam = Seam();
        std::lock_guard<std::mutex> guard(seam.lock);
        if (seam.active) {
            *modes = seam.modes;
            for (DEVMODEA& mode : *modes) Normalise(&mode);
            return true;
        }
    }
    DEVMODEA desktop;
    // Asked first because it starts SDL and supplies the fallback mode.
    if (!QueryDesktopMode(&desktop)) return false;
    // Negative on error; the loop then does not run and the desktop mode is the only entry.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode sdl;
        if (SDL_GetDisplayMode(0, i, &sdl) != 0 || sdl.w <= 0 || sdl.h <= 0) continue;
        modes->push_back(FromSdl(sdl));
    }
    if (modes->empty()) modes->push_back(desktop);
    return true;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            DEVMODEA desktop;
            if (!QueryDesktopMode(&desktop)) return 0;
            return static_cast<int>(index == SM_CXSCREEN ? desktop.dmPelsWidth : desktop.dmPelsHeight);
        }
        // Caption and frame sizes are fixed figures, not asked of SDL. An index not listed gives
        // 0, the same answer as a failed screen query.
        case SM_CYCAPTION: return 23;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 3;
        default: return 0;
    }
}

// Answers only the work area. With test modes set, that is the whole desktop from 0,0.
BOOL SystemParametersInfoA(UINT action, UINT /*uiParam*/, void* param, UINT /*winIni*/) {
    if (action != SPI_GETWORKAREA || param == nullptr) return FALSE;
    auto* area = static_cast<RECT*>(param);
    {
        DisplaySeam& seam = Seam();
        std::lock_guard<std::mutex> guard(seam.lock);
        if (seam.active) {
            *area = RECT{0, 0, static_cast<LONG>(seam.desktop.dmPelsWidth), static_cast<LONG>(seam.desktop.dmPelsHeight)};
            return TRUE;
        }
    }
    // SDL gives position and size, RECT holds edges: 1920 x 1040 at (0,40) becomes 0, 40, 1920,
    // 1080.
    SDL_Rect usable;
    if (!EnsureSdlVideo() || SDL_GetDisplayUsableBounds(0, &usable) != 0) return FALSE;
    *area = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD modeNumber, DEVMODEA* mode) {
    if (device != nullptr || mode == nullptr) return FALSE;
    // Both special numbers give the desktop mode; no separate stored setting is kept.
    if (modeNumber == ENUM_CURRENT_SETTINGS || modeNumber == ENUM_REGISTRY_SETTINGS) {
        return QueryDesktopMode(mode) ? TRUE : FALSE;
    }
    std::vector<DEVMODEA> modes;
    // The list is built anew on each call. A caller counts up from 0 until FALSE, which marks the
    // end of the list or an SDL failure.
    if (!QueryDisplayModes(&modes) || modeNumber >= modes.size()) return FALSE;
    *mode = modes[modeNumber];
    return TRUE;
}

void SetDisplayModesForTesting(const DEVMODEA& desktop, const std::vector<DEVMODEA>& modes) {
    DisplaySeam& seam = Seam();
    std::lock_guard<std::mutex> guard(seam.lock);
    seam.active = true;
    seam.desktop = desktop;
    seam.modes = modes;
}

// The desktop mode is left in place but is not read while active is false.
void ClearDisplayModesForTesting() {
    DisplaySeam& seam = Seam();
    std::lock_guard<std::mutex> guard(seam.lock);
    seam.active = false;
    seam.modes.clear();
}
