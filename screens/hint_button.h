// CHintButton: the HUD's hint button, which becomes the skip button while a mini-game shows its
// hint. It keeps two charges (hint and skip) that refill over time, shows the charge of its
// current mode by revealing its picture from the left, glows under the pointer when full, and
// plays its effects file's "show" when a charge completes and "hide" when it is spent.
#pragma once

#include <memory>
#include <string>

#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/rect.h"

class TSpriteLight;

class CHintButton : public CSpriteAnimModel {
    // Keeps the sprite model's type identity: it answers as a CSpriteAnimModel.
public:
    // The time of a full hint charge for the player named so, whatever the game mode.
    static constexpr const char* kQuickPlayer = "quvrelpanx";

    CHintButton(CAnimator* owner, const std::string& name);
    ~CHintButton() override;

    // Reads the player's "hint" entry, takes the layout model's picture and place, and sets the
    // recharge time and the light.
    void Init(CSpriteAnimModel* layoutModel);

    // Refills the charges (or runs the fade-out of a spent one).
    void Update(float dt) override;
    // Only the left fraction of the picture that the current charge gives, then the effects.
    void Render() override;

    // The current mode's charge is spent: it fades out, then refills from 0 (in 2 s with quick).
    void ResetCharge(bool quick);
    // 0 hint, 1 skip. Entering skip mode empties the skip charge at once.
    void SetSkipMode(int mode);
    bool IsReady() const;
    // Light on while the pointer is over a full button.
    bool UpdateHover(TPoint point);
    void FillCharges();

    float GetHintCharge() const { return hintCharge_; }
    float GetSkipCharge() const { return skipCharge_; }
    float GetRechargeTime() const { return rechargeTime_; }
    int GetMode() const { return mode_; }
    bool IsFading() const { return fading_; }
    // Only for tests and restores.
    void SetCharges(float hint, float skip) {
        hintCharge_ = hint;
        skipCharge_ = skip;
    }
    CAnimator& GetEffects() { return effects_; }
    TSpriteLight* GetButtonLight() const { return light_.get(); }

private:
    // 0.5 s for the special player, 30 s in relax mode, 60 s otherwise.
    void SetRechargeTime();
    void UseRect(const TRect& rect);

    float hintCharge_ = 1.0f;
    float skipCharge_ = 0.0f;
    TRect hintRect_{0, 0, 0, 0};
    TRect skipRect_{0, 0, 0, 0};
    float rechargeTime_ = 60.0f;
    bool fading_ = false;
    CAnimator effects_;
    std::unique_ptr<TSpriteLight> light_;
    int mode_ = 0;
};
