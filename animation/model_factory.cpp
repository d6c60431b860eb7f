/*
 * Maps model type names and numeric codes to functions that construct the matching object. A name
 * is looked up in one table, while a code goes through a short switch that reuses the same makers.
 * The CAnimator methods at the end pass the animator itself to these functions. Ownership of the
 * new object goes to the caller through the returned pointer, and loading it is a separate step.
 */
#include "animation/model_factory.h"

#include <memory>

#include "ambient/cell_tree.h"
#include "ambient/dynamic_object.h"
#include "ambient/flash_light.h"
#include "ambient/fog.h"
#include "ambient/hog_sprite_model.h"
#include "ambient/insect.h"
#include "ambient/particle_system.h"
#include "ambient/sky_models.h"
#include "ambient/sprite_leaf.h"
#include "ambient/talk_bubble.h"
#include "animation/animator.h"
#include "animation/camera.h"
#include "animation/cell_sprite_models.h"
#include "animation/clip_anim_model.h"
#include "animation/common_handle_models.h"
#include "animation/sound_model.h"
#include "animation/sprite_fader.h"
#include "animation/sprite_models.h"
#include "animation/sprite_progress.h"
#include "foundation/make_unique_or_null.h"
#include "media/text_model.h"
#include "video/video_model.h"

namespace {

using TModelMaker = std::unique_ptr<CHandle> (*)(CAnimator* animator, const std::string& id);

// Serves the types whose constructor takes just the animator and the id. T must derive from
// CHandle, whose virtual destructor lets the object be deleted through the returned pointer.
template <typename T>
std::unique_ptr<CHandle> Make(CAnimator* animator, const std::string& id) {
    return MakeUniqueOrNull<T>(animator, id);
}

// The constructor takes two more flags, which Make cannot supply. The names "sprite" and
// "3dsprite" and the code 1 all come here, so they produce identical objects.
std::unique_ptr<CHandle> MakeSprite(CAnimator* animator, const std::string& id) {
    return MakeUniqueOrNull<CSpriteAnimModel>(animator, id, true, false);
}

std::unique_ptr<CHandle> MakeAloner(CAnimator* animator, const std::string& id) {
    return MakeUniqueOrNull<CSpriteAloner>(animator, id, true);
}

// The vertical form is chosen later by the model's own attributes.
std::unique_ptr<CHandle> MakeProgress(CAnimator* animator, const std::string& id) {
    return MakeUniqueOrNull<CSpriteProgress>(animator, id, false);
}

// CCamera is built from its id alone, so the animator is dropped here just to fit the maker
// signature.
std::unique_ptr<CHandle> MakeCamera(CAnimator*, const std::string& id) { return MakeUniqueOrNull<CCamera>(id); }

// One row of the table. The maker is a plain function pointer, so types with different
// constructors can share one signature.
struct SModelType {
    const char* name;
    TModelMaker make;  // null: the name is known and makes no object
};

// To add a type that is made by name, add a row. The search runs from the top and stops at the
// first match, so a second row with the same name would never be reached.
const SModelType kModelTypes[] = {
    {"fog", Make<CFog>},
    {"video", Make<Video>},
    {"insect_strekoza", Make<CInsect>},
    {"aloner", MakeAloner},
    {"part_system", Make<CParticleSystem>},
    {"sprite", MakeSprite},
    {"clip", Make<CClipAnimModel>},
    {"hog_sprite", Make<CHogSpriteModel>},
    {"sky_cloud", Make<CSkyCloudModel>},
    {"sky_layer", Make<CSkyLayerModel>},
    {"flash_light", Make<CFlashLightModel>},
    {"sprite_line", Make<CLineSprite>},
    {"3dsprite", MakeSprite},
    {"sprite_anim", nullptr},
    {"cell_tree", Make<CCellTree>},
    {"cell_sprite", Make<CCellSpriteModel>},
    {"flex_sprite", Make<CFlexSprite>},
    {"sprite_fader", Make<CSpriteFader>},
    {"back_sprite", Make<CBackSpriteAnimModel>},
    {"camera", MakeCamera},
    {"leaf", Make<CSpriteLeaf>},
    {"sound", Make<CSoundModel>},
    {"dynamic_object", Make<CDynamicObject>},
    {"talk_bubble", Make<CTalkBubble>},
    {"sprite_progress", MakeProgress},
    {"text", Make<CText>},
    {"input_text", nullptr},
    {"f_comm_handle", Make<CCommonFloatHandle>},
    {"v2_comm_handle", Make<CCommonVectorHandle>},
    {"v2_sh_comm_handle", Make<CCommonVectorShiftModel>},
    {"v2_sh_mul_comm_handle", Make<CCommonVectorShiftMultiplyModel>},
    {"v2_trans_comm_handle", Make<CCommonVectorTransformModel>},
    {"f_sh_comm_handle", Make<CCommonFloatShiftModel>},
    {"f_mul_comm_handle", Make<CCommonFloatMultipleModel>},
    {"v2_mul_comm_handle", Make<CCommonVectorMultipleModel>},
    {"vector", Make<CVectorAnimModel>},
    {"float", Make<CFloatAnimModel>},
};

}  // namespace

std::unique_ptr<CHandle> CreateAnimModel(CAnimator* animator, const std::string& type, const std::string& id) {
    for (const SModelType& entry : kModelTypes) {
        // The null test must come before the call, since a row may carry no maker. The caller gets
        // the same null for such a row as for an unknown name.
        if (type == entry.name) return entry.make != nullptr ? entry.make(animator, id) : nullptr;
    }
    return nullptr;
}

std::unique_ptr<CHandle> CreateAnimModelByCode(CAnimator* animator, int code, const std::string& id) {
    // Codes do not index the table, so reordering its rows does not affect them. Codes 2 and 3
    // make the same classes as "text" and "dynamic_object"; another value, such as 0 or 4, gives
    // null.
    switch (code) {
        case 1: return MakeSprite(animator, id);
        case 2: return Make<CText>(animator, id);
        case 3: return Make<CDynamicObject>(animator, id);
        default: return nullptr;
    }
}

// Defined here beside the table, so this CAnimator method needs no knowledge of the concrete model
// classes.
std::unique_ptr<CHandle> CAnimator::CreateModel(const std::string& type, const std::string& id) {
    return CreateAnimModel(this, type, id);
}

std::unique_ptr<CHandle> CAnimator::CreateModelByCode(int code, const std::string& id) {
    return CreateAnimModelByCode(this, code, id);
}
