// TApplication: the application object with its named string parameters ("cmd", "GameName",
// "Fullscreen"), the string table and the main window's class; and the main window handle.
#pragma once

#include <map>
#include <string>

#include "foundation/main_window.h"
#include "platform/win32_types.h"
#include "platform/win32_window.h"

class TStringTable;

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Inserts the parameter or replaces its value.
    void SetParam(const std::string& key, const std::string& value);
    std::string GetParam(const std::string& key) const;

    TStringTable* GetStringTable() const { return stringTable_; }
    void SetStringTable(TStringTable* table) { stringTable_ = table; }

    // Opens the error log, registers the window class, opens the 1280x768 client window or the
    // full-screen window, creates the device and runs the game's start hook. False when the
    // device cannot be created (reported by the renderer); the window and the log are used as
    // they come.
    bool CreateMainWindow();

    const WNDCLASSEXA& WindowClass() const { return windowClass_; }

private:
    std::map<std::string, std::string> parameters_;
    TStringTable* stringTable_ = nullptr;
    WNDCLASSEXA windowClass_{};
};

// Whether the game's windowed form fits the part of the display that windows may use: the
// 1280 x 768 client area and the window's frame (frameWidth and frameHeight: what the frame
// adds across and down, title bar included).
bool DoesWindowFit(int usableWidth, int usableHeight, int frameWidth, int frameHeight);

TApplication* GetApplication();
void SetApplication(TApplication* application);

// The parameter's value, "" when absent or without an application.
std::string GetAppParam(const std::string& key);


// The window class of the game window.
inline constexpr const char* MainWindowClassName = "DX_Vurn";
