/*
 * Runs models that copy or combine their own inputs and write the result into handles named by
 * path. A test loads such models from the fixture or builds them in code, calls Update on the
 * animator and reads the targets back through the animator or the target model. The targets must
 * be in the animator before the model that names them is loaded. Update is the step that carries a
 * changed input to its targets, and a step of 0 is enough for it. The last tests cover the order
 * of the animator's model list and models that only hold a value.
 */
#include "animation/common_handle_models.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "tests/animation/anim_test_model.h"

using anim_test::TestModel;

namespace {

// The names keep the order of the animator's list, so a comparison checks the position of each
// model as well as its presence.
std::vector<std::string> ModelNames(const CAnimator& animator) {
    std::vector<std::string> names;
    for (const auto& model : animator.GetModels()) names.push_back(model->GetName());
    return names;
}

// Loads common.xml after the models that the test put in the animator.
void LoadCommon(CAnimator& animator) {
    // Each child of the document goes through the animator's own Load, so the order of the
    // elements in the fixture decides which paths can be found.
    TXmlNode document;
    anim_test::LoadFixture("common.xml", document);
    TXmlNode* element = nullptr;
    while (document.NextChild(element)) animator.Load(*element, true);
}

// A MODEL element built in code.
void LoadModel(CAnimator& animator, const std::string& type, const std::string& id,
               const std::vector<std::pair<std::string, std::string>>& attributes,
               const std::vector<std::string>& targets) {
    // Every attribute and HNDLE child is added before Finalize, and the model is already in the
    // animator when it reads the element. Callers add the target models first.
    TXmlNode element("MODEL");
    element.SetAttribute("type", type);
    element.SetAttribute("id", id);
    for (const auto& [name, value] : attributes) element.SetAttribute(name, value);
    for (const std::string& target : targets) element.AddChild("HNDLE")->SetAttribute("name", target);
    element.Finalize();
    CHandle* model = animator.AddModel(animator.CreateModel(type, id));
    // A fatal assertion leaves only this helper; the test that called it goes on.
    ASSERT_NE(model, nullptr);
    model->LoadXml(element);
}

TEST(CommonHandleModels, EachKindCombinesItsInputsIntoEveryTarget) {
    CAnimator animator;
    LoadCommon(animator);
    animator.Update(0.0f);
    struct SCase {
        const char* path;
        TVec2 expected;
    };
    const SCase vectors[] = {
        {"s1.pos", {16, 10}},     // h + shift × mult 3
        {"s2.pos", {12, 10}},     // no "mult": × 1 (the float kind "fval" names it too: skipped)
        {"s1.center", {0, 1}},    // (1, 0) turned by π/2
        {"s2.center", {6, -4}},   // h × mult
        {"later.pos", {0, 0}},    // named before it was loaded: never written
    };
    for (const SCase& entry : vectors) {
        SCOPED_TRACE(entry.path);
        const TVec2 value = animator.GetVector(entry.path);
        // A tolerance is needed because the cosine of a float π/2 is not exactly 0, so the turned
        // (1, 0) misses (0, 1) by a tiny amount.
        EXPECT_NEAR(value.x, entry.expected.x, 1e-6f);
        EXPECT_NEAR(value.y, entry.expected.y, 1e-6f);
    }
    EXPECT_FLOAT_EQ(animator.GetFloat("f1"), 0.5f);        // h starts at 1, × 0.5
    EXPECT_FLOAT_EQ(animator.GetFloat("s1.trans"), 7.0f);  // "def_val" before "val"
    EXPECT_FLOAT_EQ(animator.GetFloat("s2.trans"), 5.0f);
    EXPECT_FLOAT_EQ(animator.GetFloat("f2"), 1.5f);  // "val" is not read by the shift kind

    // The inputs are handles like any other: animating h moves every target.
    auto* fval = static_cast<CCommonFloatHandle*>(animator.GetHandle("fval"));
    EXPECT_EQ(fval->GetTargets().size(), 3u);  // entries stay for paths that found nothing
    EXPECT_EQ(fval->GetTargets()[1].handle, nullptr);
    EXPECT_EQ(fval->GetTargets()[2].path, "nothing.here");
    // These calls change inputs only; the targets follow at the next Update. With a multiplier of
    // 0 the shift drops out and s1.pos.x falls from 16 to its h of 10, so the shift was (16 - 10)
    // / 3 = 2. With h at (1, 1) the product shows the multiplier itself, 2 in y.
    static_cast<CFloatHandle*>(animator.GetHandle("fval.h"))->Set(-2.0f);
    static_cast<CFloatHandle*>(animator.GetHandle("turn.angle"))->Set(3.14159265f);
    static_cast<CFloatHandle*>(animator.GetHandle("shmul.mult"))->Set(0.0f);  // 0 from code stays 0
    static_cast<CVectorHandle*>(animator.GetHandle("vmul.h"))->SetValue(TVec2(1, 1));
    animator.Update(0.0f);
    EXPECT_FLOAT_EQ(animator.GetFloat("s2.trans"), -2.0f);
    EXPECT_NEAR(animator.GetVector("s1.center").x, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(animator.GetVector("s1.pos").x, 10.0f);
    EXPECT_FLOAT_EQ(animator.GetVector("s2.center").y, 2.0f);
}

TEST(CommonHandleModels, DefaultsThatDifferBetweenKinds) {
    CAnimator animator;
    animator.AddModel(std::make_unique<TestModel>(&animator, "m"));
    LoadModel(animator, "v2_mul_comm_handle", "vm", {{"x", "3"}, {"y", "4"}}, {"m.pos"});
    LoadModel(animator, "f_mul_comm_handle", "fm", {}, {"m.alpha"});
    LoadModel(animator, "f_sh_comm_handle", "fs", {}, {"m.beta"});
    auto* model = static_cast<TestModel*>(animator.GetHandle("m"));
    // The targets start at 9 so that a written 0 can be told from a target that was never written.
    model->pos.SetValue(TVec2(9, 9));
    model->alpha.Set(9.0f);
    model->beta.Set(9.0f);
    animator.Update(0.0f);
    // A missing multiplier counts as 0 in these kinds, while the shift kind with a multiplier
    // takes 1. An element without "mult" therefore clears its target: (3, 4) × 0 is (0, 0).
    EXPECT_FLOAT_EQ(model->pos.GetValue().x, 0.0f);  // no "mult": × 0
    EXPECT_FLOAT_EQ(model->alpha.Get(), 0.0f);       // 1 × 0
    EXPECT_FLOAT_EQ(model->beta.Get(), 0.0f);        // 0 + 0
}

TEST(CommonHandleModels, TwoEntriesOfOnePathWriteTwicePerFrame) {
    CAnimator animator;
    auto* model = animator.AddModel(std::make_unique<TestModel>(&animator, "m"));
    LoadModel(animator, "f_comm_handle", "c", {{"val", "4"}}, {"m.count", "m.count"});
    animator.Update(0.1f);
    // Equal paths are not merged. Each entry sets the value rather than adding to it, so after two
    // writes the count is 4, not 8.
    EXPECT_EQ(model->count.writes, 2);
    EXPECT_FLOAT_EQ(model->count.Get(), 4.0f);
}

TEST(CommonHandleModels, TargetsSurviveAReleaseButNotTheirDestruction) {
    CAnimator animator;
    auto* model = animator.AddModel(std::make_unique<TestModel>(&animator, "m"));
    // The second path names one component of a vector, which is a handle of its own with its own
    // weak pointers.
    LoadModel(animator, "f_comm_handle", "c", {{"val", "4"}}, {"m.alpha", "m.pos.x"});

    // A function taking the handle over releases its weak pointers; the model goes on writing.
    model->alpha.ReleaseSafePointers();
    model->pos.GetChild("x")->ReleaseSafePointers();
    model->pos.GetChild("x")->ReleaseSafePointers();  // registered again after each release
    animator.Update(0.0f);
    EXPECT_FLOAT_EQ(model->alpha.Get(), 4.0f);
    EXPECT_FLOAT_EQ(model->pos.GetValue().x, 4.0f);

    // The target's model deleted: its entries write nothing from then on (a write would touch
    // freed memory, which the sanitizer build reports).
    animator.RemoveModel("m");
    animator.Update(0.0f);
    auto* common = static_cast<CCommonFloatHandle*>(animator.GetHandle("c"));
    // Deleting the target does not shorten the list. Both entries stay and only CanWrite tells
    // that they are dead.
    ASSERT_EQ(common->GetTargets().size(), 2u);
    EXPECT_FALSE(common->GetTargets()[0].CanWrite());
    EXPECT_FALSE(common->GetTargets()[1].CanWrite());
}

TEST(CommonHandleModels, AddTargetTakesOnlyVectorHandles) {
    CAnimator animator;
    auto* model = animator.AddModel(std::make_unique<TestModel>(&animator, "m"));
    LoadModel(animator, "v2_comm_handle", "v", {{"x", "5"}, {"y", "6"}}, {});
    auto* common = static_cast<CCommonVectorHandle*>(animator.GetHandle("v"));
    common->AddTarget("m.alpha");
    common->AddTarget("none.pos");
    common->AddTarget("m.pos");
    // The float handle and the path that finds nothing leave no entry here, unlike a path read at
    // loading, which keeps its entry with a null handle.
    ASSERT_EQ(common->GetTargets().size(), 1u);
    EXPECT_EQ(common->GetTargets()[0].path, "m.pos");
    animator.Update(0.0f);
    EXPECT_FLOAT_EQ(model->pos.GetValue().y, 6.0f);
}

TEST(CommonHandleModels, FunctionsUpdateAfterTheModelsAndOverrideThem) {
    CAnimator animator;
    auto* model = animator.AddModel(std::make_unique<TestModel>(&animator, "m"));
    LoadModel(animator, "f_comm_handle", "c", {{"val", "4"}}, {"m.alpha"});
    CAnimator::CAnim* animation = animator.AddAnimation("a");
    // One function drives the model's target and the other the model's input, so the two orders of
    // writing can be told apart.
    const std::pair<const char*, float> ends[] = {{"m.alpha", 10.0f}, {"c.h", 20.0f}};
    for (const auto& [path, end] : ends) {
        auto* function = static_cast<CAnimFunction1D*>(animation->AddFunction("1d", path));
        function->SetHandlePath(path);
        function->GetPoints().AddKey(0.0f, 0.0f, 0.5f);
        function->GetPoints().AddKey(1.0f, end, 0.5f);
    }
    animator.SetAnimation("a");  // the function on m.alpha releases its weak pointers
    // The step of 2 passes the last key at 1, so both functions write their end values. The model
    // ran before them with h still 4; its write to m.alpha was replaced by 10, and the new h of 20
    // reaches the target only at the next Update.
    animator.Update(2.0f);
    EXPECT_FLOAT_EQ(model->alpha.Get(), 10.0f);  // the function wrote after the model
    EXPECT_FLOAT_EQ(animator.GetFloat("c.h"), 20.0f);
    animator.Update(0.0f);  // the functions have ended; the model still writes its h
    EXPECT_FLOAT_EQ(model->alpha.Get(), 20.0f);
}

TEST(CommonHandleModels, LoadingMovesTheWritingKindsFirstInReverseOrder) {
    CAnimator animator;
    LoadCommon(animator);
    EXPECT_EQ(ModelNames(animator),
              (std::vector<std::string>{"vplain", "fval", "fdef", "turn", "shmul_default", "shmul",
                                        "s1", "s2", "f1", "f2", "half", "vmul", "vmul_default",
                                        "fshift", "later"}));

    // Models added from code keep the order of adding until MoveCommonModelsFirst is called. The
    // result is as if each writing model were moved to the front in turn: common1, then common2
    // before it. The multiplying kind is not moved, so "kept" stays last.
    CAnimator listed;
    listed.AddModel(std::make_unique<TestModel>(&listed, "sprite"));
    listed.AddModel(std::make_unique<CCommonVectorHandle>(&listed, "common1"));
    listed.AddModel(std::make_unique<TestModel>(&listed, "sprite2"));
    listed.AddModel(std::make_unique<CCommonFloatHandle>(&listed, "common2"));
    listed.AddModel(std::make_unique<CCommonFloatMultipleModel>(&listed, "kept"));
    listed.MoveCommonModelsFirst();
    EXPECT_EQ(ModelNames(listed), (std::vector<std::string>{"common2", "common1", "sprite",
                                                            "sprite2", "kept"}));
}

TEST(CommonHandleModels, SortSpriteModelsByLayerAfterTheOthers) {
    CAnimator animator;
    // Sprites are sorted by rising layer, and equal layers keep the order of adding: s3 (0), s1
    // (1), then s0 and s2 (both 3).
    const int layers[] = {3, 1, 3, 0};
    for (int i = 0; i < 4; ++i) {
        auto* sprite = animator.AddModel(std::make_unique<CSpriteAnimModel>(&animator, "s" + std::to_string(i), true, false));
        sprite->SetLayer(layers[i]);
        // One plain model sits between the sprites and another comes after them, so the sort has
        // to bring both forward without swapping them.
        if (i == 1) animator.AddModel(std::make_unique<TestModel>(&animator, "other"));
    }
    animator.AddModel(std::make_unique<CFloatAnimModel>(&animator, "value"));
    animator.SortSpriteModels();
    EXPECT_EQ(ModelNames(animator),
              (std::vector<std::string>{"other", "value", "s3", "s1", "s0", "s2"}));
}

TEST(CommonHandleModels, PlainValueModels) {
    CAnimator animator;
    LoadModel(animator, "float", "level", {{"value", "2.5"}}, {});
    LoadModel(animator, "vector", "spot", {{"x", "1"}, {"y", "-3"}}, {});
    // No Update has run: these values can be read as soon as the element is loaded, a vector
    // either whole or by component.
    EXPECT_FLOAT_EQ(animator.GetFloat("level"), 2.5f);
    EXPECT_FLOAT_EQ(animator.GetFloat("spot.y"), -3.0f);
    EXPECT_FLOAT_EQ(animator.GetVector("spot").x, 1.0f);
}

}  // namespace
