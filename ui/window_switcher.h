// CWindowSwitcher<A, B>: a full-screen window that hides a change of what the screen shows
// behind an animated picture. It captures the screen into two 1024 x 768 render targets, shows
// them side by side through its sprite model "all" (a back-sprite model) while its animation
// covers the change, captures again once the change is done, plays "end" over the new picture
// and hands the screen to the new window.
//
// A is the window taken off the screen, B the one that gets it back. The quest switchers use
// the same quest for both; they replace the default Update. The film and story hand-overs use
// the (old, new, delete old) form with "view_switcher.xml".
//
// A new window that is not on the screen yet may be given into the switcher's keeping until the
// hand-over (so a switcher closed mid-way, at shutdown, deletes it); the (old, new, delete old)
// form always takes it, since its callers hand over freshly made windows.
#pragma once

#include <memory>

#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "foundation/safe_pointer.h"
#include "media/texture.h"
#include "ui/window.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

template <typename A, typename B>
class CWindowSwitcher : public TWindow {
public:
    ENGINE_TYPE(CWindowSwitcher, TWindow)
    CWindowSwitcher() = default;
    // Two unnamed 1024 x 768 render targets and "view_switcher.xml"; captures the old window,
    // plays "start" and takes the old window's place on the screen (the old one deleted at the
    // next manager update when deleteOld, else only hidden).
    CWindowSwitcher(A* oldWindow, B* newWindow, bool deleteOld) {
        oldWindow_ = oldWindow;
        newWindow_ = newWindow;
        HoldNewWindow();
        texture1_ = CreateTexture(1024, 768, TTexture::kRenderTarget);
        texture2_ = CreateTexture(1024, 768, TTexture::kRenderTarget);
        layers_.LoadFromFile(FaderFilePath("view_switcher.xml"), false);
        RenderWindowToTexture(oldWindow);
        layers_.SetAnimation("start");
        layers_.Update(0.0f);
        SwitchTopWindow(oldWindow, this, deleteOld);
    }
    ~CWindowSwitcher() override = default;

    // The animator advances; the end of "start" captures the new window and plays "end"; the
    // end of "end" gives the screen to the new window (the switcher is deleted at the next
    // manager update) and tells it that control came back. Without an animation (a missing
    // switcher file) both steps happen at once, so the screen is never held for good.
    void Update(float seconds) override {
        layers_.Update(seconds);
        CAnimator::CAnim* current = layers_.GetCurrentAnimation();
        if (current == nullptr || HasEnded(current, "start")) {
            RenderWindowToTexture(newWindow_);
            layers_.SetAnimation("end");
        }
        if (current == nullptr || HasEnded(current, "end")) {
            HandOver();
            if constexpr (requires(B* window) { window->OnReturnToQuest(); }) {
                if (newWindow_ != nullptr) newWindow_->OnReturnToQuest();
            } else if constexpr (requires(B* window) { window->OnSwitchedIn(); }) {
                if (newWindow_ != nullptr) newWindow_->OnSwitchedIn();
            }
        }
    }

    // Captures the window's tree (updated first) into both textures when the first exists;
    // the model "all" gets the textures in every case.
    virtual void RenderWindowToTexture(TWindow* window) {
        Capture(window, true);
    }

    A* GetOldWindow() const { return oldWindow_; }
    B* GetNewWindow() const { return newWindow_; }
    const TSafePointer<TTexture*>& GetTexture1() const { return texture1_; }
    const TSafePointer<TTexture*>& GetTexture2() const { return texture2_; }

protected:
    static bool HasEnded(CAnimator::CAnim* animation, const char* name) {
        return animation != nullptr && animation->GetName() == name && !animation->IsPlaying();
    }
    // The two 1024 x 768 render targets "fader1" and "fader2".
    void CreateTextures() {
        texture1_ = CreateTexture(1024, 768, TTexture::kRenderTarget, "fader1");
        texture2_ = CreateTexture(1024, 768, TTexture::kRenderTarget, "fader2");
    }
    // Takes the new window into the switcher's keeping until the hand-over.
    void HoldNewWindow() { ownedNew_.reset(newWindow_); }
    // The new window becomes the top window (the window manager's from now on); the switcher
    // is deleted at the next manager update.
    void HandOver() {
        static_cast<void>(ownedNew_.release());  // the window manager keeps it from now on
        SwitchTopWindow(this, newWindow_, true);
    }
    void Capture(TWindow* window, bool updateFirst) {
        TRenderer* renderer = GetRenderer();
        if (renderer != nullptr && window != nullptr && texture1_.IsValid() &&
            renderer->BeginSnapshot(texture1_, texture2_)) {
            renderer->RenderWindowTree(window, updateFirst);
            renderer->EndSnapshot();
        }
        if (auto* all = DynamicCast<CBackSpriteAnimModel>(layers_.GetModel("all"))) all->SetTextures(texture1_, texture2_);
    }

    A* oldWindow_ = nullptr;
    B* newWindow_ = nullptr;
    TSafePointer<TTexture*> texture1_;
    TSafePointer<TTexture*> texture2_;
    std::unique_ptr<TWindow> ownedNew_;  // the new window until the hand-over, see above
};
