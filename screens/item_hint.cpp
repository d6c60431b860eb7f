/*
 * Fills a small animated bubble with a text, sizes and places it once in the constructor, and
 * afterwards only forwards updates and drawing to its animator.
 */
#include "screens/item_hint.h"

#include "animation/animator.h"
#include "animation/animator_values.h"
#include "animation/handle.h"
#include "media/resource_manager.h"
#include "media/text_model.h"

CItemHint::CItemHint(const std::string& text, int x, int y)
    : animator_(std::make_unique<CAnimator>()), text_(text.empty() ? "name_missing" : text) {
    animator_->SetAssetMap(TResourceManager::Get() != nullptr ? GetAssetMap() : nullptr);
    animator_->LoadFromFile("assets/effects/item_hint.xml", false);
    TVec2 extent;
    if (auto* label = DynamicCast<CText>(animator_->GetModel("bubble_text"))) {
        label->SetText(text_);
        // Read after SetText, so that it measures this text; without the label it stays zero and
        // the bubble is not raised.
        extent = label->GetStyleOffset();
    }
    if (auto* size = DynamicCast<CVectorHandle>(animator_->GetHandle("bubble.size"))) size->SetValue(extent);
    const float fx = static_cast<float>(x);
    // A text 40 high at y = 300 puts both models at 280.
    const float fy = static_cast<float>(y) - extent.y / 2.0f;
    SetFloat(*animator_, "bubble.pos.x", fx);
    SetFloat(*animator_, "bubble_text.pos.x", fx);
    SetFloat(*animator_, "bubble.pos.y", fy);
    SetFloat(*animator_, "bubble_text.pos.y", fy);
    animator_->SetAnimation("show");
}

// Defined here, where CAnimator is a complete type, as the unique_ptr needs to delete it.
CItemHint::~CItemHint() = default;

void CItemHint::Update(float dt) { animator_->Update(dt); }

void CItemHint::Draw() { animator_->Render(); }
