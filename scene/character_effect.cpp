/*
 * Shows timed lines of text in a speech bubble built from the models of one animator.
 * CCharacterEffect::SetText hands the line to CTalkBubbleFade, then fits the bubble and its pivot
 * to the new text. Each Update advances the animator first and the fade second, and counts the
 * display time apart from the fade's own hold.
 */
#include "scene/character_effect.h"

#include "animation/anim_model.h"
#include "animation/handle.h"
#include "foundation/utilities.h"
#include "media/resource_manager.h"
#include "media/text_model.h"

namespace {

std::string LookUpText(const std::string& id) {
    return GetText(id);
}

void SetFloat(CAnimator& animator, const char* path, float value) {
    if (auto* handle = DynamicCast<CFloatHandle>(animator.GetHandle(path))) handle->Set(value);
}

void SetVector(CAnimator& animator, const char* path, const TVec2& value) {
    if (auto* handle = DynamicCast<CVectorHandle>(animator.GetHandle(path))) handle->SetValue(value);
}

}  // namespace

// ---- CTalkBubbleFade -------------------------------------------------------------------------

CTalkBubbleFade::CTalkBubbleFade(CAnimator* animator, bool autoHide)
    : animator_(animator),
      bubble_(animator->GetModel("bubble")),
      text_(DynamicCast<CText>(animator->GetModel("bubble_text"))),
      autoHide_(autoHide) {
    // Brings the opacities in line with the initial state kHidden, in which Update writes nothing.
    SetAlpha(0.0f);
}

void CTalkBubbleFade::SetAlpha(float alpha) {
    SetFloat(*animator_, "bubble.trans", alpha);
    SetFloat(*animator_, "bubble_text.trans", alpha);
    // CCharacterEffect::Update has already advanced the animator when the fade runs, so this step
    // follows the new opacities without moving time twice.
    animator_->Update(0.0f);
}

void CTalkBubbleFade::Show() {
    state_ = kFadeIn;
    time_ = 0.0f;
}

void CTalkBubbleFade::Hide() {
    state_ = kFadeOut;
    time_ = 0.0f;
}

bool CTalkBubbleFade::SetText(const std::string& id, float seconds) {
    const std::string text = LookUpText(id);
    if (text.empty()) return false;
    hold_ = seconds;
    if (text_ != nullptr) text_->SetText(text);
    Show();
    return true;
}

// Opacity comes from the clock before dt is added. With dt 0.1 a fade-in writes 0, 0.29, 0.57 and
// 0.86; the fourth step brings the clock to 0.4, past 0.35, and writes 1 as well. The hold then
// loses that whole dt in the same call.
void CTalkBubbleFade::Update(float dt) {
    if (state_ == kHidden) return;
    if (state_ == kFadeIn) {
        if (time_ < kFadeTime) SetAlpha(time_ / kFadeTime);
        time_ += dt;
        if (time_ >= kFadeTime) {
            SetAlpha(1.0f);
            state_ = kShown;
        }
    }
    // A hold of zero or less never counts down, so such a bubble stays up until Hide, even with
    // auto-hide.
    if (state_ == kShown && hold_ > 0.0f) {
        hold_ -= dt;
        if (hold_ <= 0.0f && autoHide_) {
            state_ = kFadeOut;
            time_ = 0.0f;
        }
    }
    if (state_ == kFadeOut) {
        if (time_ < kFadeTime) SetAlpha(1.0f - time_ / kFadeTime);
        time_ += dt;
        if (time_ >= kFadeTime) {
            SetAlpha(0.0f);
            state_ = kHidden;
            time_ = 0.0f;
        }
    }
}

// ---- CCharacterEffect ------------------------------------------------------------------------

CCharacterEffect::CCharacterEffect(const std::string& file, float pivotX, float pivotY, bool autoHide) {
    animator_.SetAssetMap(GetAssetMap());
    animator_.LoadFromFile(file, true);
    animator_.Update(0.0f);
    // Built after the load, because its constructor looks the models up in the animator.
    fade_ = std::make_unique<CTalkBubbleFade>(&animator_, autoHide);
    if (pivotX > 0.0f || pivotY > 0.0f) {
        SetVector(animator_, "bubble_pivot.h", TVec2(pivotX, pivotY));
        pivot_ = TVec2(pivotX, pivotY);
    } else {
        pivot_ = TVec2(animator_.GetFloat("bubble_pivot.h.x"), animator_.GetFloat("bubble_pivot.h.y"));
    }
}

CCharacterEffect::~CCharacterEffect() = default;

bool CCharacterEffect::SetText(const std::string& id, float seconds) {
    if (!fade_->SetText(id, seconds)) return false;
    displayTime_ = seconds;
    TVec2 size;
    if (auto* text = DynamicCast<CText>(animator_.GetModel("bubble_text"))) size = text->GetStyleOffset();
    SetVector(animator_, "bubble.size", size);
    // Offset from the stored pivot, not from the handle's last value, so successive lines do not
    // add up: with pivot y 100, a text height of 40 gives 120 and a following height of 60 gives
    // 130.
    SetVector(animator_, "bubble_pivot.h", TVec2(pivot_.x, pivot_.y + size.y / 2.0f));
    expired_ = false;
    return true;
}

void CCharacterEffect::HideBubble() { fade_->Hide(); }

bool CCharacterEffect::IsBubbleShown() const { return animator_.GetFloat("bubble.trans") == 1.0f; }

bool CCharacterEffect::IsBubbleHidden() const { return fade_->GetState() == CTalkBubbleFade::kHidden; }

void CCharacterEffect::Update(float dt) {
    animator_.Update(dt);
    fade_->Update(dt);
    if (!expired_) {
        // This countdown includes the fade-in, while the hold starts after it. A line of 2 s
        // expires here at 2 s but is held until about 2.35 s, which is why Draw also asks whether
        // the bubble is hidden.
        displayTime_ -= dt;
        if (displayTime_ <= 0.0f) expired_ = true;
    }
}

void CCharacterEffect::Draw() {
    if (expired_ && IsBubbleHidden()) return;
    animator_.Render();
}
