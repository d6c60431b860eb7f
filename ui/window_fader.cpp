/*
 * Moves windows between a pending list and the fader's child list while two animators cover the
 * change. TakePending fills the list, Show takes the picture and starts "show", and the update
 * that finds "show" ended turns the entries into children. RequestHide only sets a flag, which the
 * next update turns into a call of Hide. Windows have to be pending before Show, or the picture
 * lacks them. The subclasses share UpdateAndFinishShow and differ mainly in what follows the end
 * of "hide".
 */
#include "ui/window_fader.h"

#include "animation/anim_model.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "media/texture.h"
#include "quest/quest.h"
#include "ui/cursor_manager.h"
#include "ui/dialog.h"
#include "ui/window_manager.h"

std::string FaderFilePath(const std::string& name) { return "assets/effects/" + name; }

// ---- TWindowFader ----------------------------------------------------------------------------

TWindowFader::TWindowFader() = default;

TWindowFader::TWindowFader(const std::string& windowFile, const std::string& fadeFile) {
    layers_.SetAssetMap(GetAssetMap());
    layers_.LoadFromFile(windowFile, false);
    fadeSet_.SetAssetMap(GetAssetMap());
    fadeSet_.LoadFromFile(fadeFile, false);
    // Does nothing when no window manager exists. A second ShowTopWindow, as OpenTopWindow makes,
    // finds the fader already listed and does not add it twice.
    ShowTopWindow(this);
}

TWindowFader::~TWindowFader() {
    std::vector<SPending> pending;
    // The local list dies at the end of this body, so the owned windows are destroyed while the
    // fader's members and base still exist.
    pending.swap(pending_);
    // Let go of the parent pointer first, so that a pending window's destructor does not look
    // for itself in this fader's child list; the owned ones go with the list.
    for (SPending& entry : pending) {
        TWindow* window = entry.window.Get();
        if (window != nullptr && window->GetParent() == this) SetParentPointer(window, nullptr);
    }
}

std::vector<TWindow*> TWindowFader::GetPending() const {
    std::vector<TWindow*> windows;
    for (const SPending& entry : pending_) {
        // An entry whose window is gone stays in pending_ and is only skipped here, so the answer
        // can be shorter than pending_.
        if (TWindow* window = entry.window.Get()) windows.push_back(window);
    }
    return windows;
}

void TWindowFader::MovePendingToChildren() {
    std::vector<SPending> pending;
    pending.swap(pending_);
    for (SPending& entry : pending) {
        TWindow* window = entry.window.Get();
        if (window == nullptr) continue;
        // The pending window may already point at the fader, which would pass for "already a
        // child".
        if (window->GetParent() == this) SetParentPointer(window, nullptr);
        if (entry.owned != nullptr) AddChild(std::move(entry.owned));
        else AttachChild(window);
    }
}

void TWindowFader::MoveChildrenToPending() {
    // A copy, because each RemoveChild below changes the child list.
    const std::vector<TWindow*> children = GetChildren();
    for (TWindow* child : children) {
        // Clears the parent, recomputes the absolute rectangle and marks the list changed.
        std::unique_ptr<TWindow> owned = TWindow::RemoveChild(child);
        // owned is null for an attached child, which keeps it marked as attached. Unlike a window
        // fresh from the base TakePending, it has no parent while "hide" plays.
        pending_.push_back(SPending{child, std::move(owned)});
    }
}

void TWindowFader::Draw() {
    fadeSet_.Render();
    if (!HasChildren()) layers_.Render();
}

bool TWindowFader::HasEnded(CAnimator::CAnim* animation, const char* name) {
    return animation != nullptr && animation->GetName() == name && !animation->IsPlaying();
}

CAnimator::CAnim* TWindowFader::UpdateAndFinishShow(float seconds, bool markShown) {
    // Hide calls Update(0.0f), which comes back into this method. It does not recurse further
    // because the base Hide clears the request first.
    if (hideRequested_) Hide();
    layers_.Update(seconds);
    fadeSet_.Update(seconds);
    // Read before the stop below and returned as it is, so an update that finishes "show" does not
    // also match "hide" in the caller.
    CAnimator::CAnim* current = layers_.GetCurrentAnimation();
    if (HasEnded(current, "show")) {
        layers_.StopAnimationKeepingFrame();
        // The windows are attached before OnShowFinished, so the hook finds them as children.
        MovePendingToChildren();
        if (markShown) shown_ = true;
        OnShowFinished();
    }
    return current;
}

void TWindowFader::Update(float seconds) {
    CAnimator::CAnim* current = UpdateAndFinishShow(seconds, true);
    if (HasEnded(current, "hide")) {
        layers_.StopAnimationKeepingFrame();
        hidden_ = true;
    }
}

bool TWindowFader::OnMouseDown(const TPoint&) {
    // Only a request: the children are not taken out while the input event is still being
    // dispatched.
    RequestHide();
    return true;
}

bool TWindowFader::OnMouseMove(const TPoint&) { return false; }

void TWindowFader::Hide() {
    hideRequested_ = false;
    // While "show" plays the windows are still pending, so a hide requested then is dropped, not
    // kept for later.
    if (!HasChildren()) return;
    // Has to come before Snapshot, which in the base draws only the pending windows.
    MoveChildrenToPending();
    Snapshot();
    layers_.SetAnimation("hide");
    fadeSet_.SetAnimation("hide");
    Update(0.0f);
}

TWindow* TWindowFader::AddPending(std::unique_ptr<TWindow> window) {
    // Kept now because TakePending empties the unique_ptr on success. When it declines, the
    // pointer still owns the window and destroys it on return.
    TWindow* pending = window.get();
    return TakePending(pending, window) ? pending : nullptr;
}

void TWindowFader::AttachPending(TWindow* window) {
    std::unique_ptr<TWindow> none;
    TakePending(window, none);
}

bool TWindowFader::TakePending(TWindow* window, std::unique_ptr<TWindow>& owned) {
    if (window == nullptr || window == this || HasChildren()) return false;
    for (const SPending& entry : pending_) {
        if (entry.window.Get() == window) return false;
    }
    // owned is moved from only here, after every check, so a declined window stays with the
    // caller.
    pending_.push_back(SPending{window, std::move(owned)});
    // Sets the parent link alone. HasChildren stays false, so the window set is still drawn and
    // more windows can be added.
    SetParentPointer(window, this);
    window->UpdateAbsoluteRect();
    return true;
}

void TWindowFader::Show() {
    if (layers_.GetCurrentAnimationName() == "show") return;
    shown_ = false;
    layers_.SetAnimation("show");
    fadeSet_.SetAnimation("show");
    // Taken before Update(0.0f): if "show" ended there, the windows would already be children and
    // the base picture would find none.
    Snapshot();
    Update(0.0f);
}

void TWindowFader::RequestHide() { hideRequested_ = true; }

void TWindowFader::Close() { CloseTopWindow(this); }

void TWindowFader::Snapshot() {
    if (TRenderer* renderer = GetRenderer()) {
        if (renderer->BeginSnapshot(snapshot1_, snapshot2_)) {
            for (TWindow* window : GetPending()) renderer->RenderWindowTree(window, true);
            renderer->EndSnapshot();
        }
    }
    if (auto* window = DynamicCast<CBackSpriteAnimModel>(layers_.GetModel("window")))
        window->SetTextures(snapshot1_, snapshot2_);
}

TWindow* TWindowFader::FindPending(const std::string& name) const {
    for (TWindow* window : GetPending()) {
        if (window->GetName() == name) return window;
    }
    return nullptr;
}

// ---- TDialogFader ----------------------------------------------------------------------------

TDialogFader::TDialogFader(const std::string& windowFile, TWindow* owner) : owner_(owner) {
    // The base default constructor has loaded and opened nothing, so the choice between owner and
    // top window is made below. Both ways pass on ownership, so the fader must be created with
    // new.
    layers_.SetAssetMap(GetAssetMap());
    layers_.LoadFromFile(windowFile, false);
    fadeSet_.SetAssetMap(GetAssetMap());
    fadeSet_.LoadFromFile(FaderFilePath("fade_menu.xml"), false);
    if (owner_ != nullptr) {
        // The owner holds the fader from here on, as an owned child.
        owner_->AddChild(std::unique_ptr<TWindow>(this));
        // The inventory panel stays above the dialogs of a game location.
        if (auto* quest = DynamicCast<CQuest>(owner_)) {
            if (TWindow* panel = quest->GetQuestPanel()) panel->BringToFront();
        }
    } else {
        ShowTopWindow(this);
    }
}

void TDialogFader::OnShowFinished() {
    // The fader is raised first and the panel second, so the panel ends up above it. This uses the
    // current quest, whoever owns the fader.
    BringToFront();
    if (CQuest* quest = CQuest::GetCurrent()) {
        if (TWindow* panel = quest->GetQuestPanel()) panel->BringToFront();
    }
}

void TDialogFader::Update(float seconds) {
    CAnimator::CAnim* current = UpdateAndFinishShow(seconds, true);
    if (!HasEnded(current, "hide")) return;
    // Waiters on the hide (the quest's shot transition) see it end, parent or not.
    hidden_ = true;
    if (GetParent() == nullptr) return;
    layers_.StopAnimationKeepingFrame();
    auto* asDialog = DynamicCast<TDialog>(dialog_.Get());
    // A dialog its holder keeps (the diary is shown again later) is let go of now: it outlives
    // the fader.
    for (auto it = pending_.begin(); it != pending_.end();) {
        TWindow* window = it->window.Get();
        if (window == nullptr || it->owned == nullptr) {
            if (window != nullptr && window->GetParent() == this) SetParentPointer(window, nullptr);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    const std::vector<TWindow*> children = GetChildren();
    for (TWindow* child : children) {
        if (!OwnsChild(child)) static_cast<void>(TWindow::RemoveChild(child));
    }
    // The owner lets go of the fader; the window manager deletes it at its next update.
    if (owner_ != nullptr) static_cast<void>(owner_->RemoveChild(this).release());
    CloseTopWindow(this);
    // The fader is only on the delete-later list: the dialog still exists here.
    if (asDialog != nullptr) asDialog->OnFilmEnd();
}

bool TDialogFader::OnMouseDown(const TPoint& point) {
    // dialog_ is set from TakePending on, so the dialog is offered presses even while it is only
    // pending.
    if (dialog_ != nullptr && dialog_->OnMouseDown(point)) return true;
    return TWindowFader::OnMouseDown(point);
}

bool TDialogFader::OnMouseMove(const TPoint&) {
    if (GetCursorName() != "none") SetCursorByName("default");
    return true;
}

void TDialogFader::Hide() {
    if (HasChildren()) {
        // Called while the dialog is still a child, and skipped when the base Hide would do
        // nothing.
        if (auto* dialog = DynamicCast<TDialog>(dialog_.Get())) dialog->OnShow();
    }
    TWindowFader::Hide();
}

bool TDialogFader::TakePending(TWindow* dialog, std::unique_ptr<TWindow>& owned) {
    // Asks GetPending() and not pending_, so an entry whose window is gone does not block a new
    // dialog.
    if (dialog == nullptr || dialog == this || !GetPending().empty() || HasChildren()) return false;
    pending_.push_back(SPending{dialog, std::move(owned)});
    dialog_.Reset(dialog);
    const TPoint position = dialog->GetPosition();
    const TVec2 size = dialog->GetSize();
    // The centre is position plus half the size: a dialog at (100, 50) sized 400 by 300 gives
    // (300, 200).
    if (auto* pos = DynamicCast<CVectorHandle>(layers_.GetHandle("window.pos")))
        pos->SetValue(TVec2(static_cast<float>(position.x) + size.x / 2.0f, static_cast<float>(position.y) + size.y / 2.0f));
    layers_.Update(0.0f);
    return true;
}

void TDialogFader::Snapshot() {
    if (dialog_ == nullptr) return;
    const TVec2 size = dialog_->GetSize();
    // Created once and used again for the "hide" picture, so it keeps the size the dialog had at
    // the first snapshot, fractions cut off.
    if (!snapshot1_.IsValid())
        snapshot1_ = CreateTexture(static_cast<int>(size.x), static_cast<int>(size.y), TTexture::kRenderTarget);
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->BeginRenderToTexture(snapshot1_)) {
        const TPoint saved = dialog_->GetPosition();
        // The texture is only as large as the dialog. Drawn at (100, 50), its last 100 columns and
        // 50 rows would fall outside.
        dialog_->SetPosition(0, 0);
        renderer->RenderWindowTree(dialog_, true);
        dialog_->SetPosition(saved.x, saved.y);
        renderer->EndRenderToTexture();
    }
    if (auto* window = DynamicCast<CSpriteAnimModel>(layers_.GetModel("window"))) window->SetTexture(snapshot1_);
}

// ---- TPauseFader -----------------------------------------------------------------------------

TPauseFader::TPauseFader(const std::string& windowFile, TWindow* owner) : TDialogFader(windowFile, owner) {
    PauseAllSounds();
}

// Sounds resume on deletion, not at the end of "hide": closing only queues the fader for the
// window manager's next update.
TPauseFader::~TPauseFader() { ResumeAllSounds(); }

// ---- TAutoFader ------------------------------------------------------------------------------

TAutoFader::TAutoFader() : TWindowFader(FaderFilePath("window.xml"), FaderFilePath("fade.xml")) {}

TAutoFader::~TAutoFader() = default;

void TAutoFader::Update(float seconds) {
    // Neither shown_ nor hidden_ is set by this update, so IsShown and IsHideFinished stay false
    // for this fader.
    CAnimator::CAnim* current = UpdateAndFinishShow(seconds, false);
    if (HasEnded(current, "hide")) {
        layers_.StopAnimationKeepingFrame();
        // The fader is only queued for deletion, so returning from this method is still valid.
        CloseTopWindow(this);
    }
}

// ---- Queries ---------------------------------------------------------------------------------

TWindowFader* GetTopWindowFader() {
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr || manager->OpenWindows().empty()) return nullptr;
    // Reads the open list, not the drawing order. A dialog fader held by an owner is not put on
    // that list by its constructor.
    return DynamicCast<TWindowFader>(manager->OpenWindows().back());
}

bool IsFaderHideFinished(TWindowFader* fader) { return fader != nullptr && fader->IsHideFinished(); }
