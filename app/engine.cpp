/*
 * Builds the engine's global objects in dependency order and takes them down again, and forwards a
 * few window operations. EngineStop leaves the application object alive, because
 * EngineDestroyWindow still needs its window class; that call therefore comes afterwards and
 * deletes it.
 */
#include "app/engine.h"

#include "app/application.h"
#include "foundation/error_log.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/string_table.h"
#include "foundation/utilities.h"
#include "media/font_manager.h"
#include "media/music_player.h"
#include "media/resource_manager.h"
#include "quest/quest.h"
#include "ui/window_manager.h"
#include "video/story_window.h"
#include "video/video_window.h"

void EngineStart(const std::string&) {
    ForgetLoggedErrors();
    SetApplication(new TApplication());
    CreateSettings();
    // The store stays busy until the start-up logo sequence has ended.
    GetSettings()->TryLock();
    CreateResourceManager();
    CreateRenderer();
    CreateFontManager();
    GetFontManager()->LoadFonts();
    CreateWindowManager();
    auto* table = new TStringTable();
    // Attached before loading, so code that asks the application for the table during Load gets
    // this one.
    GetApplication()->SetStringTable(table);
    table->Load();
}

void EngineStop() {
    TResourceManager* resources = TResourceManager::Get();
    // Taken before the frame lock; code that needs both must keep this order or risk a deadlock.
    if (resources != nullptr) resources->Lock();
    EnterFrameLock();
    DestroyWindowManager();
    DestroyFontManager();
    DestroyMusicPlayer();
    DestroySettings();
    DestroyRenderer();
    if (TApplication* application = GetApplication()) {
        if (TStringTable* table = application->GetStringTable()) {
            table->Clear();
            delete table;
            // The application outlives the table, so its pointer must not dangle.
            application->SetStringTable(nullptr);
        }
    }
    // Released before the manager that owns the lock is destroyed.
    if (resources != nullptr) resources->Unlock();
    DestroyResourceManager();
    LeaveFrameLock();
}

void EngineDestroyWindow(TApplication* application) {
    // The window goes first: a class cannot be unregistered while a window of it exists.
    if (HWND window = GetMainWindow()) DestroyWindow(window);
    SetMainWindow(nullptr);
    UnregisterClassA(MainWindowClassName,
                     application != nullptr ? application->WindowClass().hInstance : nullptr);
    // Cleared before the delete, and just when the global is this object, so another registered
    // application stays in place.
    if (application == GetApplication()) SetApplication(nullptr);
    delete application;
}

void BringWindowToTop(TWindow* window) {
    if (window != nullptr) window->BringToFront();
}

void ReplaceWindow(TWindow* oldWindow, TWindow* newWindow, bool deleteOld) {
    SwitchTopWindow(oldWindow, newWindow, deleteOld);
}

// The casts live here, where the full types are included; callers need just the forward
// declarations.
CQuest* CastToQuest(TWindow* window) { return DynamicCast<CQuest>(window); }

TVideoWindow* CastToVideoWindow(TWindow* window) { return DynamicCast<TVideoWindow>(window); }

TStoryWindow* CastToStoryWindow(TWindow* window) { return DynamicCast<TStoryWindow>(window); }
