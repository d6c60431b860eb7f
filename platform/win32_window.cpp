// Win32 window classes, windows and the message queue over SDL2.
//
// Every window keeps the Win32 picture of itself (style, outer rectangle, client size, shown
// state) beside the SDL window behind it. Calls such as ShowWindow change both and send the
// resulting messages at once; SDL's later reports of the same change then find nothing new.
// What SDL reports that contradicts a recent call of ours is held for a short settling time,
// so the intermediate states a window manager passes through are not reported as changes.
#include "platform/win32_window.h"

#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sdl_bridge.h"
#include "platform/sdl_events.h"
#include "platform/win32_files.h"
#include "platform/win32_system.h"
#include "platform/win32_window_lookup.h"

namespace {

// Frame metrics of a window with a caption (see GetSystemMetrics).
constexpr int kFrameX = 3;
constexpr int kFrameY = 3;
// With these metrics a framed outer rectangle of 806 by 629 has a client area of 800 by 600: 806 -
// 2 * 3 across, and 629 - 23 - 2 * 3 down.
constexpr int kCaption = 23;

// How long SDL reports that contradict one of our own changes are held back.
constexpr std::uint32_t kSettleMs = 500;

// Last-error values set below that win32_types.h does not define.
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorClassHasWindows = 1412;
constexpr DWORD kErrorInvalidIndex = 1413;

// Hidden is not one of these states: it is the separate visible flag, so a window that is hidden
// while maximised is still maximised when it is shown again with SW_SHOW.
enum class Show { Normal, Minimized, Maximized };

// A window copies the procedure when it is created and refers to its class afterwards only by the
// lower-case name.
struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    ATOM atom = 0;
};

// One record type serves both the windows of this process and proxies. A proxy has just a class
// key and no SDL window, so code that touches sdl must get its record through FindLocal or skip
// proxies itself.
struct Window {
    bool proxy = false;    // a window of another process, found by FindWindowA
    std::string classKey;  // lower-case class name
    std::string title;     // UTF-8
    WNDPROC proc = nullptr;
    DWORD style = 0;  // without WS_VISIBLE and WS_MINIMIZE, which follow the state below
    DWORD exStyle = 0;
    RECT outer;  // screen rectangle, frame included
    int clientWidth = 0;
    int clientHeight = 0;
    int reportedWidth = -1;  // the client size of the last WM_SIZE (none yet: -1)
    int reportedHeight = -1;
    bool visible = false;
    bool fullscreen = false;
    // Set before WM_DESTROY is sent. From then on event routing, window searches and posting pass
    // the window over, while direct sends still reach its procedure.
    bool destroying = false;
    Show show = Show::Normal;  // as the window procedure has been told
    // The state SDL last reported, and until when reports that contradict our calls are held.
    Show sdlShow = Show::Normal;
    int sdlWidth = 0;
    int sdlHeight = 0;
    std::uint32_t settleUntil = 0;
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
};

// Everything the functions below share, behind one lock. The lock is recursive because locked
// functions call others that lock again, as SetWindowLongA does with GetWindowLongA. Code that
// goes on to call a window procedure drops its guard first, so that the procedure may call back
// into this layer without blocking other threads.
struct State {
    std::recursive_mutex lock;
    std::map<std::string, WindowClass> classes;  // by lower-case name
    ATOM nextAtom = 0xC000;
    std::map<std::uintptr_t, std::unique_ptr<Window>> windows;  // by id; ids are never reused
    std::uintptr_t nextId = 1;
    std::deque<MSG> queue;
    // Quitting is a flag, not a queue entry: PeekMessageA hands out WM_QUIT only when no queued
    // message matches, and several PostQuitMessage calls before that give a single WM_QUIT with
    // the last code.
    bool quitPosted = false;
    int quitCode = 0;
    // Activation of the process (WM_ACTIVATEAPP): as told, as SDL reports, and the hold.
    bool active = false;
    bool sdlActive = false;
    std::uint32_t activeSettleUntil = 0;
    // Keyboard and mouse as the events converted so far describe them.
    std::bitset<SDL_NUM_SCANCODES> keysDown;
    Uint16 modifiers = 0;
    // The lParam of the latest key press, which OnText reuses for the characters the press
    // produces. The starting value 1 is a repeat count of one without scan code or flags.
    LPARAM lastKeyDown = 1;
    WPARAM mouseButtons = 0;
    // In screen coordinates, as of the last mouse event converted; it is stamped into each
    // message's pt.
    POINT cursor;
};

State& S() {
    static State* state = new State;  // never destroyed: window procedures may run at exit
    return *state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// Milliseconds since the first call, from a clock that never runs backwards. The 32-bit value
// wraps after about 49.7 days, so deadlines must be tested with Reached and not with a plain
// comparison.
std::uint32_t NowMs() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The signed difference keeps the order right across the wrap: with now 0xFFFFFFF0 and deadline
// 0x10 it is -32, so the deadline still lies ahead although its number is smaller. This holds
// while the two are less than 2^31 ms apart.
bool Reached(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }

// Changes ASCII letters only and does not depend on the locale, so the bytes of longer UTF-8
// sequences pass through intact.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// ---- Handles ----------------------------------------------------------------------------------

constexpr std::uintptr_t kHandleBase = 0x10000;
constexpr std::uintptr_t kHandleStep = 16;

// Id 1 becomes 0x10010 and id 2 becomes 0x10020. Id 0 is the desktop; no window can get it, since
// nextId starts at 1.
HWND HandleOf(std::uintptr_t id) { return reinterpret_cast<HWND>(kHandleBase + id * kHandleStep); }

HWND DesktopHandle() { return HandleOf(0); }

// Caller holds the lock.
Window* Find(HWND handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    // Turns away null, the desktop and values between two handles: 0x10018 lies 24 above the base,
    // which leaves a remainder of 8. An id that is well formed but no longer in the map gives null
    // as well.
    if (value < kHandleBase + kHandleStep || (value - kHandleBase) % kHandleStep != 0) return nullptr;
    const auto found = S().windows.find((value - kHandleBase) / kHandleStep);
    return found == S().windows.end() ? nullptr : found->second.get();
}

// A window being destroyed is still found, so that WM_DESTROY can be delivered and its handler can
// query the window. The pointer may be used only while the lock is held, because DestroyWindow
// frees the record.
Window* FindLocal(HWND handle) {
    Window* window = Find(handle);
    return window != nullptr && !window->proxy ? window : nullptr;
}

// Returns a snapshot of handles and not pointers, because the callers run window procedures inside
// their loops and those may create or destroy windows. A handle that has died in the meantime is
// turned away by the next FindLocal.
std::vector<HWND> LocalWindows() {
    Guard guard(S().lock);
    std::vector<HWND> handles;
    for (const auto& [id, window] : S().windows) {
        if (!window->proxy && !window->destroying) handles.push_back(HandleOf(id));
    }
    return handles;
}

// The map is ordered by id, so the first window is the oldest one still alive. The mouse handlers
// refuse id 0 themselves, since a position means nothing without its window.
HWND LocalWindowForSdl(Uint32 sdlId) {
    Guard guard(S().lock);
    for (const auto& [id, window] : S().windows) {
        if (window->proxy || window->destroying) continue;
        // Keyboard events without a focus window go to the first window.
        if (window->sdlId == sdlId || sdlId == 0) return HandleOf(id);
    }
    return nullptr;
}

// Copies the procedure pointer under the lock and calls it after the lock is released, so the
// procedure may even destroy its own window. The caller must not hold the lock either. An unknown
// handle, a proxy or a null procedure gives 0.
LRESULT CallProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        Guard guard(S().lock);
        const Window* window = FindLocal(handle);
        if (window == nullptr) return 0;
        proc = window->proc;
    }
    return proc != nullptr ? proc(handle, message, wParam, lParam) : 0;
}

// Does not check the handle; PostMessageA does that for outside callers. The time and cursor
// position are those known when the message is queued, not when it is fetched.
void Post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, bool atFront = false) {
    Guard guard(S().lock);
    MSG msg;
    msg.hwnd = handle;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = NowMs();
    msg.pt = S().cursor;
    if (atFront) S().queue.push_front(msg);
    else S().queue.push_back(msg);
}

// ---- Geometry ----------------------------------------------------------------------------------

// A popup has no frame unless it asks for a caption; every other top-level window has one.
bool HasFrame(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION || (style & WS_POPUP) == 0; }

// A frameless window as large as the desktop or as one of the display modes is a full-screen
// window: Direct3D 9 would switch the display to its mode, here it covers the desktop (SDL
// desktop full screen) and its picture is scaled.
bool IsFullScreenSize(int width, int height) {
    DEVMODEA desktop;
    if (QueryDesktopMode(&desktop) && width >= static_cast<int>(desktop.dmPelsWidth) &&
        height >= static_cast<int>(desktop.dmPelsHeight)) {
        return true;
    }
    // A window smaller than the desktop must equal a mode exactly: if the list has 800 by 600 but
    // not 810 by 600, only the first size counts as full screen.
    std::vector<DEVMODEA> modes;
    if (!QueryDisplayModes(&modes)) return false;
    return std::any_of(modes.begin(), modes.end(), [&](const DEVMODEA& mode) {
        return static_cast<int>(mode.dmPelsWidth) == width && static_cast<int>(mode.dmPelsHeight) == height;
    });
}

// A rectangle smaller than its frame gives 0 and not a negative size: a framed width of 4 would be
// 4 - 6 = -2. The window record keeps the 0, while SDL is given at least 1.
void ClientOfOuter(DWORD style, const RECT& outer, int* width, int* height) {
    int w = outer.right - outer.left;
    int h = outer.bottom - outer.top;
    if (HasFrame(style)) {
        w -= 2 * kFrameX;
        h -= kCaption + 2 * kFrameY;
    }
    *width = std::max(w, 0);
    *height = std::max(h, 0);
}

// A framed window whose outer corner is at 100, 100 has its client corner at 103, 126, that is 100
// + 3 and 100 + 23 + 3. SDL is given this position, and its move reports are compared with it.
void ClientOrigin(DWORD style, const RECT& outer, int* x, int* y) {
    const bool framed = HasFrame(style);
    *x = outer.left + (framed ? kFrameX : 0);
    *y = outer.top + (framed ? kCaption + kFrameY : 0);
}

// Makes the SDL window match the Win32 style and outer rectangle. Caller holds the lock.
void ApplyGeometry(Window* window) {
    const bool framed = HasFrame(window->style);
    int width = 0;
    int height = 0;
    ClientOfOuter(window->style, window->outer, &width, &height);
    const bool fullscreen = !framed && IsFullScreenSize(width, height);
    SDL_SetWindowBordered(window->sdl, framed ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window->sdl, (window->style & WS_THICKFRAME) != 0 ? SDL_TRUE : SDL_FALSE);
    // SDL's own flags decide whether a switch is needed, so calling this again for a window
    // already in the right mode does not switch the display a second time.
    const Uint32 flags = SDL_GetWindowFlags(window->sdl);
    if (fullscreen) {
        if ((flags & SDL_WINDOW_FULLSCREEN) == 0) SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Full screen is left first, so that the size and position set next apply to an ordinary
        // window.
        if ((flags & SDL_WINDOW_FULLSCREEN) != 0) SDL_SetWindowFullscreen(window->sdl, 0);
        SDL_SetWindowSize(window->sdl, std::max(width, 1), std::max(height, 1));
        int x = 0;
        int y = 0;
        ClientOrigin(window->style, window->outer, &x, &y);
        SDL_SetWindowPosition(window->sdl, x, y);
    }
    window->fullscreen = fullscreen;
    window->clientWidth = width;
    window->clientHeight = height;
    // The requested size is entered as if SDL had already reported it, so Reconcile sees no
    // difference. Sizes that SDL reports on the way there overwrite it, but are not acted on
    // before the deadline.
    window->sdlWidth = width;
    window->sdlHeight = height;
    window->settleUntil = NowMs() + kSettleMs;
}

// Takes a client size that SDL reports (the user or the window manager resized the window).
void AdoptClientSize(Window* window, int width, int height) {
    window->clientWidth = width;
    window->clientHeight = height;
    const bool framed = HasFrame(window->style);
    // The top left corner stays where it is. A framed client area of 800 by 600 with the outer
    // corner at 100, 100 gives right 906 and bottom 729.
    window->outer.right = window->outer.left + width + (framed ? 2 * kFrameX : 0);
    window->outer.bottom = window->outer.top + height + (framed ? kCaption + 2 * kFrameY : 0);
}

// ---- Messages the procedure is sent ---------------------------------------------------------

void SendSize(HWND handle, WPARAM type) {
    LPARAM lParam = 0;
    {
        Guard guard(S().lock);
        Window* window = FindLocal(handle);
        if (window == nullptr) return;
        // Minimising sends 0 by 0 and leaves the remembered size alone. In the other cases the
        // size is remembered before the procedure runs, so a SendSizeIfChanged made from inside
        // the procedure finds nothing new and does not send WM_SIZE again.
        if (type != SIZE_MINIMIZED) {
            window->reportedWidth = window->clientWidth;
            window->reportedHeight = window->clientHeight;
            lParam = MAKELPARAM(window->clientWidth, window->clientHeight);
        }
    }
    CallProc(handle, WM_SIZE, type, lParam);
}

// WM_SIZE SIZE_RESTORED when the client size differs from the last one reported.
void SendSizeIfChanged(HWND handle) {
    {
        Guard guard(S().lock);
        const Window* window = FindLocal(handle);
        // Minimised and maximised windows get their WM_SIZE from the code that changes the state.
        // A new window has a reported size of -1 by -1, so the first time it passes here in the
        // normal state it is sent its size even if that never changed.
        if (window == nullptr || window->show != Show::Normal) return;
        if (window->clientWidth == window->reportedWidth && window->clientHeight == window->reportedHeight) return;
    }
    SendSize(handle, SIZE_RESTORED);
}

// WM_ACTIVATEAPP to every window when the process gains or loses the activation. A change
// that our own calls make holds back contradicting SDL reports for a while.
void SetActive(bool active, bool byCall = true) {
    {
        Guard guard(S().lock);
        State& s = S();
        // Entering our wish as SDL's state keeps Reconcile from undoing it before SDL's focus
        // event arrives. This happens even when the procedures have nothing to be told, so each
        // call renews the hold. Reconcile passes false, because its value came from SDL.
        if (byCall) {
            s.sdlActive = active;
            s.activeSettleUntil = NowMs() + kSettleMs;
        }
        if (s.active == active) return;
        // Stored before the messages go out, so a procedure that asks for the same state from
        // inside WM_ACTIVATEAPP does not start a second round.
        s.active = active;
    }
    for (HWND handle : LocalWindows()) CallProc(handle, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

// Minimised windows count, since their visible flag stays set. Callers use this after hiding a
// window, to see whether the process has nothing left on screen and must lose the activation.
bool AnyVisibleWindow() {
    Guard guard(S().lock);
    for (const auto& entry : S().windows) {
        const Window& window = *entry.second;
        if (!window.proxy && !window.destroying && window.visible) return true;
    }
    return false;
}

// Caller holds the lock.
void MakeVisible(Window* window) {
    if (window->visible) return;
    window->visible = true;
    SDL_ShowWindow(window->sdl);
}

void Activate(HWND handle) {
    {
        Guard guard(S().lock);
        Window* window = FindLocal(handle);
        if (window == nullptr) return;
        // A hidden window is not raised, yet the process still becomes active below.
        if (window->visible) SDL_RaiseWindow(window->sdl);
    }
    SetActive(true);
}

// ---- Requests of other processes -------------------------------------------------------------

bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Caller holds the lock.
HWND FindLocalWindow(const char* className, const char* windowName) {
    // A null class or title matches everything, and both are compared without regard to ASCII
    // case. When several windows match, the oldest one is returned.
    const std::string key = className != nullptr ? Lower(className) : std::string();
    for (const auto& [id, window] : S().windows) {
        if (window->proxy || window->destroying) continue;
        if (className != nullptr && window->classKey != key) continue;
        if (windowName != nullptr && !SameText(window->title, windowName)) continue;
        return HandleOf(id);
    }
    return nullptr;
}

// Answers what other processes asked of this one's windows. Never blocks.
void ServeRequests() {
    const std::vector<std::string> raise =
        win32_window_lookup::ServeRequests([](const std::string& classKey, const std::string& title) {
            Guard guard(S().lock);
            return FindLocalWindow(classKey.c_str(), title.c_str()) != nullptr;
        });
    // Raising happens after the lookup call has returned and without the lock, because
    // SetForegroundWindow can run window procedures. A class whose window has gone by now is
    // passed over.
    for (const std::string& classKey : raise) {
        HWND handle = nullptr;
        {
            Guard guard(S().lock);
            handle = FindLocalWindow(classKey.c_str(), nullptr);
        }
        if (handle != nullptr) SetForegroundWindow(handle);
    }
}

// ---- SDL events to messages ----------------------------------------------------------------

WPARAM ModifierFlags() {
    // Takes no lock of its own: OnMotion and OnButton call it while holding theirs.
    const Uint16 mods = S().modifiers;
    return ((mods & KMOD_SHIFT) != 0 ? MK_SHIFT : 0) | ((mods & KMOD_CTRL) != 0 ? MK_CONTROL : 0);
}

void OnKey(const SDL_KeyboardEvent& event) {
    const HWND handle = LocalWindowForSdl(event.windowID);
    Win32Key key;
    // Keys that cannot be converted are dropped here, before any key state changes.
    if (handle == nullptr || !Win32KeyFromSdl(event.keysym, &key)) return;
    const bool down = event.type == SDL_KEYDOWN;
    const Uint16 mods = event.keysym.mod;
    bool wasDown = false;
    {
        Guard guard(S().lock);
        State& s = S();
        s.modifiers = mods;
        // The scan code indexes the bitset, so it is checked against its size. The earlier state
        // lets a press of a key already held be flagged as a repeat even when SDL does not mark it
        // as one.
        if (event.keysym.scancode < SDL_NUM_SCANCODES) {
            wasDown = s.keysDown[event.keysym.scancode];
            s.keysDown[event.keysym.scancode] = down;
        }
    }
    // Alt is the left Alt key; the right one is AltGr on most layouts and types characters.
    // While it is held (and Ctrl is not), keys are system keys, as is F10 on its own.
    const bool ctrl = (mods & KMOD_CTRL) != 0;
    const bool alt = (mods & KMOD_LALT) != 0 && !ctrl;
    // The virtual keys of the function keys are consecutive, so F1 + 9 is F10.
    const bool f10 = key.virtualKey == VK_F1 + 9 && !ctrl;
    // When the left Alt key itself goes up, the modifiers may no longer contain it, so the scan
    // code is what makes this release a WM_SYSKEYUP.
    const bool ownAltRelease = !down && event.keysym.scancode == SDL_SCANCODE_LALT && !ctrl;
    const bool system = alt || f10 || ownAltRelease;
    unsigned flags = key.scanCode & 0xFFu;
    if (key.extended) flags |= KF_EXTENDED;
    if (alt) flags |= KF_ALTDOWN;
    if (!down || event.repeat != 0 || wasDown) flags |= KF_REPEAT;
    if (!down) flags |= KF_UP;
    // The low word is the repeat count and the high word holds scan code and flags: a first press
    // of scan code 0x1E without other flags gives 0x001E0001. The count stays 1, because each
    // repeat is posted as a message of its own.
    const LPARAM lParam = MAKELPARAM(1, flags);
    const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    if (down) {
        Guard guard(S().lock);
        S().lastKeyDown = lParam;
    }
    Post(handle, message, static_cast<WPARAM>(key.virtualKey), lParam);
}

// Printable characters without Alt come from SDL's text input, while TranslateMessage makes only
// Return, Backspace, Tab and Escape from ordinary key presses. Adding printable keys there would
// deliver each character twice.
void OnText(const SDL_TextInputEvent& event) {
    const HWND handle = LocalWindowForSdl(event.windowID);
    if (handle == nullptr) return;
    LPARAM lParam = 1;
    {
        Guard guard(S().lock);
        const Uint16 mods = S().modifiers;
        // Alt+character is WM_SYSCHAR, made by TranslateMessage from the key itself.
        if ((mods & KMOD_LALT) != 0 && (mods & KMOD_CTRL) == 0) return;
        lParam = S().lastKeyDown;
    }
    // One message per Windows-1252 byte. The cast to unsigned char keeps bytes from 0x80 up
    // positive: an e with acute accent is 0xE9 and arrives as 233.
    for (char byte : Utf8ToWindows1252(event.text)) {
        Post(handle, WM_CHAR, static_cast<unsigned char>(byte), lParam);
    }
}

// Client coordinates of an SDL window position. A full-screen window covers the desktop while
// its client area keeps the size of its display mode, so positions are scaled onto it.
POINT ClientPoint(HWND handle, int x, int y) {
    Guard guard(S().lock);
    POINT point;
    point.x = x;
    point.y = y;
    const Window* window = FindLocal(handle);
    if (window == nullptr) return point;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window->sdl, &width, &height);
    if (window->fullscreen && width > 0 && height > 0) {
        // With a client area of 800 by 600 shown on 1920 by 1080, position 960, 540 becomes 400,
        // 300. Multiplying before dividing keeps the precision, and long long leaves room for the
        // product.
        point.x = static_cast<LONG>(static_cast<long long>(x) * window->clientWidth / width);
        point.y = static_cast<LONG>(static_cast<long long>(y) * window->clientHeight / height);
    }
    int originX = 0;
    int originY = 0;
    ClientOrigin(window->style, window->outer, &originX, &originY);
    // Also moves the shared cursor, so this must run before Post for the new message to carry the
    // new position in pt.
    S().cursor.x = originX + point.x;
    S().cursor.y = originY + point.y;
    return point;
}

// Keeps the low 16 bits of each coordinate. A drag that leaves the client area on the left can
// give -5, which is stored as 0xFFFB and reads back as -5 when taken as a signed 16-bit value.
LPARAM PointParam(const POINT& point) {
    return MAKELPARAM(static_cast<WORD>(point.x & 0xFFFF), static_cast<WORD>(point.y & 0xFFFF));
}

void OnMotion(const SDL_MouseMotionEvent& event) {
    const HWND handle = LocalWindowForSdl(event.windowID);
    if (handle == nullptr || event.windowID == 0) return;
    const POINT point = ClientPoint(handle, event.x, event.y);
    WPARAM wParam = 0;
    {
        Guard guard(S().lock);
        // Motion replaces the whole button set with the one SDL reports, which corrects it if a
        // press or release never arrived as an event of its own.
        S().mouseButtons = ((event.state & SDL_BUTTON_LMASK) != 0 ? MK_LBUTTON : 0) |
                           ((event.state & SDL_BUTTON_RMASK) != 0 ? MK_RBUTTON : 0);
        wParam = S().mouseButtons | ModifierFlags();
    }
    // Windows sends WM_SETCURSOR as the pointer moves, before the move message is queued.
    CallProc(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    Post(handle, WM_MOUSEMOVE, wParam, PointParam(point));
}

void OnButton(const SDL_MouseButtonEvent& event) {
    const HWND handle = LocalWindowForSdl(event.windowID);
    if (handle == nullptr || event.windowID == 0) return;
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    UINT message = 0;
    WPARAM button = 0;
    if (event.button == SDL_BUTTON_LEFT) {
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        button = MK_LBUTTON;
    } else if (event.button == SDL_BUTTON_RIGHT) {
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        button = MK_RBUTTON;
    } else {
        return;
    }
    const POINT point = ClientPoint(handle, event.x, event.y);
    WPARAM wParam = 0;
    {
        Guard guard(S().lock);
        // The set is updated before wParam is built, so a left press carries MK_LBUTTON and the
        // matching release does not.
        if (down) S().mouseButtons |= button;
        else S().mouseButtons &= ~button;
        wParam = S().mouseButtons | ModifierFlags();
    }
    Post(handle, message, wParam, PointParam(point));
}

// Apart from a close request, which is queued, and a move, which shifts the stored rectangle, this
// only notes what SDL says. No window procedure runs here, so the lock can be held throughout;
// Reconcile later decides what to deliver.
void OnWindowEvent(const SDL_WindowEvent& event) {
    Guard guard(S().lock);
    State& s = S();
    HWND handle = nullptr;
    Window* window = nullptr;
    for (const auto& [id, candidate] : s.windows) {
        if (!candidate->proxy && !candidate->destroying && candidate->sdlId == event.windowID) {
            handle = HandleOf(id);
            window = candidate.get();
        }
    }
    if (window == nullptr) return;
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: Post(handle, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: s.sdlActive = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            s.sdlActive = false;
            // Forgets the held keys, so the first press after the focus returns is not taken for a
            // repeat.
            s.keysDown.reset();
            break;
        case SDL_WINDOWEVENT_MINIMIZED: window->sdlShow = Show::Minimized; break;
        case SDL_WINDOWEVENT_MAXIMIZED: window->sdlShow = Show::Maximized; break;
        case SDL_WINDOWEVENT_RESTORED: window->sdlShow = Show::Normal; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            window->sdlWidth = event.data1;
            window->sdlHeight = event.data2;
            break;
        case SDL_WINDOWEVENT_MOVED:
            // Reports for a full-screen, minimised or maximised window are ignored, so that they
            // do not shift the stored rectangle.
            if (!window->fullscreen && window->show == Show::Normal) {
                int x = 0;
                int y = 0;
                ClientOrigin(window->style, window->outer, &x, &y);
                // SDL reports the client corner, so it is compared with the client corner expected
                // from the outer rectangle. If 103 was expected and 113 is reported, all of the
                // rectangle moves 10 to the right and its size stays the same.
                const LONG dx = event.data1 - x;
                const LONG dy = event.data2 - y;
                window->outer.left += dx;
                window->outer.right += dx;
                window->outer.top += dy;
                window->outer.bottom += dy;
            }
            break;
        default: break;
    }
}

// Delivers what SDL reported about the windows and the focus once it has settled and differs
// from what the window procedures were told.
void Reconcile() {
    const std::uint32_t now = NowMs();
    for (HWND handle : LocalWindows()) {
        Show target = Show::Normal;
        bool sizeOnly = false;
        {
            Guard guard(S().lock);
            Window* window = FindLocal(handle);
            // During the hold the window is skipped, but newer reports keep replacing older ones
            // in sdlShow, sdlWidth and sdlHeight. Once the deadline has passed, only the last of
            // them is compared and the states in between are never delivered.
            if (window == nullptr || !Reached(now, window->settleUntil)) continue;
            target = window->sdlShow;
            // A full-screen window keeps the size of its mode, whatever SDL says of it.
            if (window->fullscreen && target == Show::Maximized) target = Show::Normal;
            const bool newSize = !window->fullscreen && window->sdlWidth > 0 && window->sdlHeight > 0 &&
                                 (window->sdlWidth != window->clientWidth || window->sdlHeight != window->clientHeight);
            // A change of size alone counts only in the normal state; otherwise the show state
            // must differ.
            if (target == window->show && (target != Show::Normal || !newSize)) continue;
            // The size is taken over before any message goes out, so the WM_SIZE that follows
            // carries it. For a window going to the minimised state the old client size is kept.
            if (target != Show::Minimized && newSize) AdoptClientSize(window, window->sdlWidth, window->sdlHeight);
            sizeOnly = target == window->show;
        }
        if (sizeOnly) {
            SendSizeIfChanged(handle);
            continue;
        }
        // The commands of the caption buttons come first; default processing carries them out.
        if (target == Show::Minimized) CallProc(handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else if (target == Show::Normal) CallProc(handle, WM_SYSCOMMAND, SC_RESTORE, 0);
        {
            Guard guard(S().lock);
            Window* window = FindLocal(handle);
            if (window == nullptr || window->show == target) continue;  // done by DefWindowProc
            // Reached when the target is maximised, for which no command was sent, or when the
            // procedure kept the command to itself. SDL has already changed the window, so the
            // record follows in either case.
            window->show = target;
        }
        SendSize(handle, target == Show::Minimized   ? SIZE_MINIMIZED
                         : target == Show::Maximized ? SIZE_MAXIMIZED
                                                     : SIZE_RESTORED);
    }
    bool active = false;
    {
        Guard guard(S().lock);
        const State& s = S();
        if (!Reached(now, s.activeSettleUntil) || s.active == s.sdlActive) return;
        active = s.sdlActive;
    }
    SetActive(active, false);
}

void PumpSdlEvents() {
    // Lets a message loop run before SDL has been started; posted messages are still delivered
    // then.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_PumpEvents();
    // The events are all taken out of SDL before the first one is handled, because OnMotion calls
    // a window procedure that may pump messages itself. A batch of fewer than 64 means that SDL's
    // queue is empty.
    std::vector<SDL_Event> events;
    SDL_Event batch[64];
    for (;;) {
        const int count = SDL_PeepEvents(batch, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (count <= 0) break;
        events.insert(events.end(), batch, batch + count);
        if (count < 64) break;
    }
    for (const SDL_Event& event : events) {
        switch (event.type) {
            case SDL_QUIT:
                // SIGINT and SIGTERM: the thread's quit message, as a session end asks for; the
                // game shuts down at once instead of asking as it does for a window close.
                PostQuitMessage(0);
                break;
            case SDL_WINDOWEVENT: OnWindowEvent(event.window); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: OnKey(event.key); break;
            case SDL_TEXTINPUT: OnText(event.text); break;
            case SDL_MOUSEMOTION: OnMotion(event.motion); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: OnButton(event.button); break;
            default: break;
        }
    }
}

// A range of 0 to 0 means no filter; otherwise both ends are included. A null window accepts all
// messages, while a given window does not accept those posted without one.
bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && msg.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

// ---- SDL start-up and the bridge -------------------------------------------------------------

bool EnsureSdlVideo() {
    static std::once_flag hints;
    std::call_once(hints, [] {
        // Closing a window is WM_CLOSE, never a quit request of its own.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    });
    const Uint32 wanted = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
    // SDL counts subsystem starts, so asking first keeps repeated calls from raising that count.
    if (SDL_WasInit(wanted) == wanted) return true;
    return SDL_InitSubSystem(wanted) == 0;
}

// Gives null for the desktop, for a proxy and for an unknown handle. The SDL window still belongs
// to the record and is gone after DestroyWindow.
SDL_Window* SdlWindowFromHwnd(HWND window) {
    Guard guard(S().lock);
    const Window* found = FindLocal(window);
    return found != nullptr ? found->sdl : nullptr;
}

// ---- Window classes ------------------------------------------------------------------------

HICON LoadIconA(HINSTANCE, LPCSTR) { return nullptr; }

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || *windowClass->lpszClassName == '\0' ||
        windowClass->lpfnWndProc == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    Guard guard(S().lock);
    State& s = S();
    // Names that differ only in ASCII case are the same class, so the second registration is
    // refused. Of the description, only the name and the procedure are kept.
    const std::string key = Lower(windowClass->lpszClassName);
    if (s.classes.count(key) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass& entry = s.classes[key];
    entry.name = windowClass->lpszClassName;
    entry.proc = windowClass->lpfnWndProc;
    entry.atom = s.nextAtom++;
    return entry.atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (className == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    Guard guard(S().lock);
    State& s = S();
    const std::string key = Lower(className);
    const auto found = s.classes.find(key);
    if (found == s.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Proxies do not count, since their class belongs to another process. A window being destroyed
    // still counts until its record is erased, so unregistering its class from inside WM_DESTROY
    // fails.
    for (const auto& entry : s.windows) {
        if (!entry.second->proxy && entry.second->classKey == key) {
            SetLastError(kErrorClassHasWindows);
            return FALSE;
        }
    }
    s.classes.erase(found);
    return TRUE;
}

// ---- Windows -------------------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID) {
    if (className == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    const std::string classKey = Lower(WideToUtf8(className));
    WNDPROC proc = nullptr;
    {
        Guard guard(S().lock);
        const auto found = S().classes.find(classKey);
        if (found == S().classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        // Copied while the lock is held, because the class may be unregistered by another thread
        // before the window is entered below.
        proc = found->second.proc;
    }
    if (!EnsureSdlVideo()) return nullptr;

    auto window = std::make_unique<Window>();
    window->classKey = classKey;
    window->title = title != nullptr ? WideToUtf8(title) : std::string();
    window->proc = proc;
    window->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
    window->exStyle = exStyle;
    window->outer.left = x;
    window->outer.top = y;
    window->outer.right = x + std::max(width, 0);
    window->outer.bottom = y + std::max(height, 0);
    const bool framed = HasFrame(window->style);
    ClientOfOuter(window->style, window->outer, &window->clientWidth, &window->clientHeight);
    // Decided before SDL makes the window, so that it is created in full-screen mode and does not
    // have to switch afterwards.
    window->fullscreen = !framed && IsFullScreenSize(window->clientWidth, window->clientHeight);
    // Created hidden, so that WM_CREATE has been handled before ShowWindow puts it on screen.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (!framed) flags |= SDL_WINDOW_BORDERLESS;
    if ((window->style & WS_THICKFRAME) != 0) flags |= SDL_WINDOW_RESIZABLE;
    if (window->fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int clientX = 0;
    int clientY = 0;
    ClientOrigin(window->style, window->outer, &clientX, &clientY);
    window->sdl = SDL_CreateWindow(window->title.c_str(), clientX, clientY, std::max(window->clientWidth, 1),
                                   std::max(window->clientHeight, 1), flags);
    if (window->sdl == nullptr) return nullptr;
    window->sdlId = SDL_GetWindowID(window->sdl);
    // Gives Reconcile a size equal to the client size, so nothing looks changed until SDL reports
    // something else.
    window->sdlWidth = window->clientWidth;
    window->sdlHeight = window->clientHeight;

    HWND handle = nullptr;
    {
        Guard guard(S().lock);
        State& s = S();
        const std::uintptr_t id = s.nextId++;
        handle = HandleOf(id);
        // Other processes can find the class from here on. DestroyWindow makes the matching
        // Unlisten call for each window.
        win32_window_lookup::Listen(classKey);
        s.windows[id] = std::move(window);
    }
    // The window is already entered, so its procedure can use the handle during WM_CREATE. An
    // answer of -1 refuses the window, which is then taken down by the normal route, WM_DESTROY
    // included.
    if (CallProc(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // Tests the caller's style, because WS_VISIBLE has been removed from the stored one.
    if ((style & WS_VISIBLE) != 0) ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND handle) {
    {
        Guard guard(S().lock);
        Window* window = FindLocal(handle);
        if (window == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // A second call from inside the WM_DESTROY handler ends here; the first call completes the
        // work.
        if (window->destroying) return TRUE;
        window->destroying = true;
    }
    CallProc(handle, WM_DESTROY, 0, 0);
    Guard guard(S().lock);
    State& s = S();
    // Looked up again because the lock was free during WM_DESTROY and the earlier pointer may no
    // longer be good.
    Window* window = FindLocal(handle);
    if (window == nullptr) return TRUE;
    SDL_DestroyWindow(window->sdl);
    win32_window_lookup::Unlisten(window->classKey);
    // Pending messages go with the window, so none is fetched later for a handle that no longer
    // exists.
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [&](const MSG& msg) { return msg.hwnd == handle; }),
                  s.queue.end());
    // The reverse of HandleOf: 0x10020 gives id 2. This frees the record, so window must not be
    // used after it.
    s.windows.erase((reinterpret_cast<std::uintptr_t>(handle) - kHandleBase) / kHandleStep);
    const bool anyLeft = std::any_of(s.windows.begin(), s.windows.end(),
                                     [](const auto& entry) { return !entry.second->proxy; });
    if (!anyLeft) {
        // Without windows the process cannot be active, and no key or button is held in one.
        s.active = false;
        // No WM_ACTIVATEAPP is sent, as there is no window left to get it. The next window to be
        // activated starts from the inactive state and is therefore told.
        s.sdlActive = false;
        s.activeSettleUntil = 0;
        s.keysDown.reset();
        s.modifiers = 0;
        s.mouseButtons = 0;
    }
    return TRUE;
}

// A proxy returned by FindWindowA gives FALSE here, although SetForegroundWindow accepts it.
BOOL IsWindow(HWND handle) {
    if (handle == DesktopHandle()) return TRUE;
    Guard guard(S().lock);
    return FindLocal(handle) != nullptr ? TRUE : FALSE;
}

// Works in two passes: the first changes the record and the SDL window under the lock, the second
// sends the messages without it, because the procedures may call back and change the window again.
BOOL ShowWindow(HWND handle, int command) {
    bool wasVisible = false;
    bool sizeChange = false;
    {
        Guard guard(S().lock);
        Window* window = FindLocal(handle);
        if (window == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = window->visible;
        // SDL is asked for a state it does not report yet: hold its reports until it follows.
        const auto settle = [window](Show wanted) {
            if (window->sdlShow != wanted) window->settleUntil = NowMs() + kSettleMs;
        };
        switch (command) {
            case SW_HIDE:
                if (wasVisible) {
                    window->visible = false;
                    SDL_HideWindow(window->sdl);
                }
                break;
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
                MakeVisible(window);
                if (window->show != Show::Minimized) {
                    // settle compares with the old sdlShow, so it must run before that is
                    // overwritten below. When Reconcile led here through WM_SYSCOMMAND, SDL has
                    // already reported this state and no new hold begins.
                    settle(Show::Minimized);
                    SDL_MinimizeWindow(window->sdl);
                    window->show = window->sdlShow = Show::Minimized;
                    sizeChange = true;
                }
                break;
            case SW_SHOWMAXIMIZED:
                MakeVisible(window);
                if (window->show != Show::Maximized) {
                    settle(Show::Maximized);
                    SDL_MaximizeWindow(window->sdl);
                    SDL_Rect usable;
                    // The maximised size is worked out from the usable area at once, so the
                    // WM_SIZE sent below already carries it. A usable area of 1920 by 1040 gives a
                    // framed window a client area of 1914 by 1011. Without usable bounds the old
                    // size stays.
                    if (!window->fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
                        window->outer.left = usable.x;
                        window->outer.top = usable.y;
                        window->outer.right = usable.x + usable.w;
                        window->outer.bottom = usable.y + usable.h;
                        ClientOfOuter(window->style, window->outer, &window->clientWidth, &window->clientHeight);
                        window->sdlWidth = window->clientWidth;
                        window->sdlHeight = window->clientHeight;
                    }
                    window->show = window->sdlShow = Show::Maximized;
                    sizeChange = true;
                }
                break;
            case SW_SHOW: MakeVisible(window); break;
            default:  // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT
                MakeVisible(window);
                if (window->show != Show::Normal) {
                    settle(Show::Normal);
                    SDL_RestoreWindow(window->sdl);
                    window->show = window->sdlShow = Show::Normal;
                    sizeChange = true;
                }
                break;
        }
    }
    switch (command) {
        case SW_HIDE:
            // Hiding takes the activation away only when no other window of the process is still
            // shown.
            if (wasVisible && !AnyVisibleWindow()) SetActive(false);
            break;
        case SW_MINIMIZE:
            if (sizeChange) SendSize(handle, SIZE_MINIMIZED);
            // Unlike hiding, minimising gives up the activation even if other windows are still on
            // screen.
            SetActive(false);
            break;
        case SW_SHOWMINIMIZED:
            if (sizeChange) SendSize(handle, SIZE_MINIMIZED);
            // This is where SW_SHOWMINIMIZED differs from SW_MINIMIZE: the process ends up active.
            Activate(handle);
            break;
        case SW_SHOWMAXIMIZED:
            if (sizeChange) SendSize(handle, SIZE_MAXIMIZED);
            Activate(handle);
            break;
        default:
            // A change of state is always announced; a plain show sends WM_SIZE only if the
            // procedure has not yet been told the present size.
            if (sizeChange) SendSize(handle, SIZE_RESTORED);
            else SendSizeIfChanged(handle);
            Activate(handle);
            break;
    }
    // Reports whether the window was visible before, not whether the call worked: showing a hidden
    // window gives FALSE.
    return wasVisible ? TRUE : FALSE;
}

// Sends no paint message; the result only tells whether the handle names a window of this process.
BOOL UpdateWindow(HWND handle) {
    Guard guard(S().lock);
    return FindLocal(handle) != nullptr ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    bool hidden = false;
    bool visible = false;
    {
        Guard guard(S().lock);
        Window* window = FindLocal(handle);
        if (window == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        RECT& outer = window->outer;
        if ((flags & SWP_NOMOVE) == 0) {
            // The old width and height are carried to the new corner, so a move without a new size
            // keeps the size. The size step below starts from the corner set here.
            const LONG w = outer.right - outer.left;
            const LONG h = outer.bottom - outer.top;
            outer.left = x;
            outer.top = y;
            outer.right = x + w;
            outer.bottom = y + h;
        }
        if ((flags & SWP_NOSIZE) == 0) {
            outer.right = outer.left + std::max(width, 0);
            outer.bottom = outer.top + std::max(height, 0);
            if (window->show == Show::Maximized) {
                // A window given a size is no longer maximised.
                SDL_RestoreWindow(window->sdl);
                window->show = window->sdlShow = Show::Normal;
            }
        }
        if ((flags & SWP_NOZORDER) == 0) {
            if (insertAfter == HWND_TOPMOST) SDL_SetWindowAlwaysOnTop(window->sdl, SDL_TRUE);
            else if (insertAfter == HWND_NOTOPMOST) SDL_SetWindowAlwaysOnTop(window->sdl, SDL_FALSE);
        }
        // Runs even for a call that neither moves nor sizes. It also settles full screen: a
        // frameless window given the size of the desktop or of a display mode enters it here, and
        // any other size leaves it.
        ApplyGeometry(window);
        if ((flags & SWP_HIDEWINDOW) != 0 && window->visible) {
            window->visible = false;
            SDL_HideWindow(window->sdl);
            hidden = true;
        } else if ((flags & SWP_SHOWWINDOW) != 0) {
            MakeVisible(window);
        }
        visible = window->visible;
    }
    // The messages follow once the lock is free: first the loss of activation, then the size, and
    // last the activation, so a procedure already knows its new size when it is told that it is
    // active.
    if (hidden && !AnyVisibleWindow()) SetActive(false);
    SendSizeIfChanged(handle);
    if (visible && (flags & SWP_NOACTIVATE) == 0) Activate(handle);
    return TRUE;
}

LONG SetWindowLongA(HWND handle, int index, LONG value) {
    Guard guard(S().lock);
    Window* window = FindLocal(handle);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The extended style is only stored for GetWindowLongA; nothing of it is passed on to SDL.
    if (index == GWL_EXSTYLE) {
        const LONG previous = static_cast<LONG>(window->exStyle);
        window->exStyle = static_cast<DWORD>(value);
        return previous;
    }
    if (index != GWL_STYLE) {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    // Read through GetWindowLongA so that the returned style includes WS_VISIBLE and WS_MINIMIZE
    // as they stand now, although neither is stored.
    const LONG previous = GetWindowLongA(handle, GWL_STYLE);
    // Visibility and the minimised state follow ShowWindow, not the style bits.
    window->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE);
    // The outer rectangle stays and the client area changes: a window of 806 by 629 that turns
    // into a frameless popup goes from a client area of 800 by 600 to 806 by 629. No WM_SIZE is
    // sent here; the next SendSizeIfChanged, for example from SetWindowPos, reports it.
    ApplyGeometry(window);
    return previous;
}

LONG GetWindowLongA(HWND handle, int index) {
    Guard guard(S().lock);
    const Window* window = FindLocal(handle);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index == GWL_EXSTYLE) return static_cast<LONG>(window->exStyle);
    if (index != GWL_STYLE) {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    DWORD style = window->style;
    if (window->visible) style |= WS_VISIBLE;
    if (window->show == Show::Minimized) style |= WS_MINIMIZE;
    return static_cast<LONG>(style);
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    if (rect == nullptr) return FALSE;
    if (handle == DesktopHandle()) {
        *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    Guard guard(S().lock);
    const Window* window = FindLocal(handle);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, window->clientWidth, window->clientHeight};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    if (rect == nullptr) return FALSE;
    // The desktop has no frame and starts at 0, 0, so both of its rectangles are the same.
    if (handle == DesktopHandle()) return GetClientRect(handle, rect);
    Guard guard(S().lock);
    const Window* window = FindLocal(handle);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = window->outer;
    return TRUE;
}

BOOL SetWindowTextW(HWND handle, LPCWSTR title) {
    Guard guard(S().lock);
    Window* window = FindLocal(handle);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The stored title is also what window searches compare, both those of FindWindowA here and
    // those that other processes ask for, so it has to change together with SDL's.
    window->title = title != nullptr ? WideToUtf8(title) : std::string();
    SDL_SetWindowTitle(window->sdl, window->title.c_str());
    return TRUE;
}

HWND GetDesktopWindow() { return DesktopHandle(); }

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    std::string classKey;
    {
        Guard guard(S().lock);
        // Windows of this process come first. Without a class name the search ends with them,
        // because another process can be asked only by class.
        if (HWND local = FindLocalWindow(className, windowName)) return local;
        if (className == nullptr) return nullptr;
        classKey = Lower(className);
    }
    // This process owns the name: there is no other process to ask.
    if (win32_window_lookup::IsListening(classKey)) return nullptr;
    // Asked without the lock, so other threads can go on using their windows while the other
    // process answers.
    if (!win32_window_lookup::AskOwner(classKey, windowName)) return nullptr;
    Guard guard(S().lock);
    State& s = S();
    // One proxy per class is kept and reused, so repeated searches return the same handle and add
    // no further records.
    for (const auto& [id, window] : s.windows) {
        if (window->proxy && window->classKey == classKey) return HandleOf(id);
    }
    auto proxy = std::make_unique<Window>();
    proxy->proxy = true;
    proxy->classKey = classKey;
    const std::uintptr_t id = s.nextId++;
    s.windows[id] = std::move(proxy);
    return HandleOf(id);
}

BOOL SetForegroundWindow(HWND handle) {
    // Filled only when the handle is a proxy, whose owner must do the raising. It is a copy, so
    // the request can be made after the lock is released.
    std::string proxyClass;
    {
        Guard guard(S().lock);
        const Window* window = Find(handle);
        if (window == nullptr || window->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (window->proxy) proxyClass = window->classKey;
    }
    if (proxyClass.empty()) {
        Activate(handle);
        return TRUE;
    }
    return win32_window_lookup::AskOwnerToRaise(proxyClass) ? TRUE : FALSE;
}

// ---- Messages -------------------------------------------------------------------------------

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (message == nullptr) return FALSE;
    // The order matters: SDL's events are noted or queued first, then requests of other processes
    // are served, then settled changes are delivered. All three steps can call window procedures,
    // so they run before the lock is taken, and a procedure may have run even when the result is
    // FALSE.
    PumpSdlEvents();
    ServeRequests();
    Reconcile();
    Guard guard(S().lock);
    State& s = S();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!Matches(*it, window, filterMin, filterMax)) continue;
        *message = *it;
        // The message has been copied out already, and erasing ends the use of the iterator, so
        // the function returns straight away.
        if ((remove & PM_REMOVE) != 0) s.queue.erase(it);
        return TRUE;
    }
    // WM_QUIT belongs to the thread, not to a window, and ignores the range filter.
    if (s.quitPosted && window == nullptr) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(s.quitCode);
        message->time = NowMs();
        message->pt = s.cursor;
        // A peek without PM_REMOVE leaves the flag set, and WM_QUIT is then seen again by the next
        // call.
        if ((remove & PM_REMOVE) != 0) s.quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* message) {
    if (message == nullptr) return FALSE;
    const UINT type = message->message;
    // For the four key messages the result is TRUE even if no character comes of them.
    if (type != WM_KEYDOWN && type != WM_KEYUP && type != WM_SYSKEYDOWN && type != WM_SYSKEYUP) return FALSE;
    const WPARAM key = message->wParam;
    WPARAM character = 0;
    UINT charMessage = WM_CHAR;
    if (type == WM_KEYDOWN) {
        if (key == VK_RETURN) character = 13;
        else if (key == VK_BACK) character = 8;
        else if (key == VK_TAB) character = 9;
        else if (key == VK_ESCAPE) character = 27;
    } else if (type == WM_SYSKEYDOWN && (HIWORD(message->lParam) & KF_ALTDOWN) != 0) {
        charMessage = WM_SYSCHAR;
        Uint16 mods = 0;
        {
            Guard guard(S().lock);
            mods = S().modifiers;
        }
        // Shift and Caps Lock cancel each other: with just one of them Alt+A gives 'A', with both
        // or neither it gives 'a'.
        const bool upper = ((mods & KMOD_SHIFT) != 0) != ((mods & KMOD_CAPS) != 0);
        if (key == VK_RETURN) character = 13;
        else if (key >= '0' && key <= '9') character = key;
        else if (key >= 'A' && key <= 'Z') character = upper ? key : key - 'A' + 'a';
    }
    // The character comes next, before anything queued after the key.
    if (character != 0) Post(message->hwnd, charMessage, character, message->lParam, true);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message) {
    // Messages without a window, WM_QUIT among them, have no procedure to go to.
    if (message == nullptr || message->hwnd == nullptr) return 0;
    return CallProc(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed: such a message is fetched only by a PeekMessageA that names no
    // window. One for a window being destroyed is refused, because its queue entries are about to
    // be removed.
    if (window != nullptr) {
        Guard guard(S().lock);
        const Window* found = FindLocal(window);
        if (found == nullptr || found->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    Post(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        Guard guard(S().lock);
        // Checked here only to set the last error, since a 0 from CallProc could also be the
        // procedure's answer. The call then runs on the caller's thread, ahead of anything queued.
        if (FindLocal(window) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    return CallProc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    Guard guard(S().lock);
    S().quitPosted = true;
    S().quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
    // A procedure that wants to ask before closing must handle WM_CLOSE itself and not pass it on
    // to here.
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    } else if (message == WM_SYSCOMMAND) {
        // The low four bits of the command are used by the system.
        switch (wParam & 0xFFF0u) {
            // These calls complete the commands that Reconcile sends: ShowWindow updates the state
            // and sends WM_SIZE, and Reconcile then finds its target reached and sends nothing
            // more.
            case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
            case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
            case SC_MAXIMIZE: ShowWindow(window, SW_SHOWMAXIMIZED); break;
            // Sent back through the window procedure as WM_CLOSE, so the procedure can still
            // refuse.
            case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
            default: break;
        }
    }
    return 0;
}

// The callback may itself call the functions above, because the lock is recursive; other threads
// that need the lock wait until it returns.
void HoldWindowStateLockForTesting(const std::function<void()>& whileHeld) {
    Guard guard(S().lock);
    if (whileHeld) whileHeld();
}
