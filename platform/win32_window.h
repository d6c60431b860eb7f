// Win32 windows and messages over SDL2.
//
// One process-wide message queue serves every window (the engine has one). SDL events become
// the messages a Win32 window procedure receives, with Win32's wParam and lParam encodings:
//   - keys: WM_KEYDOWN / WM_KEYUP with the virtual-key code in wParam; lParam holds the repeat
//     count (1) in the low word and, in the high word, the PC scan code, the extended-key bit
//     (0x0100), the Alt context bit (0x2000), the previous-state bit (0x4000, set on auto-repeat
//     and on release) and the transition bit (0x8000, set on release). While Alt is held a key
//     arrives as WM_SYSKEYDOWN / WM_SYSKEYUP instead (as does F10, and the release of Alt
//     itself). Shift and Ctrl arrive as VK_SHIFT and VK_CONTROL, Alt as VK_MENU, as on Windows.
//     Alt is the left Alt key: the right one is AltGr on most layouts, so it arrives as an
//     extended VK_MENU WM_KEYDOWN and leaves other keys plain. Letters take their virtual-key
//     code from the keyboard layout, every other key from its position; keys Windows has no
//     code for here (media keys, F13 and above) produce no message.
//   - characters: TranslateMessage posts WM_CHAR for Enter (13), Backspace (8), Tab (9) and
//     Escape (27) key-downs, and WM_SYSCHAR for Alt+Enter and Alt+letter or digit, with the
//     key message's lParam, ahead of everything queued after the key; typed text (SDL text
//     input) arrives as WM_CHAR, one message per character, in Windows-1252 (characters that
//     code page lacks are dropped), with the lParam of the last key-down. Text typed while
//     Alt is held is dropped: Alt+character is the WM_SYSCHAR above.
//   - mouse: WM_MOUSEMOVE (preceded by a synchronous WM_SETCURSOR with wParam the window and
//     lParam MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), WM_LBUTTONDOWN/UP and WM_RBUTTONDOWN/UP
//     with the client position in lParam (unsigned words) and MK_ flags in wParam. A
//     full-screen window covers the desktop but keeps its mode's client size, so positions
//     are scaled from the SDL window onto the client area.
//   - the window: closing it arrives as WM_CLOSE (never destroying the window by itself);
//     SIGINT and SIGTERM post the thread's quit message (WM_QUIT, exit code 0), the way a
//     session end would stop a Windows program without asking its user. Focus arrives as WM_ACTIVATEAPP (wParam 1 gained, 0 lost);
//     minimising as WM_SYSCOMMAND SC_MINIMIZE then WM_SIZE SIZE_MINIMIZED; restoring as
//     WM_SYSCOMMAND SC_RESTORE then WM_SIZE SIZE_RESTORED; maximising as WM_SIZE
//     SIZE_MAXIMIZED.
//     The WM_ACTIVATEAPP and window-state messages that come from SDL are sent to the
//     procedure from inside PeekMessageA, as Win32 delivers sent messages.
// ShowWindow, SetWindowPos and DestroyWindow deliver the messages that Win32 sends from inside
// them (WM_SIZE, WM_ACTIVATEAPP, WM_DESTROY) synchronously to the window procedure, as Win32
// does during a display-mode switch; SetWindowLong sends none (the next SetWindowPos reports
// the size its new style gives). When SDL later reports the same
// change, nothing is sent again; a report that contradicts such a call is held for half a
// second (window managers pass through intermediate states) and delivered if it still holds.
// Not reproduced: child windows, menus, painting (WM_PAINT), non-client messages, keyboard
// layouts other than the one SDL reports, IME composition.
#pragma once

#include <functional>
#include <vector>

#include "platform/win32_cursor.h"
#include "platform/win32_types.h"

// ---- Messages --------------------------------------------------------------------------------
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_ACTIVATEAPP 0x001Cu
#define WM_SETCURSOR 0x0020u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_SYSCOMMAND 0x0112u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_USER 0x0400u

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

#define SC_MINIMIZE 0xF020u
#define SC_MAXIMIZE 0xF030u
#define SC_CLOSE 0xF060u
#define SC_RESTORE 0xF120u

#define HTCLIENT 1

#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u

// lParam high-word bits of key messages.
#define KF_EXTENDED 0x0100u
#define KF_ALTDOWN 0x2000u
#define KF_REPEAT 0x4000u
#define KF_UP 0x8000u

// ---- Virtual-key codes -----------------------------------------------------------------------
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F7 0x76
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2

// ---- Window classes and windows ------------------------------------------------------------
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_CLASSDC 0x0040u
#define CS_OWNDC 0x0020u

struct WNDCLASSEXA {
    UINT cbSize = 0;
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_VISIBLE 0x10000000u
#define WS_MINIMIZE 0x20000000u
#define WS_CAPTION 0x00C00000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))

// Icons from the executable's resources do not exist here: this gives null, and a class
// registered with one simply has none. Cursors: platform/win32_cursor.h.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

// Registers a class by name (case-insensitive, as on Windows); a second registration of the
// same name fails with 0 and ERROR_CLASS_ALREADY_EXISTS (1410), as does a class without a name
// or a window procedure. Unregistering fails while windows of the class exist.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

// Creates a top-level window backed by an SDL window with an OpenGL-capable surface (the
// Direct3D stand-in draws into it). The client area of a window with WS_CAPTION is the outer
// size less the frame metrics of GetSystemMetrics; a WS_POPUP window is all client area and,
// when it covers the desktop mode or has the size of one of the display modes, is shown as
// SDL desktop full screen (where Direct3D 9 would switch the display to that mode, the desktop
// keeps its mode and the picture is scaled). WS_THICKFRAME makes it resizable. The window is
// created hidden unless WS_VISIBLE is given. WM_CREATE is sent before it returns (lParam 0,
// no CREATESTRUCT); a result of -1 destroys the window and CreateWindowExW returns null. The
// parent is ignored (every window is top-level). Null also when SDL cannot start.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
// Sends WM_DESTROY to the window procedure, then destroys the SDL window and drops the
// messages still queued for it.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// Returns whether the window was visible. The showing commands activate the window (sending
// WM_ACTIVATEAPP 1 when the process was not active) and, on the first show or a change of
// state, send WM_SIZE; SW_HIDE of the last visible window and SW_MINIMIZE deactivate it.
BOOL ShowWindow(HWND window, int command);
// Nothing to paint: TRUE for a window.
BOOL UpdateWindow(HWND window);
// Moves and sizes by the outer rectangle; sends WM_SIZE SIZE_RESTORED when the client size
// differs from the last one reported, activates a visible window unless SWP_NOACTIVATE, and
// makes it always-on-top for HWND_TOPMOST (HWND_NOTOPMOST undoes that).
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// GWL_STYLE changes the window's decoration (caption and border, or none for WS_POPUP) at
// once, keeping the outer rectangle; the next SetWindowPos reports the new client size. The
// WS_VISIBLE and WS_MINIMIZE bits are ignored (ShowWindow decides them). Returns the old value.
LONG SetWindowLongA(HWND window, int index, LONG value);
LONG GetWindowLongA(HWND window, int index);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL SetWindowTextW(HWND window, LPCWSTR title);
HWND GetDesktopWindow();

// Finds a top-level window by class name (and title when not null), both compared ignoring
// ASCII letter case: first among this process's windows, then among other processes of the
// same user, each of which listens for such requests under the class name of its windows. A
// window of another process is answered by a proxy handle on which only SetForegroundWindow
// works. A title is checked by the other process's next PeekMessage; when that does not come
// within 300 ms the answer is null. Without a title nothing waits for the other process.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
// Raises the window and gives it the input focus; for a proxy of another process, asks that
// process to do so (handled by its next PeekMessage).
BOOL SetForegroundWindow(HWND window);

// ---- Messages -----------------------------------------------------------------------------
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

// Pumps SDL events into the queue (sending what Win32 sends), serves the requests of other
// processes, then takes the first message (window and range filters are accepted and may be 0
// for "any"). WM_QUIT, after PostQuitMessage, comes once the queue holds no other message the
// filters accept; it belongs to the thread, so a window filter never takes it.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once, on this thread.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Default processing: WM_CLOSE destroys the window, WM_SYSCOMMAND SC_MINIMIZE / SC_RESTORE /
// SC_MAXIMIZE / SC_CLOSE act on the window; everything else returns 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Metrics and display modes -----------------------------------------------------------------
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8

// Screen size from the desktop display mode (0 when SDL cannot start); caption 23 and dialog
// frame 3 (fixed values of a classic Windows theme, used for the outer window size); 0 for
// any other index.
int GetSystemMetrics(int index);

#define SPI_GETWORKAREA 0x0030

// SPI_GETWORKAREA only: the part of the first display that windows may use (SDL's usable
// bounds, which leave out panels and docks; the whole desktop mode while the test seam of
// SetDisplayModesForTesting is active). `param` is a RECT; `uiParam` and `winIni` are ignored.
// FALSE for any other action or when SDL cannot tell.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* param, UINT winIni);

#define ENUM_CURRENT_SETTINGS (static_cast<DWORD>(-1))
#define ENUM_REGISTRY_SETTINGS (static_cast<DWORD>(-2))
#define DM_BITSPERPEL 0x00040000u
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_DISPLAYFREQUENCY 0x00400000u

struct DEVMODEA {
    char dmDeviceName[32] = {};
    WORD dmSize = 0;
    DWORD dmFields = 0;
    DWORD dmBitsPerPel = 0;
    DWORD dmPelsWidth = 0;
    DWORD dmPelsHeight = 0;
    DWORD dmDisplayFrequency = 0;
};

// The modes of the first display from SDL (every SDL mode reported as 32 bits per pixel when
// SDL reports 24 or 32). ENUM_CURRENT_SETTINGS and ENUM_REGISTRY_SETTINGS give the desktop
// mode; numbers from 0 walk the list and answer FALSE past its end. A display whose SDL list
// is empty reports its desktop mode as its only mode. `device` must be null.
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD modeNumber, DEVMODEA* mode);

// Test seam: replaces the desktop mode and the mode list that EnumDisplaySettingsA and
// GetSystemMetrics report, until ClearDisplayModesForTesting.
void SetDisplayModesForTesting(const DEVMODEA& desktop, const std::vector<DEVMODEA>& modes);
void ClearDisplayModesForTesting();

// Test seam: runs whileHeld with the window layer's own state lock held by the calling thread
// (the lock every window, message and input call takes).
void HoldWindowStateLockForTesting(const std::function<void()>& whileHeld);
