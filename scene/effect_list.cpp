#include "scene/effect_list.h"

void UpdateEffectList(TEffectList& effects, float dt, bool keepFinished) {
    const std::size_t size = effects.size();
    for (std::size_t i = 0; i < effects.size(); ++i) {
        if (!keepFinished && effects[i]->IsFinished()) {
            // Taken out before it is deleted, so that its destructor sees a consistent list.
            std::unique_ptr<CBaseEffect> finished = std::move(effects[i]);
            effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
        effects[i]->Update(dt);
        if (effects.size() != size) return;
    }
}

void DrawEffectList(const TEffectList& effects) {
    for (std::size_t i = 0; i < effects.size(); ++i)
        if (effects[i] != nullptr) effects[i]->Draw();
}
