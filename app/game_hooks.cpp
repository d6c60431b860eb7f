#include "app/game_hooks.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/application.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/string_table.h"
#include "foundation/utilities.h"
#include "media/atlas.h"
#include "media/font_manager.h"
#include "media/text_style.h"
#include "media/texture.h"
#include "platform/crt.h"
#include "platform/win32_window.h"
#include "quest/quest.h"
#include "screens/confirm_menu.h"
#include "screens/logo.h"
#include "screens/menu.h"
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

namespace {

// The asset root of every folder the start-up names.
constexpr const char* AssetRoot = "assets/";

// The drawn cursor sets, registered in this order from the cursor folder.
constexpr const char* CursorNames[] = {"default", "lupa",       "six",         "hand",      "apply",
                                       "away",    "arrow_down", "arrow_right", "arrow_left"};

// The folders whose atlases are loaded before the first screen, in this order.
constexpr const char* PreloadedAtlasFolders[] = {
    "buttons/",        "diary/",           "diary/back/",       "dialogs/panel/", "dialogs/punishment/",
    "dialogs/text_back/", "dialogs/video_back/", "images/icons/", "sky/",           "view_back/mini_470_470/"};

struct SStyleRow {
    const char* name;
    const char* font;
    std::int16_t size;
    unsigned char red, green, blue, alpha;
    std::int32_t spacing;
    std::int32_t alignX;  // 0 left, 1 centre, 2 right
    std::int32_t alignY;  // 0 top, 1 centre, 2 bottom
};

// The named text styles of the game's screens, registered in this order.
constexpr SStyleRow TextStyles[] = {
    {"default", "a_AvanteCpsLCBrk", 28, 0, 0, 0, 255, -4, 0, 0},
    {"questtalk", "Verdana_b", 24, 255, 255, 255, 255, 0, 1, 1},
    {"buttons", "Verdana_b", 20, 255, 255, 255, 255, 1, 1, 1},
    {"captions", "Constantia", 20, 0, 0, 0, 255, 0, 1, 1},
    {"video_buttons", "a_AvanteCpsLCBrk", 26, 255, 255, 255, 255, 0, 1, 1},
    {"options", "Rosewood_Std_Regular", 28, 0, 0, 0, 255, -4, 0, 0},
    {"textedit", "Minion_Pro", 26, 255, 255, 255, 255, 0, 1, 1},
    {"mainmenu", "Constantia", 40, 255, 255, 255, 255, 0, 1, 1},
    {"choose", "Bankir-Retro", 50, 102, 235, 255, 255, 0, 1, 1},
    {"panel_items", "Minion_Pro", 26, 255, 255, 255, 255, 0, 1, 1},
    {"play_mainmenu", "a_AvanteCpsLCBrk", 32, 171, 192, 137, 255, 0, 1, 0},
    {"choose_mode", "Constantia", 22, 0, 0, 0, 255, 4, 1, 1},
    {"checkbox", "Constantia", 20, 255, 255, 255, 255, -2, 0, 1},
    {"diary", "Segoe_Print", 26, 11, 45, 120, 255, 0, 0, 0},
    {"mode", "a_AvanteCpsLCBrk", 28, 171, 192, 137, 255, 0, 0, 0},
    {"propusk", "a_AvanteCpsLCBrk", 28, 0, 0, 0, 255, -4, 0, 2},
    {"tutor", "Verdana_b", 20, 255, 255, 255, 255, 0, 1, 1},
    {"tutor_skip", "Verdana_b", 26, 255, 255, 255, 255, 0, 1, 1},
    {"diarycenter", "a_AvanteCpsLCBrk", 32, 0, 0, 0, 255, -4, 1, 1},
    {"newstitle", "Rosewood_Std_Regular", 30, 255, 255, 255, 255, 0, 1, 1},
    {"newsarticle", "Segoe_Print", 28, 0, 0, 100, 255, 6, 1, 1},
    {"akap", "a_AvanteCpsLCBrk", 38, 0, 0, 0, 255, 0, 0, 1},
    {"zapiska_style", "Segoe_Print", 28, 0, 0, 0, 255, 0, 1, 1},
    {"radioletter", "a_AvanteCpsLCBrk", 32, 0, 0, 0, 255, 0, 1, 1},
};

void RegisterCursors() {
    const std::string folder = std::string(AssetRoot) + "cursors/";
    for (const char* name : CursorNames) RegisterCursor(folder + name + ".xml", name);
}

void PreloadAtlases() {
    for (const char* folder : PreloadedAtlasFolders) GetAtlas(std::string(AssetRoot) + folder);
}

// One style record is reused: each style starts from the values of the one before, then takes
// the values of its row. The layout switches are the same for all of them.
void DefineTextStyles() {
    TFontManager* fonts = GetFontManager();
    if (fonts == nullptr) return;
    TTextStyle style;
    style.autoSize = false;
    style.wrap = true;
    style.debug = 0;
    for (const SStyleRow& row : TextStyles) {
        style.font = row.font;
        style.size = row.size;
        style.color = TColor(row.red, row.green, row.blue, row.alpha);
        style.spacing = row.spacing;
        style.alignX = row.alignX;
        style.alignY = row.alignY;
        fonts->AddStyle(row.name, style);
    }
}

}  // namespace

void VurnStart() {
    LoadResourceAliases();
    RegisterCursors();
    PreloadAtlases();
    // Kept by the created-texture map under its name for the code that draws into it.
    CreateTexture(1024, 768, TTexture::kRenderTarget, "buffer");
    DefineTextStyles();
    SetCursorByName("default");

    // The first screen belongs to the window manager; without one there is nowhere to show it.
    if (GetWindowManager() == nullptr) return;
    auto* menu = new Menu();
    menu->Load("menu");
    ShowTopWindow(menu);
    // The logo sequence runs above the menu; it releases the settings lock when it ends.
    OpenTopWindow<Logo>();
}

namespace {

bool IsAltEnter(const SInputEvent& record) {
    return record.type == SInputEvent::KeyDown && (record.flags & SInputEvent::AltEnter) != 0 && record.key == VK_RETURN;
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

}  // namespace

void VurnEvent(SInputEvent* record) {
    EnterFrameLock();
    if (record == nullptr) {
        // Nothing to filter.
    } else if (IsAltEnter(*record)) {
        ToggleFullscreen();
    } else if (record->type == SInputEvent::Close) {
        // Closing the window asks first; a close while that question is open adds nothing.
        ShowQuitConfirm();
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

namespace {

// The window manager's shutdown hooks over the quest and the settings save above.
class TGameShutdownHooks final : public IShutdownHooks {
public:
    bool HasGameQuest() const override { return CQuest::GetCurrent() != nullptr; }
    void SaveSettings() override { ::SaveSettings(); }
};

TGameShutdownHooks shutdownHooks;
const bool shutdownHooksRegistered = (SetShutdownHooks(&shutdownHooks), true);

}  // namespace
