/*
 * Keeps the main window's handle, null until one is set.
 */
#include "foundation/main_window.h"

namespace {
HWND mainWindow = nullptr;
}  // namespace

HWND GetMainWindow() { return mainWindow; }

void SetMainWindow(HWND window) { mainWindow = window; }
