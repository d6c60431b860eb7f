#include "quest/view.h"

#include "quest/quest.h"
#include "scene/base_entity.h"

IView::IView(CQuest* quest, const std::string& name, TAtlas* atlas) : quest_(quest), atlas_(atlas) {
    SetName(name);
    SetPosition(0, 0);
    SetSize(1280, 768);
}

IView::~IView() {
    effects_.clear();
    entities_.clear();
    registry_.ReleaseAll();
}

CBaseEntity* IView::GetHandEntity() const { return quest_ != nullptr ? quest_->GetHandEntity() : nullptr; }

std::string IView::GetValue(const std::string& key) const {
    const auto found = values_.find(key);
    return found != values_.end() ? found->second : std::string();
}

CBaseEntity* IView::AddEntity(std::unique_ptr<CBaseEntity> entity) {
    entities_.push_back(std::move(entity));
    return entities_.back().get();
}

CBaseEntity* IView::FindEntity(const std::string& name) const {
    for (const auto& entity : entities_)
        if (entity->GetName() == name) return entity.get();
    return nullptr;
}

void IView::DrawEffects() { DrawEffectList(effects_); }

void IView::Update(float seconds) {
    // Indexed: an entity's script may add entities to the view.
    for (std::size_t i = 0; i < entities_.size(); ++i) entities_[i]->Update(seconds);
    UpdateEffectList(effects_, seconds);
}

void IView::Draw() {
    for (std::size_t i = 0; i < entities_.size(); ++i) entities_[i]->Draw();
    DrawEffects();
}
