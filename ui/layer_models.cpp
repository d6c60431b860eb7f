#include "ui/layer_models.h"

#include <algorithm>

#include "animation/animator.h"
#include "animation/common_handle_models.h"
#include "animation/sprite_models.h"
#include "media/atlas.h"
#include "media/text_model.h"

TRect ComputeLayerBounds(const std::vector<TAtlasLayer>& layers, std::vector<TVec2>* offsets) {
    if (layers.empty()) return TRect();
    TRect bounds = layers.front().rect;
    for (const TAtlasLayer& layer : layers) {
        if (!layer.name.empty() && (layer.name[0] == '#' || layer.name[0] == '_')) continue;
        bounds.left = std::min(bounds.left, layer.rect.left);
        bounds.top = std::min(bounds.top, layer.rect.top);
        bounds.right = std::max(bounds.right, layer.rect.right);
        bounds.bottom = std::max(bounds.bottom, layer.rect.bottom);
    }
    if (offsets != nullptr) {
        for (const TAtlasLayer& layer : layers) {
            if (!layer.name.empty() && layer.name[0] == '#') continue;
            offsets->push_back(TVec2(
                static_cast<float>(layer.rect.left + layer.rect.Width() / 2 - (bounds.left + bounds.Width() / 2)),
                static_cast<float>(layer.rect.top + layer.rect.Height() / 2 - (bounds.top + bounds.Height() / 2))));
        }
    }
    return bounds;
}

TRect BuildLayerModels(CAnimator* animator, const std::vector<TAtlasLayer>& layers, std::string) {
    if (animator->GetHandle("pos") == nullptr) animator->AddModel(new CCommonVectorHandle(animator, "pos"));
    std::vector<TVec2> offsets;
    const TRect bounds = ComputeLayerBounds(layers, &offsets);
    if (bounds.Width() == 0 || bounds.Height() == 0) return bounds;
    auto* root = DynamicCast<CCommonVectorHandle>(animator->GetHandle("pos"));
    std::size_t next = 0;
    for (const TAtlasLayer& layer : layers) {
        const std::string& name = layer.name;
        if (!name.empty() && name[0] == '#') continue;
        const TVec2 offset = offsets[next++];
        CAnimModel* model = animator->GetModel(name);
        const bool text = name.size() > 1 && name[1] == '$';
        if (model == nullptr) {
            model = text ? static_cast<CAnimModel*>(new CText(animator, name))
                         : new CSpriteAnimModel(animator, name, true, true);
            animator->AddModel(model);
        }
        auto* sprite = DynamicCast<CSpriteTransformModel>(model);
        if (!text) {
            if (auto* picture = DynamicCast<CSpriteAnimModel>(model)) ApplyAtlasItem(layer, *picture);
        }
        if (sprite != nullptr) sprite->SetLayer(layer.index);
        auto* position = new CCommonVectorTransformModel(animator, name + "_pos");
        animator->AddModelFront(position);
        position->AddTarget(name + ".pos");
        position->GetShift().SetValue(offset);
        position->GetMult().Set(1.0f);
        if (root != nullptr) root->AddTarget(name + "_pos.h");
    }
    animator->MoveModelToFront("pos");
    if (root != nullptr)
        root->GetH().SetValue(TVec2(static_cast<float>(bounds.left + bounds.Width() / 2),
                                    static_cast<float>(bounds.top + bounds.Height() / 2)));
    animator->SortSpriteModels();
    animator->Update(0.0f);
    return bounds;
}
