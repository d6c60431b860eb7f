/*
 * Checks which object the animator's factory builds for a type name or a numeric code, and that
 * unknown names and codes give null. A table pairs the names with a check of the built class and
 * with whether the result is a CAnimModel. The last test then adds products that are not
 * CAnimModels to an animator and drives them by path through a running animation.
 */
#include "animation/model_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/camera.h"
#include "animation/cell_sprite_models.h"
#include "animation/clip_anim_model.h"
#include "animation/common_handle_models.h"
#include "animation/sound_model.h"
#include "animation/sprite_fader.h"
#include "animation/sprite_models.h"
#include "animation/sprite_progress.h"
#include "media/text_model.h"
#include "video/video_model.h"

namespace {

using TKindCheck = std::function<bool(CHandle*)>;

// Wraps a cast check as a table entry. The cast also succeeds for classes derived from T, so
// entries that must rule out a subclass use their own lambda instead.
template <typename T>
TKindCheck Is() {
    return [](CHandle* model) { return DynamicCast<T>(model) != nullptr; };
}

// The sprite model itself, none of its subclasses.
bool IsPlainSprite(CHandle* model) {
    // A cast to the base succeeds for derived objects as well, so each unwanted class is excluded
    // by name. A new subclass of CSpriteAnimModel passes as plain until it is added here.
    return DynamicCast<CSpriteAnimModel>(model) != nullptr &&
           DynamicCast<CSpriteAloner>(model) == nullptr &&
           DynamicCast<CLineSprite>(model) == nullptr &&
           DynamicCast<CBackSpriteAnimModel>(model) == nullptr &&
           DynamicCast<CCellSpriteModel>(model) == nullptr &&
           DynamicCast<CSpriteProgress>(model) == nullptr && DynamicCast<Video>(model) == nullptr &&
           DynamicCast<CInsect>(model) == nullptr && DynamicCast<CSpriteLeaf>(model) == nullptr &&
           DynamicCast<CHogSpriteModel>(model) == nullptr &&
           DynamicCast<CSkyCloudModel>(model) == nullptr &&
           DynamicCast<CSkyLayerModel>(model) == nullptr &&
           DynamicCast<CFlashLightModel>(model) == nullptr;
}

struct SFactoryCase {
    const char* type;
    TKindCheck kind;
    bool animModel;  // a CAnimModel that knows its animator
};

const std::vector<SFactoryCase>& FactoryCases() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<SFactoryCase> cases = {
        {"fog", Is<CFog>(), true},
        {"video", Is<Video>(), true},
        {"insect_strekoza", Is<CInsect>(), true},
        {"aloner", Is<CSpriteAloner>(), true},
        {"part_system", Is<CParticleSystem>(), true},
        {"sprite", IsPlainSprite, true},
        {"clip", Is<CClipAnimModel>(), true},
        {"hog_sprite", Is<CHogSpriteModel>(), true},
        {"sky_cloud", Is<CSkyCloudModel>(), true},
        {"sky_layer", Is<CSkyLayerModel>(), true},
        {"flash_light", Is<CFlashLightModel>(), true},
        {"sprite_line", Is<CLineSprite>(), true},
        {"3dsprite", IsPlainSprite, true},
        {"cell_tree", Is<CCellTree>(), true},
        {"cell_sprite",
         [](CHandle* m) {
             // Is<CCellSpriteModel> alone would not tell this entry apart from the flex sprite,
             // fader and cell tree, which have type names of their own.
             return DynamicCast<CCellSpriteModel>(m) && !DynamicCast<CFlexSprite>(m) &&
                    !DynamicCast<CSpriteFader>(m) && !DynamicCast<CCellTree>(m);
         },
         true},
        {"flex_sprite", Is<CFlexSprite>(), true},
        {"sprite_fader", Is<CSpriteFader>(), true},
        {"back_sprite", Is<CBackSpriteAnimModel>(), true},
        {"camera", Is<CCamera>(), false},
        {"leaf", Is<CSpriteLeaf>(), true},
        {"sound", Is<CSoundModel>(), true},
        {"dynamic_object", Is<CDynamicObject>(), true},
        {"talk_bubble", Is<CTalkBubble>(), true},
        {"sprite_progress",
         [](CHandle* m) {
             // The null test comes first because IsVertical is called through the cast result. A
             // progress sprite built by name alone, with nothing loaded, must not be vertical.
             auto* progress = DynamicCast<CSpriteProgress>(m);
             return progress != nullptr && !progress->IsVertical();
         },
         true},
        {"text", Is<CText>(), true},
        {"f_comm_handle", Is<CCommonFloatHandle>(), true},
        {"v2_comm_handle", Is<CCommonVectorHandle>(), true},
        {"v2_sh_comm_handle",
         [](CHandle* m) {
             // Accepts the shift model but not the shift-multiply one, so swapping the two names
             // in the factory would be noticed.
             return DynamicCast<CCommonVectorShiftModel>(m) &&
                    !DynamicCast<CCommonVectorShiftMultiplyModel>(m);
         },
         true},
        {"v2_sh_mul_comm_handle",
         [](CHandle* m) {
             // The same idea one step further: the transform model is ruled out, as it has its own
             // entry below.
             return DynamicCast<CCommonVectorShiftMultiplyModel>(m) &&
                    !DynamicCast<CCommonVectorTransformModel>(m);
         },
         true},
        {"v2_trans_comm_handle", Is<CCommonVectorTransformModel>(), true},
        {"f_sh_comm_handle", Is<CCommonFloatShiftModel>(), true},
        {"f_mul_comm_handle", Is<CCommonFloatMultipleModel>(), true},
        {"v2_mul_comm_handle", Is<CCommonVectorMultipleModel>(), true},
        {"vector", Is<CVectorAnimModel>(), false},
        {"float", Is<CFloatAnimModel>(), false},
    };
    return cases;
}

TEST(ModelFactory, EveryTypeNameBuildsItsObjectUnderTheId) {
    CAnimator animator;
    for (const SFactoryCase& entry : FactoryCases()) {
        SCOPED_TRACE(entry.type);
        // The caller owns what CreateModel returns. Since the factory does not add it to the
        // animator, the unique_ptr is its sole owner, and it frees the model at the end of each
        // pass, before the animator goes.
        std::unique_ptr<CHandle> model(animator.CreateModel(entry.type, "id_" + std::string(entry.type)));
        // Stops the whole test at the first name that builds nothing, because the checks below
        // dereference the model. The scoped trace tells which name it was.
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(entry.kind(model.get()));
        EXPECT_EQ(model->GetName(), "id_" + std::string(entry.type));
        CAnimModel* animModel = DynamicCast<CAnimModel>(model.get());
        // Compares in both directions: camera, vector and float must fail this cast, and the other
        // entries must pass it. Only those that pass have an animator to compare.
        EXPECT_EQ(animModel != nullptr, entry.animModel);
        if (animModel != nullptr) {
            EXPECT_EQ(animModel->GetAnimator(), &animator);
        }
    }
    EXPECT_TRUE(animator.GetModels().empty());  // the factory adds nothing
}

TEST(ModelFactory, NamesThatMakeNothing) {
    CAnimator animator;
    // Names must match exactly: a change of case, a space at either end, a shortened name or a
    // plural gives null rather than the nearest type.
    for (const char* type : {"sprite_anim", "input_text", "Sprite", "SPRITE", "Camera", "sprite ",
                             " sprite", "", "unknown", "spr", "sprites", "F_COMM_HANDLE"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(animator.CreateModel(type, "x"), nullptr);
    }
}

TEST(ModelFactory, BinaryCodes) {
    CAnimator animator;
    std::unique_ptr<CHandle> sprite(animator.CreateModelByCode(1, "s"));
    std::unique_ptr<CHandle> text(animator.CreateModelByCode(2, "t"));
    std::unique_ptr<CHandle> mesh(animator.CreateModelByCode(3, "m"));
    // Code 1 must give the same plain kind as the name "sprite", not one of its subclasses.
    EXPECT_TRUE(IsPlainSprite(sprite.get()));
    EXPECT_NE(DynamicCast<CText>(text.get()), nullptr);
    EXPECT_NE(DynamicCast<CDynamicObject>(mesh.get()), nullptr);
    EXPECT_EQ(mesh->GetName(), "m");
    EXPECT_EQ(DynamicCast<CAnimModel>(mesh.get())->GetAnimator(), &animator);
    // Takes in both neighbours of the valid range 1 to 3 as well as a negative code. Null is
    // expected, so there is nothing to free.
    for (int code : {0, 4, 20, 255, -1}) EXPECT_EQ(animator.CreateModelByCode(code, "x"), nullptr);
}

TEST(ModelFactory, PlainHandleProductsTakeNoPartInUpdateOrRenderButAnswerPaths) {
    CAnimator animator;
    animator.AddModel(animator.CreateModel("camera", "camera"));
    animator.AddModel(animator.CreateModel("float", "level"));
    animator.AddModel(animator.CreateModel("vector", "spot"));
    CAnimator::CAnim* animation = animator.AddAnimation("a");
    // Covers three depths of target: a component of the camera, a float handle itself, and one
    // component of a vector.
    for (const char* path : {"camera.scale", "level", "spot.y"}) {
        CAnimFunction* function = animation->AddFunction("1d", path);
        function->SetHandlePath(path);
        // The cast relies on the "1d" type passed to AddFunction. The two keys run from 0 at time
        // 0 to 8 at time 1.
        static_cast<CAnimFunction1D*>(function)->GetPoints().AddKey(0.0f, 0.0f, 0.5f);
        static_cast<CAnimFunction1D*>(function)->GetPoints().AddKey(1.0f, 8.0f, 0.5f);
    }
    animator.SetAnimation("a");
    // Time 2 lies past the last key at 1, so the three targets are expected to hold that key's
    // value, 8.
    animator.Update(2.0f);
    // None of the added objects is a CAnimModel, so this checks that rendering copes with having
    // none to draw.
    animator.Render();
    EXPECT_FLOAT_EQ(animator.GetFloat("camera.scale"), 8.0f);
    EXPECT_FLOAT_EQ(animator.GetFloat("level"), 8.0f);
    EXPECT_FLOAT_EQ(animator.GetVector("spot").y, 8.0f);
    // GetModel gives null for these objects although they were added; GetHandle still reaches
    // them, down to a nested component such as camera.pos.x.
    EXPECT_EQ(animator.GetModel("camera"), nullptr);  // not a CAnimModel
    EXPECT_EQ(animator.GetModel("level"), nullptr);
    EXPECT_NE(animator.GetHandle("camera.pos.x"), nullptr);
}

}  // namespace
