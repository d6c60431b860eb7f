/*
 * Runs a picture sequence as a small state machine. Update advances the animator and reads the
 * current animation's name as the state, so a finished animation leads to the next one through
 * Play, or to ShowNext. The picture count is never fixed in code: the first texture that comes
 * back null leads to Close, and closed_ then keeps Update and clicks from starting anything more.
 */
#include "screens/logo.h"

#include <string>

#include "animation/sprite_models.h"
#include "foundation/screen_size.h"
#include "foundation/settings.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "ui/window_manager.h"

namespace {

const char* const kLogoAnimator = "assets/effects/logo.xml";
const char* const kLogoFolder = "assets/logo/";

}  // namespace

Logo::Logo() {
    SetSize(kScreenWidth, kScreenHeight);
    ShowTopWindow(this);
    LoadLayout(kLogoAnimator);
}

void Logo::Draw() { GetLayers().Render(); }

void Logo::Play(const char* animation) {
    GetLayers().SetAnimation(animation);
    // A step of zero seconds applies the animation just set without using up any of its time.
    GetLayers().Update(0.0f);
}

void Logo::Update(float seconds) {
    if (closed_) return;
    CAnimator& layers = GetLayers();
    layers.Update(seconds);
    CAnimator::CAnim* current = layers.GetCurrentAnimation();
    if (current == nullptr) {
        ShowNext();
        return;
    }
    if (current->IsPlaying()) return;
    const std::string name = layers.GetCurrentAnimationName();
    if (name == "fade_in") Play("hold");
    else if (name == "hold") Play("fade_out");
    else ShowNext();
}

bool Logo::OnMouseDown(const TPoint&) {
    if (!closed_ && GetLayers().GetCurrentAnimation() != nullptr && GetLayers().GetCurrentAnimationName() == "hold")
        Play("fade_out");
    return true;
}

bool Logo::ShowNext() {
    // Counts up before loading, so the first call asks for "1.png". With two pictures the third
    // call finds no "3.png", closes the window and leaves picture_ at 3.
    ++picture_;
    TAssetMap* map = GetAssetMap();
    TSafePointer<TTexture*> texture =
        map != nullptr ? map->GetTexture(kLogoFolder + std::to_string(picture_) + ".png") : TSafePointer<TTexture*>();
    if (texture.Get() == nullptr) {
        Close();
        return false;
    }
    if (auto* sprite = DynamicCast<CSpriteAnimModel>(GetLayers().GetModel("logo"))) sprite->SetTexture(texture);
    Play("fade_in");
    return true;
}

void Logo::Close() {
    closed_ = true;
    CloseTopWindow(this);
    // The only place that frees the store: from here on profiles may be saved and reloaded.
    if (TSettings* settings = GetSettings()) settings->Unlock();
}
