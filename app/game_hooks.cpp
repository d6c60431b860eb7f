#include "app/game_hooks.h"

#include <cstdlib>
#include <ctime>

#include "app/application.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/string_table.h"
#include "foundation/utilities.h"
#include "platform/crt.h"
#include "platform/win32_window.h"
#include "quest/quest.h"
#include "ui/cursor_manager.h"
#include "ui/input_event.h"
#include "ui/window_manager.h"
#include "video/video_decoder.h"
#include "video/video_window.h"

void GameStartup() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    TApplication* application = GetApplication();
    if (application == nullptr) return;
    std::string name;
    if (TStringTable* table = application->GetStringTable()) name = table->GetString("gamename");
    if (name.empty()) name = "NoName Game";
    application->SetParam("GameName", name);
    application->SetParam("Fullscreen", "0");
}

void VurnStart() {
    // Cursors, preloaded atlases, the shared render texture, text styles and the first screen
    // come with the subsystems that own them; until then the start selects the default cursor.
    SetCursorByName("default");
}

namespace {

bool IsAltEnter(const SInputEvent& record) {
    return record.type == SInputEvent::KeyDown && (record.flags & SInputEvent::AltEnter) != 0 && record.key == 13;
}

// Alt+Enter: switches between windowed and full screen unless a finished film is shown or the
// desktop is too small for a window.
void ToggleFullscreen() {
    if (TVideoWindow* film = TVideoWindow::GetCurrent()) {
        TVideoDecoder* decoder = film->GetDecoder();
        if (decoder != nullptr && decoder->IsReady() && !decoder->HasMoreFrames()) return;
    }
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr && !renderer->IsDesktopLargeEnough()) return;
    if (TSettings* settings = GetSettings()) settings->SetFullscreen(!settings->IsFullscreen());
    if (CQuest* quest = CQuest::GetCurrent()) {
        if (TWindow* panel = quest->GetQuestPanel()) panel->Update(0.0f);
    }
}

// A close of the main window ends the game at once.
void QuitGame() {
    if (HWND window = GetMainWindow()) PostMessageA(window, WM_QUIT, 0, 0);
    else PostQuitMessage(0);
}

}  // namespace

void VurnEvent(SInputEvent* record) {
    if (record == nullptr) return;
    EnterFrameLock();
    if (IsAltEnter(*record)) {
        ToggleFullscreen();
    } else if (record->type == SInputEvent::Close) {
        QuitGame();
    } else if (record->type == SInputEvent::Quit) {
        // Sent at shutdown; nothing to do.
    } else if (TWindowManager* windows = GetWindowManager()) {
        windows->DispatchInput(record);
    }
    LeaveFrameLock();
}

void SaveSettings() {
    if (TSettings* settings = GetSettings()) settings->Save(false);
}
