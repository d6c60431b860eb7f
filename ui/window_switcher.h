// CWindowSwitcher<A, B>: a full-screen window that hides a change of what the screen shows
// behind an animated picture. It captures the screen into two 1024 x 768 render targets, shows
// them side by side through its sprite model "all" (a back-sprite model) while its animation
// covers the change, captures again once the change is done, plays "end" over the new picture
// and hands the screen to the new window.
//
// A is the window taken off the screen, B the one that gets it back. The quest switchers use
// the same quest for both; they replace the default Update.
#pragma once

#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "foundation/safe_pointer.h"
#include "media/texture.h"
#include "ui/window.h"
#include "ui/window_manager.h"

template <typename A, typename B>
class CWindowSwitcher : public TWindow {
public:
    ENGINE_TYPE(CWindowSwitcher, TWindow)
    CWindowSwitcher() = default;
    ~CWindowSwitcher() override = default;

    // The animator advances; the end of "start" captures the new window and plays "end"; the
    // end of "end" gives the screen to the new window (the switcher is deleted at the next
    // manager update) and tells it that control came back.
    void Update(float seconds) override {
        layers_.Update(seconds);
        CAnimator::CAnim* current = layers_.GetCurrentAnimation();
        if (HasEnded(current, "start")) {
            RenderWindowToTexture(newWindow_);
            layers_.SetAnimation("end");
        } else if (HasEnded(current, "end")) {
            SwitchTopWindow(this, newWindow_, true);
            if constexpr (requires(B* window) { window->OnReturnToQuest(); }) {
                if (newWindow_ != nullptr) newWindow_->OnReturnToQuest();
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
};
