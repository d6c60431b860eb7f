/*
 * Keeps the one pointer through which free functions reach the running application, stores its
 * string parameters and opens the main window. SetApplication also registers the sources for the
 * string table and the command line, both of which look the pointer up again at each call.
 * CreateMainWindow depends on its order: log, window class, display mode, window, then device. It
 * takes the title through GetAppParam, so SetApplication and the "GameName" parameter must come
 * first or the title is empty.
 */
#include "app/application.h"

#include <cstdio>

#include "app/game_hooks.h"
#include "foundation/error_log.h"
#include "foundation/renderer.h"
#include "foundation/screen_size.h"
#include "foundation/settings.h"
#include "foundation/string_table.h"
#include "app/shell.h"
#include "platform/win32_files.h"
#include "platform/win32_system.h"
#include "quest/command_line.h"

namespace {
// Not owned: nothing here deletes it, and it is null until SetApplication is called.
TApplication* application = nullptr;

TStringTable* ApplicationStringTable() { return application != nullptr ? application->GetStringTable() : nullptr; }
std::string ApplicationCommandLine() { return GetAppParam("cmd"); }
}  // namespace

TApplication* GetApplication() { return application; }

void SetApplication(TApplication* app) {
    application = app;
    SetStringTableSource(&ApplicationStringTable);
    SetCommandLineSource(&ApplicationCommandLine);
}

void TApplication::SetParam(const std::string& key, const std::string& value) { parameters_[key] = value; }

// Uses find because operator[] would insert the key; an unknown key and one stored with an empty
// value look the same to the caller.
std::string TApplication::GetParam(const std::string& key) const {
    const auto found = parameters_.find(key);
    return found == parameters_.end() ? std::string() : found->second;
}

std::string GetAppParam(const std::string& key) {
    return application == nullptr ? std::string() : application->GetParam(key);
}

bool DoesWindowFit(int usableWidth, int usableHeight, int frameWidth, int frameHeight) {
    return usableWidth >= kScreenWidth + frameWidth && usableHeight >= kScreenHeight + frameHeight;
}

// False only when device creation fails; by then the window exists and has been set as the main
// window.
bool TApplication::CreateMainWindow() {
    // 1. The error log: standard error appended to errors.txt in the user-data folder.
    char16_t appData[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    const std::u16string dataFolder = std::u16string(appData) + u"\\" + u"Halvenor\\Velmora";
    _wfreopen((dataFolder + u"\\errors.txt").c_str(), u"a+", stderr);
    RepeatLoggedErrors();

    // 2. The window class.
    HINSTANCE instance = GetModuleHandleA(nullptr);
    windowClass_ = WNDCLASSEXA{};
    windowClass_.cbSize = 48;
    windowClass_.style = CS_CLASSDC;
    windowClass_.lpfnWndProc = WindowProc;
    windowClass_.hInstance = instance;
    windowClass_.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(107));
    windowClass_.hCursor = LoadCursorA(instance, "IDI_APPCURSOR");
    windowClass_.lpszClassName = MainWindowClassName;
    RegisterClassExA(&windowClass_);

    TSettings* settings = GetSettings();
    TRenderer* renderer = GetRenderer();
    bool windowed = settings == nullptr || !settings->IsFullscreen();
    const std::u16string title = Utf8ToWide(GetAppParam("GameName"));

    if (renderer != nullptr) renderer->ChooseDisplayMode();
    // Without any full-screen mode the choice has fallen back to windowed.
    windowed = settings == nullptr || !settings->IsFullscreen();
    // A desktop on which the window does not fit, frame and title bar included, forces full
    // screen when there is a mode for it; the setting is stored, so the next start is the same.
    const int frameWidth = 2 * GetSystemMetrics(SM_CXDLGFRAME);
    // The border counts on both sides, the caption once: a border of 3 and a caption of 22 add 28
    // to the height.
    const int frameHeight = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
    RECT workArea{};
    const TVec2 desktop = GetDesktopSize();
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0))
        workArea = RECT{0, 0, static_cast<LONG>(desktop.x), static_cast<LONG>(desktop.y)};
    // Differences are taken because a taskbar on the left or top moves the origin: 60 to 1920 is
    // 1860 usable.
    const bool fits = DoesWindowFit(workArea.right - workArea.left, workArea.bottom - workArea.top, frameWidth, frameHeight);
    if (windowed && renderer != nullptr && (!renderer->IsDesktopLargeEnough() || !fits) && renderer->HasFullscreenMode()) {
        if (settings != nullptr) settings->SetInt("fullscreen", 1, "default");
        windowed = false;
        renderer->SetupViewport();
    }

    HWND window = nullptr;
    if (windowed) {
        const int outerWidth = kScreenWidth + frameWidth;
        const int outerHeight = kScreenHeight + frameHeight;
        const int x = static_cast<int>((desktop.x - static_cast<float>(outerWidth)) / 2.0f);
        // A quarter of the spare height goes above the window: a desktop height of 1080 and an
        // outer height of 800 give y = 70, leaving 210 below.
        const int y = static_cast<int>((desktop.y - static_cast<float>(outerHeight)) / 4.0f);
        // Created without WS_VISIBLE, so it is not seen at 0, 0 before SetWindowPos moves and
        // shows it.
        window = CreateWindowExW(0, u"DX_Vurn", title.c_str(),
                                 WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0,
                                 outerWidth, outerHeight, GetDesktopWindow(), nullptr, instance, nullptr);
        SetWindowPos(window, HWND_TOP, x, y, outerWidth, outerHeight, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    } else {
        const TVec2 backBuffer = GetBackBufferSize();
        // Full screen covers the display from its origin.
        window = CreateWindowExW(0, u"DX_Vurn", title.c_str(), WS_POPUP, 0, 0,
                                 static_cast<int>(backBuffer.x), static_cast<int>(backBuffer.y),
                                 GetDesktopWindow(), nullptr, instance, nullptr);
    }
    // CreateDevice takes no window argument, so the handle is set before it.
    SetMainWindow(window);

    // Without a device the game cannot run; the failure has been reported.
    if (renderer != nullptr && !renderer->CreateDevice()) return false;
    VurnStart();
    ShowWindow(window, SW_SHOWDEFAULT);
    // UpdateWindow sends WM_PAINT straight to WindowProc when an area is pending, so painting can
    // happen before this method returns.
    UpdateWindow(window);
    return true;
}
