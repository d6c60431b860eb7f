/*
 * Shows text in a scene through the model "entity" of the visual's animator, which both entities
 * reach with GetEntityText and do without when it is missing. CTextEntity picks its text at
 * construction and changes it in SetText. CScrollTextEntity moves through states: AddFrase starts
 * "show" and sets busy_, Scroll starts "move" or "hide", and Update clears busy_ when "hide"
 * stops, then runs the script. SetMovePoints rewrites key points before "show" or "move" is
 * started, so both begin at the shift the text has at that moment.
 */
#include "scene/text_entity.h"

#include <algorithm>
#include <cmath>

#include "animation/anim_function.h"
#include "animation/handle.h"
#include "ui/progress_text.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/font_manager.h"
#include "media/resource_manager.h"
#include "media/text_model.h"
#include "quest/view.h"
#include "ui/clipper.h"

namespace {

// The named style (a missing name gives "default"); a plain style without a font manager.
TTextStyle StyleNamed(const std::string& name) {
    TFontManager* fonts = GetFontManager();
    const TTextStyle* style = fonts != nullptr ? fonts->GetStyle(name) : nullptr;
    return style != nullptr ? *style : TTextStyle();
}

}  // namespace

// ---- CTextVisual ----

CTextVisual::CTextVisual(bool progress) {
    // The animator has to exist first, because the text model is constructed with a pointer to it.
    CreateAnimator();
    if (progress) animator_->AddModel(std::make_unique<CSpriteProgressText>(animator_.get(), "entity"));
    else animator_->AddModel(std::make_unique<CText>(animator_.get(), "entity"));
}

CText* GetEntityText(IVisual* visual) {
    CAnimator* animator = visual != nullptr ? visual->GetAnimator() : nullptr;
    // The cast accepts a progress text too, which is why the caption's constructor can cast the
    // result further.
    return animator != nullptr ? DynamicCast<CText>(animator->GetModel("entity")) : nullptr;
}

void SetTextCentered(CText& text) {
    TTextStyle style = text.GetStyle();
    style.alignY = 1;
    style.alignX = 1;
    text.SetStyle(style);
}

// ---- CTextEntity ----

CTextEntity::CTextEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
    : CEntity(element, view, std::move(visual)) {
    type_ = "TEXT";
    tracksMouse_ = false;
    CText* text = GetEntityText(GetVisual());
    if (text == nullptr) return;
    text->SetStyle(StyleNamed(element.GetAttribute("style")));
    if (const CVisual* picture = GetCVisual()) {
        const TVec2 size = picture->GetSize();
        text->SetBoxSize(size.x, size.y);
    }
    const std::string key = id_ + "_label";
    std::string shown = GetText(key);
    // An entity "title" asks the table for "title_label". Text found there keeps the alignment of
    // its style; the value "text" and the bare key are centred instead.
    if (shown.empty()) {
        shown = GetValue("text");
        if (shown.empty()) shown = key;
        SetTextCentered(*text);
    }
    text->SetText(shown);
    if (auto* progress = DynamicCast<CSpriteProgressText>(text)) progress->ResetRect(view);
}

void CTextEntity::SetText(const std::string& text) {
    // The value is stored even when it is empty, but the text on screen then stays as it was.
    CEntity::SetValue("text", text);
    if (text.empty()) return;
    CText* model = GetEntityText(GetVisual());
    if (model == nullptr) return;
    SetTextCentered(*model);
    model->SetText(text);
}

// ---- CScrollTextEntity ----

CScrollTextEntity::CScrollTextEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
    : CEntity(element, view, std::move(visual)) {
    type_ = "SCROLLTEXT";
    tracksMouse_ = false;
    CVisual* picture = GetCVisual();
    // Loaded before anything is shown, since AddFrase at the end of this constructor already needs
    // the "show" animation.
    if (picture != nullptr) picture->LoadAnimator(kAnimatorFile);

    TTextStyle style = StyleNamed(element.GetAttribute("style"));
    style.alignY = 0;
    CText* text = GetEntityText(GetVisual());
    if (text != nullptr) text->SetStyle(style);

    const TVec2 size = picture != nullptr ? picture->GetSize() : TVec2();
    const TVec2 position = picture != nullptr ? picture->GetPosition() : TVec2();
    // The position is the picture's centre: at (400, 300) with size (200, 100) the window runs
    // from (300, 250) to (500, 350).
    window_ = TRect(static_cast<int>(position.x - size.x / 2.0f), static_cast<int>(position.y - size.y / 2.0f),
                    static_cast<int>(position.x + size.x / 2.0f), static_cast<int>(position.y + size.y / 2.0f));
    clipper_ = std::make_unique<TClipper>();
    clipper_->SetPosition(window_.left, window_.top);
    clipper_->SetSize(window_.Width(), window_.Height());
    if (view != nullptr) view->AttachChild(clipper_.get());

    if (text != nullptr) text->SetBoxSize(size.x, 10.0f * size.y);
    // The text box is placed by its centre as well. In the same example it is 1000 high, so its
    // centre goes to y 750 and its top stays at the window's top, 250.
    if (picture != nullptr)
        picture->SetVector("pos.h", TVec2(static_cast<float>(window_.left) + size.x / 2.0f,
                                          static_cast<float>(window_.top) + 10.0f * size.y / 2.0f));
    // A value "true" from the element would make the first Update report a phrase that was never
    // shown.
    CEntity::SetValue("in_proc", "false");
    const std::string phrase = GetValue("frase");
    if (!phrase.empty()) AddFrase(phrase);
}

CScrollTextEntity::~CScrollTextEntity() = default;

float CScrollTextEntity::ShiftY() const {
    IVisual* visual = GetVisual();
    auto* handle = visual != nullptr ? DynamicCast<CFloatHandle>(visual->GetHandle("pos.shift.y")) : nullptr;
    return handle != nullptr ? handle->Get() : 0.0f;
}

// Both points have x 0, so the text moves vertically only.
void CScrollTextEntity::SetMovePoints(const std::string& animation, float first, float second) {
    IVisual* visual = GetVisual();
    CAnimator::CAnim* anim = visual != nullptr ? visual->FindAnimation(animation) : nullptr;
    auto* move = anim != nullptr ? DynamicCast<CAnimFunction2D>(anim->FindFunction("move")) : nullptr;
    if (move == nullptr) return;
    auto& keys = move->GetPoints().GetKeys();
    if (keys.size() < 2) return;
    keys[0].value = TVec2(0.0f, first);
    keys[1].value = TVec2(0.0f, second);
}

std::string CScrollTextEntity::CurrentAnimationName() const {
    IVisual* visual = GetVisual();
    CAnimator::CAnim* current = visual != nullptr ? visual->GetCurrentAnimation() : nullptr;
    return current != nullptr ? current->GetName() : std::string();
}

void CScrollTextEntity::AddFrase(const std::string& key) {
    // The running phrase keeps its key, text and measurements until "hide" has ended; a refused
    // key is not queued.
    if (busy_) return;
    phrase_ = key;
    CEntity::SetValue("frase", key);
    std::string shown = GetText(key);
    if (shown.empty()) shown = key;
    CText* text = GetEntityText(GetVisual());
    if (text != nullptr) {
        text->SetText(shown);
        // Both measurements are taken after SetText because they depend on the new text.
        lineHeight_ = text->GetLineHeight();
        const CVisual* picture = GetCVisual();
        const float height = picture != nullptr ? picture->GetSize().y : 0.0f;
        // How far the text reaches below the window: an offset of 180 in a window 100 high gives
        // 80, and a phrase that fits gives 0.
        overflow_ = std::max(0, static_cast<int>(text->GetStyleOffset().y - height));
    }
    // Starts from wherever the previous phrase left the text and ends at shift 0, the top.
    SetMovePoints("show", ShiftY(), 0.0f);
    if (IVisual* visual = GetVisual()) visual->SetAnimation("show");
    busy_ = true;
    CEntity::SetValue("in_proc", "true");
}

// With an overflow of 80 and lines of 30, finished moves bring the shift to 30, 60 and 90, and the
// fourth call hides the phrase. A phrase that fits is hidden by the first call made at shift 0 or
// beyond. A call during a move goes one line on from the current shift, not from the move's
// target.
void CScrollTextEntity::Scroll() {
    if (!busy_) return;
    const float shifted = std::fabs(ShiftY());
    IVisual* visual = GetVisual();
    if (visual == nullptr) return;
    if (shifted >= static_cast<float>(overflow_)) {
        const std::string current = CurrentAnimationName();
        // A "hide" already running is not started again by further calls.
        if (current == "move" || current == "show") visual->SetAnimation("hide");
        return;
    }
    // Upward shifts are negative, so the absolute value is negated again for both points.
    SetMovePoints("move", -shifted, -(static_cast<float>(lineHeight_) + shifted));
    visual->SetAnimation("move");
}

void CScrollTextEntity::Update(float seconds) {
    CEntity::Update(seconds);
    if (busy_) {
        IVisual* visual = GetVisual();
        CAnimator::CAnim* current = visual != nullptr ? visual->GetCurrentAnimation() : nullptr;
        if (current != nullptr && current->GetName() == "hide" && !current->IsPlaying()) busy_ = false;
    }
    // Reached in the same update that clears busy_. The values are reset before the script runs,
    // so OnFraseComplete may call AddFrase and the new phrase's "in_proc" and "frase" are not
    // overwritten afterwards.
    if (!busy_ && GetValue("in_proc") == "true") {
        CEntity::SetValue("in_proc", "false");
        CEntity::SetValue("frase", std::string());
        RunScript("OnFraseComplete", phrase_, std::string());
    }
}

void CScrollTextEntity::Draw() {
    TRenderer* renderer = GetRenderer();
    if (renderer == nullptr || clipper_ == nullptr) {
        CEntity::Draw();
        return;
    }
    // The saved state is restored after drawing, so the clip region does not reach what is drawn
    // next.
    renderer->PushState();
    clipper_->ApplyClipRegion();
    CEntity::Draw();
    renderer->PopState();
}
