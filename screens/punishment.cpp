#include "screens/punishment.h"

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
    if (show == nullptr || show->GetName() != "show" || !show->IsPlaying()) End();
}

void CPunishment::End() {
    running_ = false;
    if (GetCursorManager() != nullptr) {
        UnlockCursor();
        SetCursorByName("default");
    }
    // The HUD keeps the window for the next penalty; one handed over to the window manager goes.
    if (closeWhenEnded_) CloseTopWindow(this);
    else HideTopWindow(this);
}
