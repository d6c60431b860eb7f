/*
 * Turns Windows messages into input records and drives the game from process entry to exit.
 * WinMain sets up the engine, then alternates between draining the message queue and running
 * frames. WindowProc decodes each message and passes input to a translator, which fills one record
 * and sends it through Dispatch to the game's filter. Pausing lives in the resource manager:
 * WindowProc sets and clears it, and both WindowProc and the main loop consult it. Closing travels
 * the same way as input, while WM_QUIT ends the loop through ShutdownGame.
 */
#include "app/shell.h"

#include <cstdio>

#include "app/application.h"
#include "app/crash_handler.h"
#include "app/engine.h"
#include "app/frame_pacer.h"
#include "app/game_hooks.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "media/resource_manager.h"
#include "platform/win32_system.h"
#include "platform/win32_window.h"
#include "quest/quest.h"
#include "screens/menu.h"
#include "ui/cursor_manager.h"
#include "ui/input_event.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"
#include "video/story_window.h"
#include "video/video_window.h"

namespace {

constexpr const char* SingleInstanceEventName = "Global\\ZEBRINE";

void Pause() {
    // Does nothing before the resource manager exists, so a message that arrives early needs no
    // check of its own.
    if (TResourceManager* resources = TResourceManager::Get()) resources->Pause();
}

void Resume() {
    if (TResourceManager* resources = TResourceManager::Get()) resources->Resume();
}

// Without a resource manager the game counts as running, so the main loop keeps ticking instead of
// sleeping.
bool IsPaused() {
    TResourceManager* resources = TResourceManager::Get();
    return resources != nullptr && resources->IsPaused();
}

// Key flags: the modifier key itself (by its exact first-press lParam or its key code) and
// Alt+Enter.
unsigned KeyFlags(int key, WORD high) {
    unsigned flags = 0;
    // The high word of lParam holds the scan code in its low byte, 0x100 for an extended key,
    // 0x2000 while Alt is held and 0x4000 for a repeat. So 0x201C is Enter (0x1C) with Alt on its
    // first press; a held key gives 0x601C and does not match, which keeps a repeat from raising
    // the flag again.
    if (high == 0x201C) flags |= SInputEvent::AltEnter;
    if (high == 0x011D) flags |= SInputEvent::CtrlKey;
    if (high == 0x002A) flags |= SInputEvent::ShiftKey;
    if (key == VK_SHIFT || key == VK_LSHIFT || key == VK_RSHIFT) flags |= SInputEvent::ShiftKey;
    if (key == VK_CONTROL || key == VK_LCONTROL || key == VK_RCONTROL) flags |= SInputEvent::CtrlKey;
    return flags;
}

// The record is taken by value, so the filter gets a pointer to a copy that lives only for this
// call.
void Dispatch(SInputEvent record) { VurnEvent(&record); }

// A key-down or key-up record: the message's words, the key code and its key flags.
void DispatchKey(int type, WPARAM key, WORD low, WORD high) {
    SInputEvent record;
    record.type = type;
    record.x = low;
    record.y = high;
    record.key = static_cast<int>(key);
    record.flags = KeyFlags(record.key, high);
    Dispatch(record);
}

// While paused only these messages are handled; the rest get default processing.
bool HandledWhilePaused(UINT message) {
    // Activation and the system commands must pass here, because they are what leads to Resume;
    // without them a paused game would stay paused.
    switch (message) {
        case WM_ACTIVATEAPP:
        case WM_CLOSE:
        case WM_QUIT:
        case WM_SETCURSOR:
        case WM_MOUSEMOVE:
        case WM_SYSCOMMAND:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool CheckSingleInstance() {
    // The named event serves only as a marker: creating it succeeds for a later copy too, and just
    // the last error tells the two apart, so GetLastError has to be read before any other call.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, SingleInstanceEventName);
    if (event != nullptr && GetLastError() != ERROR_ALREADY_EXISTS) {
        // Kept open for the life of the first copy.
        return true;
    }
    // A later copy gives up its handle, so the marker's lifetime does not depend on it. A null
    // handle, when creation failed, also takes this path and ends the start.
    if (event != nullptr) CloseHandle(event);
    HWND existing = FindWindowA(MainWindowClassName, nullptr);
    SetForegroundWindow(existing);
    // Nothing else has been set up: this line goes to the terminal (or whatever started the
    // game), not to the error log of the running copy.
    std::fputs("The game is already running: this copy ends, and the running one is brought to the front.\n",
               stderr);
    return false;
}

// For example "C:\Games\play.exe" gives "C:\Games", and a name without a backslash gives an empty
// string.
std::string GetExecutableFolder(const std::string& fullPath) {
    const std::size_t slash = fullPath.rfind('\\');
    return slash == std::string::npos ? std::string() : fullPath.substr(0, slash);
}

void TranslateMouseMove(WPARAM wParam, WORD x, WORD y) {
    SInputEvent record;
    record.type = SInputEvent::MouseMove;
    record.x = x;
    record.y = y;
    // The button state comes from the message itself, so a drag is recognised without remembering
    // earlier button records.
    if ((wParam & MK_LBUTTON) != 0) record.flags |= SInputEvent::LeftHeld;
    if ((wParam & MK_RBUTTON) != 0) record.flags |= SInputEvent::RightHeld;
    Dispatch(record);
}

void TranslateMouseButton(UINT message, WORD x, WORD y) {
    SInputEvent record;
    switch (message) {
        case WM_LBUTTONDOWN: record.type = SInputEvent::LeftDown; break;
        case WM_LBUTTONUP: record.type = SInputEvent::LeftUp; break;
        case WM_RBUTTONDOWN: record.type = SInputEvent::RightDown; break;
        case WM_RBUTTONUP: record.type = SInputEvent::RightUp; break;
        // Any other message returns before Dispatch, so a record without a button type never
        // reaches the filter.
        default: return;
    }
    record.x = x;
    record.y = y;
    Dispatch(record);
}

void TranslateChar(BYTE character, WORD low, WORD high) {
    SInputEvent record;
    record.type = SInputEvent::Char;
    record.x = low;
    record.y = high;
    record.key = character;
    Dispatch(record);
}

void TranslateKeyDown(WPARAM key, WORD low, WORD high) { DispatchKey(SInputEvent::KeyDown, key, low, high); }

void TranslateKeyUp(WPARAM key, WORD low, WORD high) { DispatchKey(SInputEvent::KeyUp, key, low, high); }

void TranslateClose() {
    CQuest* quest = CQuest::GetCurrent();
    // A close during a script call is handed to the quest instead of being dispatched from within
    // the running script.
    if (quest != nullptr && ScriptCallDepth > 0) {
        // The quest posts the close again once the script call has ended.
        quest->RequestClose();
        return;
    }
    SInputEvent record;
    record.type = SInputEvent::Close;
    Dispatch(record);
}

void OnAppDeactivate() {
    // The menu is requested only during plain play: a current film, a menu already on top or a
    // dialog fader each leave things as they are. The request is posted as a quest event, so
    // without a quest there is nothing to open.
    if (TVideoWindow::GetCurrent() != nullptr) return;
    if (DynamicCast<Menu>(GetTopOpenWindow()) != nullptr) return;
    if (DynamicCast<TDialogFader>(GetTopWindowFader()) != nullptr) return;
    CQuest* quest = CQuest::GetCurrent();
    if (quest == nullptr) return;
    quest->PostEvent(SQuestEvent("open_questmenu"), 2);
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows sends messages while the window is still being created; until the window manager
    // exists they get default processing.
    if (GetWindowManager() == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    if (IsPaused() && !HandledWhilePaused(message)) return DefWindowProcA(window, message, wParam, lParam);

    const WORD low = LOWORD(lParam);
    const WORD high = HIWORD(lParam);
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            break;
        case WM_SIZE:
            if (wParam == SIZE_MAXIMIZED) {
                TSettings* settings = GetSettings();
                // A maximised window becomes fullscreen mode; the check skips the switch when that
                // mode is already set.
                if (settings != nullptr && !settings->IsFullscreen()) settings->SetFullscreen(true);
            } else if (wParam == SIZE_MINIMIZED) {
                Pause();
            }
            break;
        case WM_CLOSE:
            TranslateClose();
            // Returning here keeps DefWindowProcA from destroying the window, which is its default
            // answer to WM_CLOSE; the game decides what follows.
            return 0;
        case WM_ACTIVATEAPP:
            if (wParam == 1) {
                Resume();
            } else {
                Pause();
                OnAppDeactivate();
            }
            break;
        case WM_SETCURSOR:
            if (CQuest::GetCurrent() == nullptr || ViewSwitchFlag != 0) SetCursorByName(GetCursorName());
            // TRUE ends the processing, so the default handler does not put the class cursor back.
            return TRUE;
        case WM_KEYDOWN:
        // Alt+Enter arrives as WM_SYSCHAR rather than WM_KEYDOWN, so both go the same way and
        // KeyFlags can recognise it.
        case WM_SYSCHAR:
            TranslateKeyDown(wParam, low, high);
            break;
        case WM_KEYUP:
            TranslateKeyUp(wParam, low, high);
            break;
        case WM_CHAR:
            TranslateChar(LOBYTE(wParam), low, high);
            break;
        case WM_SYSCOMMAND:
            // Swallows the command, so the system does not maximise the window by itself.
            if (wParam == SC_MAXIMIZE) return 0;
            if (wParam == SC_RESTORE) Resume();
            break;
        case WM_MOUSEMOVE:
            TranslateMouseMove(wParam, low, high);
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            TranslateMouseButton(message, low, high);
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void RunFrame() {
    // Each enter needs its leave, so nothing between the two may return early. Input takes the
    // same lock in VurnEvent, which the main loop reaches outside this function.
    EnterFrameLock();
    UpdateCrashHandler();
    if (GetWindowManager() != nullptr) {
        if (TRenderer* renderer = GetRenderer()) renderer->RunFrame();
    }
    LeaveFrameLock();
}

void ShutdownGame() {
    TWindow* top = GetTopOpenWindow();
    // The film is ended here only if a video window is also the top open one. Its end script runs
    // before the quest is deleted, so the script still finds the quest.
    if (TVideoWindow* film = TVideoWindow::GetCurrent(); film != nullptr && DynamicCast<TVideoWindow>(top) != nullptr) {
        film->StopFilm();
        film->RunEndScript();
        delete CQuest::GetCurrent();
    }
    // The top window is asked for again, since the film branch may have changed what is open.
    if (TStoryWindow* story = DynamicCast<TStoryWindow>(GetTopOpenWindow())) {
        story->RunCloseScript();
        delete CQuest::GetCurrent();
    }
    EngineStop();
    SInputEvent quit;
    quit.type = SInputEvent::Quit;
    VurnEvent(&quit);
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    // Comes before all other set-up, so a second copy leaves without installing or starting
    // anything.
    if (!CheckSingleInstance()) return 0;
    InstallCrashHandler();

    char modulePath[1024] = {};
    GetModuleFileNameA(nullptr, modulePath, sizeof modulePath);
    // Relative paths such as "assets/cursors/" then resolve beside the executable, whatever folder
    // the game was started from.
    SetCurrentDirectoryA(GetExecutableFolder(modulePath).c_str());

    // The engine must start before GetApplication is used, and the command line is stored before
    // GameStartup runs so that it can be read there.
    EngineStart("");
    GetApplication()->SetParam("cmd", commandLine != nullptr ? commandLine : "");
    GameStartup();
    if (!GetApplication()->CreateMainWindow()) {
        // No device: the failure has been reported; the game ends with an error code.
        EngineStop();
        EngineDestroyWindow(GetApplication());
        return 1;
    }

    TFramePacer pacer;
    for (;;) {
        MSG message;
        // Frames run only when the queue is empty: each message is handled in its own pass, so all
        // waiting input is seen before the next frame.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                ShutdownGame();
                EngineDestroyWindow(GetApplication());
                return 0;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (IsPaused()) {
            // While paused no frame is run and the queue is polled about ten times a second, which
            // leaves the processor nearly idle.
            Sleep(100);
        } else {
            pacer.BeginFrame();
            RunFrame();
            const TRenderer* renderer = GetRenderer();
            // The pacer learns whether presenting already waits for the display, and the refresh
            // rate; without a renderer it gets false and 0.
            pacer.EndFrame(renderer != nullptr && renderer->PresentWaitsForRetrace(),
                           renderer != nullptr ? renderer->GetRefreshRate() : 0);
        }
    }
}
