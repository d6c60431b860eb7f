/*
 * Asks the player for a game mode and keeps the answer in the settings, under a key that ends in
 * the current player's name. The choice travels through that setting alone: OnCommand writes it,
 * and the destructor reads it back to decide whether the menu may start. The write therefore has
 * to come before the request to hide.
 */
#include "screens/game_mode.h"

#include "foundation/settings.h"
#include "platform/win32_window.h"
#include "screens/confirm_menu.h"
#include "screens/main_menu.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

namespace {

void StoreMode(const std::string& mode) {
    if (TSettings* settings = GetSettings()) settings->SetString("game_mode_" + settings->GetCurrentUser(), mode);
}

}  // namespace

std::string GetCurrentGameMode() {
    TSettings* settings = GetSettings();
    return settings != nullptr ? settings->GetString("game_mode_" + settings->GetCurrentUser(), "") : std::string();
}

CChooseMode::CChooseMode(TDialogFader* owner, TMainMenu* menu)
    : TFadedDialog(owner, "assets/dialogs/mode/"), menu_(menu) {
    AddButton("expert", "_expert", "default", "expert", "MU", &DialogButtonSounds());
    AddButton("casual", "_casual", "default", "casual", "MU", &DialogButtonSounds());
    SetLayerText("_$caption", "choosemode", false, false, "captions");
    SetLayerText("_$text_expert", "expert_text", false, false, "choose_mode");
    SetLayerText("_$text_casual", "casual_text", false, false, "choose_mode");
}

CChooseMode::~CChooseMode() {
    // Tests the stored mode, not the button pressed, so leaving with Esc also starts the game when
    // a mode was stored earlier. The menu must outlive the dialog.
    if (menu_ != nullptr && !GetCurrentGameMode().empty()) menu_->SetStartRequested();
}

void CChooseMode::OnCommand(const std::string& name) {
    if (name == "casual") StoreMode("relax");
    else if (name == "expert") StoreMode("expert");
    else return;
    if (GetOwner() != nullptr) GetOwner()->RequestHide();
}

bool CChooseMode::OnKeyDown(int key) {
    if (key == VK_ESCAPE && GetOwner() != nullptr && GetTopWindowFader() == GetOwner()) GetOwner()->RequestHide();
    return true;
}

bool CChooseMode::OnMouseDown(const TPoint& point) { return HitTest(point); }
