/*
 * Hides and locks the pointer while the animation "show" plays, then frees it and passes the
 * window back to the HUD, or closes the window when there is no HUD to take it.
 */
#include "screens/punishment.h"

#include <memory>

#include "quest/quest.h"
#include "screens/quest_hud.h"
#include "ui/cursor_manager.h"
#include "ui/window_manager.h"

CPunishment::CPunishment(CQuest* quest) : TDialog(kFolder), quest_(quest) {}

CPunishment::~CPunishment() {
    if (running_ && GetCursorManager() != nullptr) UnlockCursor();
}

void CPunishment::Start() {
    running_ = true;
    if (GetCursorManager() != nullptr) LockCursorHidden();
    GetLayers().SetAnimation("show");
}

void CPunishment::Update(float seconds) {
    TDialog::Update(seconds);
    if (!running_) return;
    CAnimator::CAnim* show = GetLayers().GetCurrentAnimation();
    // End stays the last step of Update, since the window may be deleted inside it.
    if (show == nullptr || show->GetName() != "show" || !show->IsPlaying()) End();
}

void CPunishment::End() {
    running_ = false;
    if (GetCursorManager() != nullptr) {
        UnlockCursor();
        SetCursorByName("default");
    }
    // The window goes back to the HUD, which keeps it for the next penalty; without the HUD it goes.
    CQuestHud* hud = !closeWhenEnded_ && quest_ != nullptr ? quest_->GetHud() : nullptr;
    if (hud == nullptr) {
        CloseTopWindow(this);
        return;
    }
    // The top windows must let go of the window before the unique_ptr takes it, or it would have
    // two owners.
    HideTopWindow(this);
    hud->KeepPunishment(std::unique_ptr<CPunishment>(this));
}
