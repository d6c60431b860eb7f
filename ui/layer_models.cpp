/*
 * Turns the layers of an atlas into animator models that can be moved, scaled, turned and faded
 * together. The bounds of the layers give a common centre, and each layer model is placed by its
 * offset from it. Four root models, "pos", "scale", "angle" and "trans", drive small helper models
 * per layer, which in turn drive the layer's own handles. The first character or two of a layer's
 * name decide whether it is skipped, left out of the bounds, or made a text, a progress sprite or
 * a plain sprite.
 */
#include "ui/layer_models.h"

#include <memory>

#include "animation/animator.h"
#include "animation/animator_values.h"
#include "animation/common_handle_models.h"
#include "animation/sprite_models.h"
#include "animation/sprite_progress.h"
#include "foundation/make_unique_or_null.h"
#include "media/atlas.h"
#include "media/text_model.h"

namespace {

bool StartsWith(const std::string& name, char c) { return !name.empty() && name[0] == c; }

// The model a layer gets by its name.
std::unique_ptr<CHandle> MakeLayerModel(CAnimator* animator, const std::string& name) {
    // The "$" test looks at the second character and comes first, so "a$title" and even "!$title"
    // become text. After that "!bar" is a progress sprite, "!!bar" a vertical one, and other names
    // are plain sprites.
    if (name.size() > 1 && name[1] == '$') return MakeUniqueOrNull<CText>(animator, name);
    if (StartsWith(name, '!')) {
        const bool vertical = name.size() > 1 && name[1] == '!';
        return MakeUniqueOrNull<CSpriteProgress>(animator, name, vertical);
    }
    return MakeUniqueOrNull<CSpriteAnimModel>(animator, name, true, true);
}

// For handles inside a model, addressed as model, dot, handle, such as "pos.h".
template <typename H>
H* FindHandle(CAnimator* animator, const std::string& path) {
    return DynamicCast<H>(animator->GetHandle(path));
}

// A root model of the right kind, or null when the name is missing or is another kind of model.
template <typename M>
M* FindRoot(CAnimator* animator, const std::string& name) {
    return DynamicCast<M>(animator->GetHandle(name));
}

}  // namespace

// The two prefixes differ: "#" layers neither widen the bounds nor get an offset, while "_" layers
// do not widen them but still get one. Offsets are appended in layer order, and BuildLayerModels
// relies on that to pair them up again. An empty list gives an empty rectangle and no offsets.
TRect ComputeLayerBounds(const std::vector<TAtlasLayer>& layers, std::vector<TVec2>* offsets) {
    if (layers.empty()) return TRect(0, 0, 0, 0);
    TRect bounds = layers.front().rect;
    for (const TAtlasLayer& layer : layers) {
        if (StartsWith(layer.name, '#') || StartsWith(layer.name, '_')) continue;
        if (layer.rect.left < bounds.left) bounds.left = layer.rect.left;
        if (layer.rect.top < bounds.top) bounds.top = layer.rect.top;
        if (layer.rect.right > bounds.right) bounds.right = layer.rect.right;
        if (layer.rect.bottom > bounds.bottom) bounds.bottom = layer.rect.bottom;
    }
    if (offsets != nullptr) {
        // Integer halves throughout. With bounds (0, 0) to (400, 300) the centre is (200, 150),
        // and a layer from (20, 10) to (120, 50) has its centre at (70, 30), so its offset is
        // (-130, -120).
        const int centreX = bounds.left + bounds.Width() / 2;
        const int centreY = bounds.top + bounds.Height() / 2;
        for (const TAtlasLayer& layer : layers) {
            if (StartsWith(layer.name, '#')) continue;
            const int x = layer.rect.left + layer.rect.Width() / 2 - centreX;
            const int y = layer.rect.top + layer.rect.Height() / 2 - centreY;
            offsets->push_back(TVec2(static_cast<float>(x), static_cast<float>(y)));
        }
    }
    return bounds;
}

// Models already in the animator are reused, so an animator file loaded beforehand can supply its
// own. The unnamed string argument is not used, and a null animator yields just the bounds.
TRect BuildLayerModels(CAnimator* animator, const std::vector<TAtlasLayer>& layers, std::string) {
    if (animator == nullptr) return ComputeLayerBounds(layers, nullptr);

    if (animator->GetHandle("pos") == nullptr)
        animator->AddModel(MakeUniqueOrNull<CCommonVectorHandle>(animator, "pos"));
    for (const char* name : {"scale", "angle", "trans"}) {
        if (animator->GetHandle(name) == nullptr)
            animator->AddModel(MakeUniqueOrNull<CCommonFloatHandle>(animator, name));
    }

    std::vector<TVec2> offsets;
    const TRect bounds = ComputeLayerBounds(layers, &offsets);
    // Also the exit for an empty layer list. The root models exist by now, but no layer models are
    // made.
    if (bounds.Width() == 0 || bounds.Height() == 0) return bounds;
    const int halfX = bounds.Width() / 2;
    const int halfY = bounds.Height() / 2;

    CCommonFloatHandle* scale = FindRoot<CCommonFloatHandle>(animator, "scale");
    CCommonFloatHandle* angle = FindRoot<CCommonFloatHandle>(animator, "angle");
    CCommonFloatHandle* trans = FindRoot<CCommonFloatHandle>(animator, "trans");
    CCommonVectorHandle* pos = FindRoot<CCommonVectorHandle>(animator, "pos");

    std::size_t next = 0;
    for (const TAtlasLayer& layer : layers) {
        const std::string& name = layer.name;
        if (StartsWith(name, '#')) continue;
        const TVec2 offset = next < offsets.size() ? offsets[next] : TVec2();
        // Counts the layers that have an offset, so the skip above must match the one in
        // ComputeLayerBounds. Advancing before the continue below keeps later layers paired with
        // their own offsets when a model cannot be added.
        ++next;

        CAnimModel* model = animator->GetModel(name);
        if (model == nullptr) {
            if (animator->AddModel(MakeLayerModel(animator, name)) == nullptr) continue;
            model = animator->GetModel(name);
        }
        const bool text = name.size() > 1 && name[1] == '$';
        // Decided by name, not by model type: a text layer takes no picture from the atlas.
        if (!text) {
            if (CSpriteAnimModel* sprite = DynamicCast<CSpriteAnimModel>(model)) ApplyAtlasItem(layer, *sprite);
            if (CSpriteProgress* progress = DynamicCast<CSpriteProgress>(model)) {
                progress->GetDegree().Set(1.0f);
                progress->ResetRect();
            }
        }
        if (CSpriteTransformModel* transform = DynamicCast<CSpriteTransformModel>(model)) {
            transform->SetLayer(layer.index);
        }

        // Helpers are put in front of the list, ahead of the layer model they feed. A null result
        // means there is no new helper to set up, and the rest of the layer's wiring goes on.
        auto* layerTrans = animator->AddModelFront(MakeUniqueOrNull<CCommonFloatMultipleModel>(animator, name + "_trans"));
        if (layerTrans != nullptr) {
            layerTrans->AddTarget(name + ".trans");
            layerTrans->GetMult().Set(1.0f);
            layerTrans->GetH().Set(1.0f);
        }
        auto* layerScale = animator->AddModelFront(MakeUniqueOrNull<CCommonFloatMultipleModel>(animator, name + "_scale"));
        if (layerScale != nullptr) {
            layerScale->AddTarget(name + ".scale");
            layerScale->GetMult().Set(1.0f);
        }
        auto* layerPos = animator->AddModelFront(MakeUniqueOrNull<CCommonVectorTransformModel>(animator, name + "_pos"));
        if (layerPos != nullptr) {
            layerPos->AddTarget(name + ".pos");
            // The fixed distance from the common centre; the position itself arrives through "h"
            // from the root.
            if (CVectorHandle* shift = FindHandle<CVectorHandle>(animator, name + "_pos.shift")) shift->SetValue(offset);
        }

        if (pos != nullptr) pos->AddTarget(name + "_pos.h");
        if (scale != nullptr) {
            // Scale and angle each feed two places, the layer's placement around the centre and
            // the sprite itself. With only the second, layers would resize or turn on the spot and
            // the layout would come apart.
            scale->AddTarget(name + "_pos.mult");
            scale->AddTarget(name + "_scale.h");
        }
        if (angle != nullptr) {
            angle->AddTarget(name + "_pos.angle");
            angle->AddTarget(name + ".angle");
        }
        if (trans != nullptr) trans->AddTarget(name + "_trans.h");
    }

    // The roots go ahead of the helpers they drive. After the loop below the list begins with
    // "trans", "angle", "scale", "pos".
    animator->MoveModelToFront("pos");
    if (CVectorHandle* h = FindHandle<CVectorHandle>(animator, "pos.h")) {
        // The root starts at the layout's centre, so offsets lead back to the original places:
        // (200, 150) plus (-130, -120) is (70, 30).
        h->SetValue(TVec2(static_cast<float>(bounds.left + halfX), static_cast<float>(bounds.top + halfY)));
    }
    const std::pair<const char*, float> roots[] = {{"scale", 1.0f}, {"angle", 0.0f}, {"trans", 1.0f}};
    for (const auto& [name, value] : roots) {
        if (animator->GetHandle(name) == nullptr) continue;
        animator->MoveModelToFront(name);
        // Written even when the root was already in the animator, so a starting value from its
        // file is replaced by 1, 0 or 1.
        SetFloat(*animator, std::string(name) + ".h", value);
    }

    animator->SortSpriteModels();
    // A zero-length step carries the root values through the helpers to the layers, so they are in
    // place before the first real frame.
    animator->Update(0.0f);
    return bounds;
}
