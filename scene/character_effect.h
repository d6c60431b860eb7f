// CCharacterEffect: the speech bubble of a character window. An animator of its own (the models
// "bubble", "bubble_text" and the pivot handle "bubble_pivot.h") shows one line at a time from
// the string table; a fade controller blends the bubble and its text in and out. Its owner
// holds it directly, updates it and draws it; it never finishes on its own.
#pragma once

#include <memory>
#include <string>

#include "animation/animator.h"
#include "media/base_effect.h"

class CAnimModel;
class CText;

// The fade of a speech bubble: hidden, fading in for 0.35 s, shown for the hold time, fading
// out for 0.35 s. The bubble fades out by itself after the hold only with auto-hide.
class CTalkBubbleFade {
public:
    enum EState { kFadeIn = 0, kShown = 1, kFadeOut = 2, kHidden = 3 };
    static constexpr float kFadeTime = 0.35f;

    // The animator is not owned; the models "bubble" and "bubble_text" are looked up in it.
    CTalkBubbleFade(CAnimator* animator, bool autoHide);

    // Both opacities ("bubble.trans", "bubble_text.trans"), then the animator updated by 0.
    void SetAlpha(float alpha);
    void Show();
    void Hide();
    // The text of the id into "bubble_text" and a fade-in; false (nothing changed) when the
    // string table has no text for the id.
    bool SetText(const std::string& id, float seconds);
    // The three phases in order, so that a phase reached in one is served by the next at once.
    void Update(float dt);

    EState GetState() const { return state_; }
    float GetHold() const { return hold_; }

private:
    CAnimator* animator_;
    CAnimModel* bubble_;
    CText* text_;
    float time_ = 0.0f;
    float hold_ = 0.0f;
    EState state_ = kHidden;
    bool autoHide_;
};

class CCharacterEffect : public CBaseEffect {
    ENGINE_TYPE(CCharacterEffect, CBaseEffect)
    // Loads the animator file with the main asset map. A pivot with a positive coordinate is
    // written into "bubble_pivot.h"; otherwise the file's pivot is kept.
    CCharacterEffect(const std::string& file, float pivotX, float pivotY, bool autoHide);
    ~CCharacterEffect() override;

    // Shows the line of the id for the given seconds, the bubble sized to the laid-out text and
    // raised by half its height above the pivot; false when the id has no text.
    bool SetText(const std::string& id, float seconds);
    void HideBubble();
    // "bubble.trans" is exactly 1.
    bool IsBubbleShown() const;
    bool IsBubbleHidden() const;

    void Update(float dt) override;
    // Nothing once the line has run out and the bubble is hidden.
    void Draw() override;

    CAnimator& GetAnimator() { return animator_; }
    bool IsExpired() const { return expired_; }
    float GetDisplayTime() const { return displayTime_; }
    TVec2 GetPivot() const { return pivot_; }

private:
    CAnimator animator_;
    float displayTime_ = 0.0f;
    bool expired_ = true;
    TVec2 pivot_;
    std::unique_ptr<CTalkBubbleFade> fade_;
};
