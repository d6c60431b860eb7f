#include "screens/confirm_menu.h"

#include <vector>

#include "foundation/main_window.h"
#include "platform/win32_window.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

namespace {

// The newest live question of the page "quitconfirm", whoever opened it; cleared by its
// destructor.
CConfirmMenu* openQuitConfirm = nullptr;

void HideOwner(TFadedDialog* dialog) {
    if (TDialogFader* owner = dialog->GetOwner()) owner->RequestHide();
}

}  // namespace

const std::vector<std::string>& DialogButtonSounds() {
    static const std::vector<std::string> sounds = {"button_over", "button_click"};
    return sounds;
}

// ---- CConfirmMenu --------------------------------------------------------------------------------

CConfirmMenu::CConfirmMenu(TDialogFader* owner, const std::string& page, std::unique_ptr<IActionCallBack> answer)
    : TFadedDialog(owner, "assets/dialogs/confirm/"), callback_(std::move(answer)), page_(page) {
    AddButton("yes", "_ok", "default", "yes", "MU", &DialogButtonSounds());
    AddButton("no", "_cancel", "default", "no", "MU", &DialogButtonSounds());
    SetLayerText("_$caption", page + "_caption", false, false, "captions");
    SetLayerText("_$text", page + "_text", false, false, "mainmenu");
    if (page == "quitconfirm") openQuitConfirm = this;
}

CConfirmMenu::~CConfirmMenu() {
    if (openQuitConfirm == this) openQuitConfirm = nullptr;
    // The callback may open and close windows: the manager's deletion loops allow that. While
    // the game ends there is no manager and nothing to answer to.
    std::unique_ptr<IActionCallBack> callback = std::move(callback_);
    if (answerOnClose_ && callback != nullptr && GetWindowManager() != nullptr) callback->Invoke(answer_);
}

bool CConfirmMenu::OnMouseDown(const TPoint& point) { return HitTest(point); }

bool CConfirmMenu::OnKeyDown(int key) {
    if (key == VK_RETURN) OnCommand("yes");
    else if (key == VK_ESCAPE) OnCommand("no");
    return true;
}

bool CConfirmMenu::OnChar(int) { return true; }

void CConfirmMenu::OnCommand(const std::string& name) {
    if (name != "yes" && name != "no") return;
    answer_ = name;
    if (name == "no") {
        HideOwner(this);
        return;
    }
    if (callback_ == nullptr) {
        // The quit message ends the main loop; the normal shutdown follows.
        if (HWND window = GetMainWindow()) PostMessageA(window, WM_QUIT, 0, 0);
        else PostQuitMessage(0);
        return;
    }
    if (answerOnClose_) {
        HideOwner(this);
        return;
    }
    if (callback_->Invoke("yes")) HideOwner(this);
}

// ---- CInfo ---------------------------------------------------------------------------------------

CInfo::CInfo(TDialogFader* owner, const std::string& textId) : TFadedDialog(owner, "assets/dialogs/info/") {
    AddButton("ok", "_ok", "default", "ok", "MU", &DialogButtonSounds());
    SetLayerText("_$caption", textId, false, false, "captions");
}

bool CInfo::OnKeyDown(int key) {
    if (key == VK_RETURN) OnCommand("ok");
    else if (key == VK_ESCAPE) HideOwner(this);
    return true;
}

void CInfo::OnCommand(const std::string& name) {
    if (name == "ok") HideOwner(this);
}

// ---- The quit question ---------------------------------------------------------------------------

void ShowQuitConfirm() {
    if (GetWindowManager() == nullptr) return;
    if (openQuitConfirm != nullptr) {
        TDialogFader* fader = openQuitConfirm->GetOwner();
        const bool leaving = fader == nullptr || fader->IsHideRequested() ||
                             fader->GetWindowSet().GetCurrentAnimationName() == "hide";
        if (!leaving) {
            // Still asking: on top again, drawn over everything and the first to take input (a
            // question inside another window comes to the front of that window).
            if (fader->GetParent() == nullptr || fader->GetParent() == GetWindowManager()) ShowTopWindow(fader);
            fader->BringToFront();
            return;
        }
    }
    auto* fader = OpenTopWindow<TDialogFader>(FaderFilePath("window_menu.xml"), nullptr);
    fader->AddPending(std::make_unique<CConfirmMenu>(fader, "quitconfirm", nullptr));
    fader->Show();
}

CConfirmMenu* GetOpenQuitConfirm() { return openQuitConfirm; }
