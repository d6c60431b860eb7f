// Temporary: failing definitions of the window layer, replaced by the real ones when linked.
#include "platform/win32_window.h"
// A strong definition in another linked object file wins over a weak one without a
// duplicate-symbol error, but a static library member is not pulled in merely to replace it.
#define WEAK __attribute__((weak))
WEAK HICON LoadIconA(HINSTANCE, LPCSTR) { return nullptr; }
WEAK HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return nullptr; }
WEAK ATOM RegisterClassExA(const WNDCLASSEXA*) { return 0; }
WEAK BOOL UnregisterClassA(LPCSTR, HINSTANCE) { return FALSE; }
WEAK HWND CreateWindowExW(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID) { return nullptr; }
WEAK BOOL DestroyWindow(HWND) { return FALSE; }
WEAK BOOL IsWindow(HWND) { return FALSE; }
// FALSE reads as "was hidden before", since ShowWindow reports the earlier visibility, not
// success.
WEAK BOOL ShowWindow(HWND, int) { return FALSE; }
WEAK BOOL UpdateWindow(HWND) { return FALSE; }
WEAK BOOL SetWindowPos(HWND, HWND, int, int, int, int, UINT) { return FALSE; }
WEAK LONG SetWindowLongA(HWND, int, LONG) { return 0; }
WEAK LONG GetWindowLongA(HWND, int) { return 0; }
// The rectangle stays unwritten, so its fields mean nothing after this FALSE.
WEAK BOOL GetClientRect(HWND, RECT*) { return FALSE; }
WEAK BOOL GetWindowRect(HWND, RECT*) { return FALSE; }
WEAK BOOL SetWindowTextW(HWND, LPCWSTR) { return FALSE; }
WEAK HWND GetDesktopWindow() { return nullptr; }
WEAK HWND FindWindowA(LPCSTR, LPCSTR) { return nullptr; }
WEAK BOOL SetForegroundWindow(HWND) { return FALSE; }
// Leaves the MSG untouched and reports an empty queue, so a loop draining messages ends at once;
// as PostQuitMessage below does nothing, no WM_QUIT arrives either.
WEAK BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT) { return FALSE; }
WEAK BOOL TranslateMessage(const MSG*) { return FALSE; }
WEAK LRESULT DispatchMessageA(const MSG*) { return 0; }
WEAK BOOL PostMessageA(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
WEAK LRESULT SendMessageA(HWND, UINT, WPARAM, LPARAM) { return 0; }
WEAK void PostQuitMessage(int) {}
WEAK LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }
WEAK int GetSystemMetrics(int) { return 0; }
// Even mode 0 answers FALSE, so a walk over the modes finds none, also after
// SetDisplayModesForTesting.
WEAK BOOL EnumDisplaySettingsA(LPCSTR, DWORD, DEVMODEA*) { return FALSE; }
WEAK void SetDisplayModesForTesting(const DEVMODEA&, const std::vector<DEVMODEA>&) {}
WEAK void ClearDisplayModesForTesting() {}
