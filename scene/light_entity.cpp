#include "scene/light_entity.h"

#include "animation/sprite_models.h"
#include "scene/hint_effects.h"
#include "scene/visual.h"

CLightEntity::CLightEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
    : CEntity(element, view, std::move(visual)) {
    type_ = "ENLIGHT";
    light_ = std::make_unique<TSpriteLight>(kMaxLevel, kRiseTime, kFallTime);
    AttachFader();
}

CLightEntity::~CLightEntity() {
    // The sprite model keeps a pointer to the light: it is taken back before the light goes.
    if (IVisual* visual = GetVisual())
        if (CAnimator* animator = visual->GetAnimator())
            if (auto* sprite = DynamicCast<CSpriteAnimModel>(animator->GetModel("entity"));
                sprite != nullptr && sprite->GetLight() == light_.get())
                sprite->SetLight(nullptr);
    light_.reset();
}

void CLightEntity::AttachFader() {
    IVisual* visual = GetVisual();
    CAnimator* animator = visual != nullptr ? visual->GetAnimator() : nullptr;
    auto* sprite = animator != nullptr ? DynamicCast<CSpriteAnimModel>(animator->GetModel("entity")) : nullptr;
    if (sprite == nullptr || light_ == nullptr) return;
    if (sprite->GetLight() == light_.get()) {
        // A light keeps every picture it was given: after a new picture a fresh light in the
        // old one's state registers only the new one, so the old picture no longer glows.
        auto fresh = std::make_unique<TSpriteLight>(kMaxLevel, kRiseTime, kFallTime);
        fresh->SetLevel(light_->GetLevel());
        if (light_->IsActive()) fresh->Start(true);
        if (light_->IsFalling()) fresh->Start(false);
        sprite->SetLight(nullptr);
        light_ = std::move(fresh);
    }
    sprite->SetLight(light_.get());
}

void CLightEntity::SetValue(const std::string& key, const std::string& value) {
    CEntity::SetValue(key, value);
    // The element's attributes arrive during the base's construction, before the light exists,
    // through the base's own set: they never reach here.
    if (key != "active") return;
    active_ = value == "true";
    if (value == "false" && lit_) {
        lit_ = false;
        if (light_ != nullptr) light_->Start(false);
    }
}

bool CLightEntity::OnMouseMove(const TPoint&, const TPoint& point) {
    hovered_ = HitTest(point);
    // An inactive light does not count as under the mouse, so the view chooses no cursor for it.
    if (!active_) return false;
    if (hovered_) {
        if (!lit_) {
            lit_ = true;
            if (light_ != nullptr) light_->Start(true);
        }
        return true;
    }
    if (lit_) {
        lit_ = false;
        if (light_ != nullptr) light_->Start(false);
    }
    return false;
}

void CLightEntity::Update(float seconds) {
    CEntity::Update(seconds);
    if (light_ != nullptr) light_->Update(seconds);
}

bool CLightEntity::RunScript(const std::string& name, const std::string& argument1, const std::string& argument2) {
    const bool result = CEntity::RunScript(name, argument1, argument2);
    if (result && !LastAppliedEntityId.empty()) AddEffect(std::make_unique<CStarMark>(this));
    return result;
}
