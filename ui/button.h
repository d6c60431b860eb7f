// The button family. Buttons are not windows: a button belongs to a window-like owner (a dialog,
// the view fader, a panel, a row of the player list), gets the owner's mouse events with points
// in the owner's local space, shows one of four pictures on a sprite model of the owner's layers
// (normal, pressed, hover, disabled) and, on release, calls a member function of its owner with
// its own name.
//
// CBaseButton<T> is the picture button, CSoundButton<T> adds sounds on hover and click,
// CButton<T> brings its own animator, sprite and caption (buttons that are not layers of a
// layout), CInvisibleButton<T> is only a rectangle. IActionCallBack and EnterCallBack<T> carry a
// text from a control back to a member function of its owner.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "animation/common_handle_models.h"
#include "animation/sprite_models.h"
#include "foundation/color.h"
#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "foundation/type_identity.h"
#include "foundation/utilities.h"
#include "media/atlas.h"
#include "media/sound_effect.h"
#include "media/text_model.h"
#include "media/texture.h"
#include "animation/text_model_builder.h"

class IButton {
    ENGINE_ROOT_TYPE(IButton)
    IButton() = default;
    virtual ~IButton() = default;
    IButton(const IButton&) = delete;
    IButton& operator=(const IButton&) = delete;

    // Points are in the owner's local space. True when the button took the event.
    virtual bool OnMouseDown(const TPoint& point) = 0;
    virtual bool OnMouseMove(const TPoint& point) = 0;
    virtual bool OnMouseUp(const TPoint& point) = 0;
    virtual bool HitTest(const TPoint& point) = 0;
    virtual void Draw() {}
    virtual void Update(float) {}
    virtual void Disable() {}
    virtual void Enable() {}

    const std::string& GetName() const { return name_; }

protected:
    std::string name_;
};

// One picture of a button: an atlas item's texture and its rectangle in that texture.
struct SButtonPicture {
    TSafePointer<TTexture*> texture;
    TRect rect;
};

template <typename T>
class CBaseButton : public IButton {
    ENGINE_TYPE(CBaseButton, IButton)
    using Handler = void (T::*)(const std::string&);

    // The normal picture is the atlas item named picture (the button's name when empty); the
    // pressed, hover and disabled pictures are the items picture + "_down", "_move" and "_gray",
    // each falling back to the normal one. A missing atlas or normal item leaves the button
    // without pictures (size 0) rather than failing.
    CBaseButton(T* owner, TAtlas* atlas, const std::string& name, const std::string& picture, bool keepHover)
        : keepHover_(keepHover), owner_(owner) {
        name_ = name;
        const std::string image = picture.empty() ? name : picture;
        if (TAtlasItem* item = atlas != nullptr ? atlas->FindItem(image) : nullptr) {
            normalPicture_.texture = item->texture;
            normalPicture_.rect = item->rect;
        }
        width_ = normalPicture_.rect.Width();
        height_ = normalPicture_.rect.Height();
        pressedPicture_ = Variant(atlas, image + "_down");
        hoverPicture_ = Variant(atlas, image + "_move");
        disabledPicture_ = Variant(atlas, image + "_gray");
    }

    void SetHandler(Handler handler) { handler_ = handler; }

    // The layer model that shows the button; it shows the normal picture at once. Not owned.
    void SetSprite(CSpriteAnimModel* sprite) {
        sprite_ = sprite;
        ShowPicture(normalPicture_);
    }
    CSpriteAnimModel* GetSprite() const { return sprite_; }

    // An extra area that always counts as a hit.
    void SetHitRect(const TRect& rect) { hitRect_ = rect; }
    const TRect& GetHitRect() const { return hitRect_; }

    // Inside the hit rectangle, or strictly inside the normal picture's box scaled by the
    // sprite's scale about the sprite's position.
    bool HitTest(const TPoint& point) override {
        if (hitRect_.Contains(point.x, point.y)) return true;
        if (sprite_ == nullptr) return false;
        const TVec2 p = sprite_->GetPos().GetValue();
        const float s = sprite_->GetScale().Get();
        const float halfWidth = static_cast<float>(width_) * s / 2.0f;
        const float halfHeight = static_cast<float>(height_) * s / 2.0f;
        const float x = static_cast<float>(point.x);
        const float y = static_cast<float>(point.y);
        return p.x - halfWidth < x && x < p.x + halfWidth && p.y - halfHeight < y && y < p.y + halfHeight;
    }

    bool OnMouseDown(const TPoint& point) override {
        if (disabled_) return false;
        const bool hit = HitTest(point);
        if (hit) ShowPicture(pressedPicture_);
        active_ = hit;
        return hit;
    }

    bool OnMouseMove(const TPoint& point) override {
        if (disabled_) return false;
        if (HitTest(point)) {
            if (!active_) ShowPicture(hoverPicture_);
            active_ = true;
            return true;
        }
        if (active_) ShowPicture(normalPicture_);
        active_ = false;
        return false;
    }

    // Clicks when the button was last seen under the pointer (by a press or a move), wherever
    // the press began.
    bool OnMouseUp(const TPoint&) override {
        if (disabled_ || !active_) return false;
        ShowPicture(keepHover_ ? hoverPicture_ : normalPicture_);
        active_ = false;
        OnClick();
        // The handler may delete the button (a click that ends the game), so nothing of the
        // button is used after it, and it gets its own copy of the name.
        T* owner = owner_;
        const Handler handler = handler_;
        const std::string name = name_;
        if (owner != nullptr && handler != nullptr) (owner->*handler)(name);
        return true;
    }

    void Draw() override {
        if (sprite_ != nullptr) sprite_->Render();
    }

    void Disable() override {
        disabled_ = true;
        ShowPicture(disabledPicture_);
    }
    void Enable() override {
        disabled_ = false;
        ShowPicture(normalPicture_);
    }

    bool IsDisabled() const { return disabled_; }
    bool IsActive() const { return active_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    T* GetOwner() const { return owner_; }
    const SButtonPicture& GetNormalPicture() const { return normalPicture_; }
    const SButtonPicture& GetPressedPicture() const { return pressedPicture_; }
    const SButtonPicture& GetHoverPicture() const { return hoverPicture_; }
    const SButtonPicture& GetDisabledPicture() const { return disabledPicture_; }

protected:
    // Runs on a click, before the owner's handler.
    virtual void OnClick() {}
    // The sprite's texture and its source rectangle, so that a picture of a shared atlas texture
    // shows its own region.
    void ShowPicture(const SButtonPicture& picture) {
        if (sprite_ == nullptr) return;
        sprite_->SetTexture(picture.texture);
        sprite_->SetSourceRect(picture.rect.left, picture.rect.top, picture.rect.right, picture.rect.bottom);
    }

private:
    SButtonPicture Variant(TAtlas* atlas, const std::string& id) const {
        if (TAtlasItem* item = atlas != nullptr ? atlas->FindItem(id) : nullptr) return {item->texture, item->rect};
        return normalPicture_;
    }

    bool disabled_ = false;
    bool keepHover_;
    Handler handler_ = nullptr;
    T* owner_;
    SButtonPicture normalPicture_;
    SButtonPicture pressedPicture_;
    SButtonPicture hoverPicture_;
    SButtonPicture disabledPicture_;
    bool active_ = false;
    CSpriteAnimModel* sprite_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    TRect hitRect_{0, 0, 0, 0};
};

template <typename T>
class CSoundButton : public CBaseButton<T> {
    ENGINE_TYPE(CSoundButton, CBaseButton<T>)
    CSoundButton(T* owner, TAtlas* atlas, const std::string& name, const std::string& picture, bool keepHover,
                 const std::string& defaultSound)
        : CBaseButton<T>(owner, atlas, name, picture, keepHover), defaultSound_(defaultSound) {}

    // Entering the button plays the move sound (the default sound when it is empty).
    bool OnMouseMove(const TPoint& point) override {
        const bool over = CBaseButton<T>::OnMouseMove(point);
        if (over && !hovered_) Play(moveSound_.empty() ? defaultSound_ : moveSound_);
        hovered_ = over;
        return over;
    }


    // The first finished effect is deleted and the walk ends; the others are updated, and the
    // walk ends when an update changed the list.
    void Update(float dt) override { UpdateEffects(dt); }

    // For each letter of kinds with the sound of the same index: "D" the down sound, "M" the move
    // sound, "U" the up sound. Other letters, and letters past the end of the names, are skipped.
    void SetSounds(const std::string& kinds, const std::vector<std::string>& sounds) {
        for (std::size_t i = 0; i < kinds.size() && i < sounds.size(); ++i) {
            switch (kinds[i]) {
                case 'D': downSound_ = sounds[i]; break;
                case 'M': moveSound_ = sounds[i]; break;
                case 'U': upSound_ = sounds[i]; break;
                default: break;
            }
        }
    }

    const std::string& GetDefaultSound() const { return defaultSound_; }
    const std::string& GetMoveSound() const { return moveSound_; }
    // Stored only: nothing plays it.
    const std::string& GetDownSound() const { return downSound_; }
    const std::string& GetUpSound() const { return upSound_; }
    const std::vector<std::unique_ptr<CBaseEffect>>& GetEffects() const { return effects_; }

protected:
    // A click plays the up sound (the default sound when it is empty). It starts before the
    // owner's handler runs, since the handler may delete the button.
    void OnClick() override { Play(upSound_.empty() ? defaultSound_ : upSound_); }

    void UpdateEffects(float dt) {
        for (std::size_t i = 0; i < effects_.size(); ++i) {
            if (effects_[i]->IsFinished()) {
                effects_.erase(effects_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
            const std::size_t before = effects_.size();
            effects_[i]->Update(dt);
            if (effects_.size() != before) return;
        }
    }

private:
    void Play(const std::string& sound) {
        if (!sound.empty()) effects_.push_back(std::make_unique<CSoundEffect>(sound));
    }

    bool hovered_ = false;
    std::vector<std::unique_ptr<CBaseEffect>> effects_;
    std::string defaultSound_;
    std::string moveSound_;
    std::string downSound_;
    std::string upSound_;
};

// The sounds of a sound button from its letters and names (CSoundButton<T>::SetSounds).
template <typename T>
void ApplyButtonSounds(CSoundButton<T>* button, const std::string& kinds, const std::vector<std::string>& sounds) {
    if (button != nullptr) button->SetSounds(kinds, sounds);
}

// A button of the owner with the sounds of its letters and names when both are given, else a
// plain one.
template <typename T>
std::unique_ptr<CBaseButton<T>> MakeButton(T* owner, TAtlas* atlas, const std::string& name, const std::string& picture,
                                           const std::string& soundKinds, const std::vector<std::string>* sounds) {
    if (soundKinds.empty() || sounds == nullptr || sounds->empty())
        return std::make_unique<CBaseButton<T>>(owner, atlas, name, picture, false);
    auto button = std::make_unique<CSoundButton<T>>(owner, atlas, name, picture, false, "");
    button->SetSounds(soundKinds, *sounds);
    return button;
}

// A sound button with its own animator: a position model "pos" (first) that moves the sprite
// model "button" and, once there is one, the caption model "text".
template <typename T>
class CButton : public CSoundButton<T> {
    ENGINE_TYPE(CButton, CSoundButton<T>)
    CButton(T* owner, TAtlas* atlas, const std::string& name, const std::string& picture, bool keepHover,
            const std::string& defaultSound)
        : CSoundButton<T>(owner, atlas, name, picture, keepHover, defaultSound) {
        animator_.SetAssetMap(atlas != nullptr ? atlas->GetAssetMap() : nullptr);
        auto* sprite = animator_.AddModel(std::make_unique<CSpriteAnimModel>(&animator_, "button", true, false));
        pos_ = animator_.AddModelFront(std::make_unique<CCommonVectorShiftModel>(&animator_, "pos"));
        pos_->AddTarget("button.pos");
        animator_.Update(0.0f);
        this->SetSprite(sprite);
    }

    // (x, y) is the button's top-left corner.
    void SetPosition(int x, int y) {
        position_ = TVec2(static_cast<float>(x), static_cast<float>(y));
        pos_->GetH().SetValue(TVec2(static_cast<float>(x + this->GetWidth() / 2),
                                    static_cast<float>(y + this->GetHeight() / 2)));
        animator_.Update(0.0f);
    }

    // Creates the caption model "text" on the first call (its box 90% by 80% of the scaled
    // sprite, centred both ways), sets its text on later ones; the caption follows the button.
    void SetCaption(const std::string& text, const std::string& font, float scale, float size, TColor color,
                    int encoding) {
        CText* model = DynamicCast<CText>(animator_.GetModel("text"));
        if (model == nullptr) {
            CSpriteAnimModel* sprite = this->GetSprite();
            const int width = static_cast<int>(std::trunc(static_cast<float>(sprite->GetWidth()) * scale));
            const int height = static_cast<int>(std::trunc(static_cast<float>(sprite->GetHeight()) * scale));
            model = animator_.AddModel(CreateTextModelEx(&animator_, "text", text, font,
                                                         std::trunc(static_cast<float>(width) * 0.9f),
                                                         std::trunc(static_cast<float>(height) * 0.8f), size, color,
                                                         "center", "center", 0.0f));
        } else {
            SetModelText(model, text);
        }
        if (caption_.empty()) pos_->AddTarget("text.pos");
        caption_ = text;
        model->SetMode(encoding);
        model->SetText(text);
        animator_.Update(0.0f);
    }

    void Draw() override { animator_.Render(); }
    // Only the own animator: the sound effects the button started go with it.
    void Update(float dt) override { animator_.Update(dt); }

    CAnimator& GetAnimator() { return animator_; }
    TVec2 GetPosition() const { return position_; }
    const std::string& GetCaption() const { return caption_; }

private:
    CAnimator animator_;
    CCommonVectorShiftModel* pos_ = nullptr;  // owned by the animator
    TVec2 position_;
    std::string caption_;
};

// A button that is only a rectangle of the owner's space, without pictures.
template <typename T>
class CInvisibleButton : public IButton {
    ENGINE_TYPE(CInvisibleButton, IButton)
    using Handler = void (T::*)(const std::string&);

    CInvisibleButton(T* owner, const std::string& name, const TRect& rect) : hitRect_(rect), owner_(owner) {
        name_ = name;
    }

    void SetHandler(Handler handler) { handler_ = handler; }

    bool HitTest(const TPoint& point) override { return hitRect_.Contains(point.x, point.y); }
    bool OnMouseDown(const TPoint& point) override { return active_ = HitTest(point); }
    bool OnMouseMove(const TPoint& point) override { return active_ = HitTest(point); }
    bool OnMouseUp(const TPoint&) override {
        if (!active_) return false;
        active_ = false;
        T* owner = owner_;
        const Handler handler = handler_;
        const std::string name = name_;
        if (owner != nullptr && handler != nullptr) (owner->*handler)(name);
        return true;
    }

    bool IsActive() const { return active_; }
    const TRect& GetHitRect() const { return hitRect_; }

private:
    bool active_ = false;
    TRect hitRect_;
    Handler handler_ = nullptr;
    T* owner_;
};

// Passes a text from a control to its owner; the answer tells whether the owner accepted it.
class IActionCallBack {
public:
    virtual ~IActionCallBack() = default;
    virtual bool Invoke(const std::string& text) = 0;
};

template <typename T>
class EnterCallBack : public IActionCallBack {
public:
    using Member = bool (T::*)(const std::string&);
    EnterCallBack(T* owner, Member member) : member_(member), owner_(owner) {}

    // Calls the member on the owner with a copy of the text, so that the owner may change the
    // caller's string while it runs.
    bool Invoke(const std::string& text) override {
        if (owner_ == nullptr || member_ == nullptr) return false;
        const std::string copy = text;
        return (owner_->*member_)(copy);
    }

private:
    Member member_;
    T* owner_;
};
