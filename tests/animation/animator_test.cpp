/*
 * Drives an animator through the path from model list to animation functions to entities, and
 * checks what each step leaves behind. A fixture supplies one model, "m", whose handles the
 * functions write. Models and entities append to a shared log, so the order of updates and draws
 * is compared as a list of strings, while a shared counter shows how many models have been
 * destroyed. Most animations are two-key ramps built at run time, and their expected values come
 * from a closed formula that repeats the curve.
 */
#include "animation/animator.h"

#include <memory>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ambient/particle_system.h"
#include "animation/anim_event.h"
#include "animation/anim_function.h"
#include "scene/base_entity.h"
#include "tests/animation/anim_test_model.h"

using anim_test::TestModel;

namespace {

// Logs its updates with the value that "m.alpha" has at that moment, and its drawing.
class TestEntity : public CBaseEntity {
public:
    // Both references are kept, so the animator and the log must outlive the entity.
    TestEntity(CAnimator& animator, std::vector<std::string>& log) : animator_(animator), log_(log) {}
    void Draw() override { log_.push_back("draw entity"); }
    void Update(float) override {
        // Reading the handle here shows whether the functions had already written it when the
        // entity's turn came. The cast drops the fraction, so 5.0 is logged as "5".
        log_.push_back("update entity " + std::to_string(static_cast<int>(animator_.GetFloat("m.alpha"))));
    }

private:
    CAnimator& animator_;
    std::vector<std::string>& log_;
};

// The empty overrides make the class concrete and keep the live list exactly as a test sets it.
class TestParticles : public CParticleSystem {
public:
    using CParticleSystem::CParticleSystem;
    void LoadXml(TXmlNode&) override {}
    void Render() override {}
    void Update(float) override {}
    void SetLive(std::size_t count) {
        // Clearing first makes count the new total, not an addition.
        GetLive().clear();
        for (std::size_t i = 0; i < count; ++i) GetLive().push_back(std::make_unique<CParticleSimple>());
    }
};

// The smooth reading of a ramp from 0 at time 0 to value at time end (zero end tangents).
float Ramp(float time, float end, float value) {
    // Holds only for times from 0 to end, as h is not clamped. Ramp(2, 10, 100) has h = 0.2 and
    // gives 100 * 0.04 * 2.6 = 10.4.
    const float h = time / end;
    return value * h * h * (3.0f - 2.0f * h);
}

// A "1d" function on path from 0 at time 0 to endValue at time end, built at run time.
CAnimFunction* AddRamp(CAnimator::CAnim& animation, const std::string& name,
                       const std::string& path, float end, float endValue) {
    // The returned pointer is for looking only: the function stays with its animation, and no test
    // deletes it.
    CAnimFunction* function = animation.AddFunction("1d", name);
    function->SetHandlePath(path);
    // The cast is unchecked and relies on the "1d" type requested above.
    auto& points = static_cast<CAnimFunction1D*>(function)->GetPoints();
    points.AddKey(0.0f, 0.0f, 0.0f);
    points.AddKey(end, endValue, 0.0f);
    return function;
}

// The member order matters. Members are destroyed in reverse, so the log and the counter must come
// before the animator, whose destructor still deletes models that use them. The model pointer
// comes last because its initializer calls the animator.
class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() = default;

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& model : animator_.GetModels()) names.push_back(model->GetName());
        return names;
    }

    std::vector<std::string> log_;
    int deleted_ = 0;
    CAnimator animator_;
    // Owned by the animator, so the pointer dangles once a test clears the animator or removes
    // "m".
    TestModel* m_ = animator_.AddModel(std::make_unique<TestModel>(&animator_, "m", &log_, &deleted_));
};

TEST_F(AnimatorTest, ModelsThenFunctionsThenEntitiesInListOrder) {
    animator_.AddModel(std::make_unique<CFloatHandle>("plain"));  // kept for paths, never updated or drawn
    animator_.AddModel(std::make_unique<TestModel>(&animator_, "top", &log_, &deleted_));
    animator_.AddModelFront(std::make_unique<TestModel>(&animator_, "bottom", &log_, &deleted_));
    TestEntity entity(animator_, log_);
    // The list holds a plain pointer to a local, which is why the test empties it before the
    // entity goes out of scope.
    animator_.GetEntities().push_back(&entity);
    CAnimator::CAnim* animation = animator_.AddAnimation("a");
    AddRamp(*animation, "f", "m.alpha", 1.0f, 10.0f);
    animator_.SetAnimation("a");

    // Half way along the ramp, 10 * 0.25 * 2 = 5. The entity logs 5 and not 0, which proves that
    // the functions ran before it.
    animator_.Update(0.5f);
    animator_.Render();
    animator_.RenderModel("top");
    // Adds no log line, since a bare handle has nothing to draw.
    animator_.RenderModel("plain");
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "update bottom", "update m", "update top", "update entity 5",
                        "render bottom", "render m", "render top", "draw entity", "render top"}));
    EXPECT_FLOAT_EQ(m_->lastDt, 0.5f);
    // The two lookups differ: a bare handle in the model list is found as a handle but not as a
    // model.
    EXPECT_EQ(animator_.GetModel("plain"), nullptr);
    EXPECT_NE(animator_.GetHandle("plain"), nullptr);
    EXPECT_EQ(animator_.GetModel("top")->GetName(), "top");
    animator_.GetEntities().clear();
}

TEST_F(AnimatorTest, ModelListOperations) {
    animator_.AddModel(std::make_unique<TestModel>(&animator_, "a", nullptr, &deleted_));
    animator_.AddModel(std::make_unique<TestModel>(&animator_, "b", nullptr, &deleted_));
    animator_.AddModel(std::make_unique<TestModel>(&animator_, "a", nullptr, &deleted_));
    // The list goes from m, a, b, a to b, m, a, a, and then to b, a, a, m. An unknown name changes
    // nothing.
    animator_.MoveModelToFront("b");
    animator_.MoveModelToBack("m");
    animator_.MoveModelToBack("none");
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a", "a", "m"}));
    CAnimModel* first = animator_.GetModel("a");
    std::unique_ptr<CHandle> taken = animator_.TakeModel("a");  // the first of that name
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(deleted_, 0);
    EXPECT_NE(animator_.GetModel("a"), first);
    EXPECT_EQ(animator_.TakeModel("none"), nullptr);
    // Deletes the second "a", as the first has already been taken out, so the counter reaches 1.
    animator_.RemoveModel("a");
    animator_.RemoveModel("none");
    EXPECT_EQ(deleted_, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "m"}));

    // A taken model is the caller's: the animator's clear leaves it alone.
    animator_.Clear();
    // One removed earlier plus "b" and "m".
    EXPECT_EQ(deleted_, 3);
    EXPECT_EQ(taken->GetName(), "a");
    taken.reset();
    EXPECT_EQ(deleted_, 4);
}

TEST_F(AnimatorTest, HandlePathsAndTypedReads) {
    m_->alpha.Set(2.5f);
    m_->pos.SetValue(TVec2(3, 4));
    EXPECT_FLOAT_EQ(animator_.GetFloat("m.alpha"), 2.5f);
    EXPECT_FLOAT_EQ(animator_.GetFloat("m.pos.y"), 4.0f);
    // A read of the wrong kind, or of a missing path, yields zero instead of failing, so a zero
    // alone does not prove that the handle exists.
    EXPECT_FLOAT_EQ(animator_.GetFloat("m.pos"), 0.0f);  // not a float handle
    EXPECT_FLOAT_EQ(animator_.GetVector("m.pos").x, 3.0f);
    EXPECT_FLOAT_EQ(animator_.GetVector("m.alpha").x, 0.0f);
    EXPECT_FLOAT_EQ(animator_.GetVector("none.pos").x, 0.0f);
    EXPECT_EQ(animator_.GetHandle("m"), m_);

    // Functions are reached only while active, and after the models.
    CAnimator::CAnim* animation = animator_.AddAnimation("a");
    CAnimFunction* f = AddRamp(*animation, "f", "m.alpha", 1.0f, 10.0f);
    AddRamp(*animation, "m", "m.beta", 1.0f, 10.0f);  // named like the model
    EXPECT_EQ(animator_.GetHandle("f.speed_k"), nullptr);
    animator_.SetAnimation("a");
    EXPECT_EQ(animator_.GetHandle("f.speed_k"), &f->GetSpeedHandle());
    EXPECT_EQ(animator_.GetHandle("f"), f);
    // The first name match decides: the model "m" has no such child, and the search does not go on
    // to the function of that name.
    EXPECT_EQ(animator_.GetHandle("m.speed_k"), nullptr);  // the model is taken
    // Steps past the ramp's end at 1.0, which finishes the function and takes it off the active
    // list.
    animator_.Update(1.5f);
    EXPECT_FALSE(animator_.IsFunctionActive(f));
    EXPECT_EQ(animator_.GetHandle("f.speed_k"), nullptr);
}

TEST_F(AnimatorTest, AnimationsStartPlayAndFinish) {
    EXPECT_EQ(animator_.AddAnimation("a")->GetOwner(), &animator_);
    EXPECT_EQ(animator_.AddAnimation("a"), nullptr);
    animator_.SetAnimation("none");
    EXPECT_EQ(animator_.GetCurrentAnimation(), nullptr);
    EXPECT_EQ(animator_.GetCurrentAnimationName(), "");

    CAnimator::CAnim* a = animator_.FindAnimation("a");
    AddRamp(*a, "f", "m.alpha", 3.0f, 30.0f);
    // Ties the animation's end to this function; without it the animation would not finish by
    // itself.
    a->SetActiveFunctionName("f");
    animator_.SetAnimation("a");
    EXPECT_EQ(animator_.GetCurrentAnimationName(), "a");
    EXPECT_TRUE(a->IsPlaying());
    // The fixture's model logs one line per update, so the log size counts the steps taken, here
    // 0.5 each.
    animator_.FastForward();
    // Six steps reach 3.0, which does not end the function; the seventh takes it to 3.5.
    EXPECT_EQ(log_.size(), 7u);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FLOAT_EQ(m_->alpha.Get(), 30.0f);
    EXPECT_EQ(animator_.GetCurrentAnimation(), a);  // finished, still current

    CAnimator::CAnim* endless = animator_.AddAnimation("endless");
    AddRamp(*endless, "g", "m.beta", 3.0f, 30.0f);
    log_.clear();
    animator_.SetAnimation("endless");
    animator_.FastForward();  // no active function: plays until stopped
    // Fast-forwarding gives up after 21 updates, so an endless animation cannot hang it.
    EXPECT_EQ(log_.size(), 21u);
    EXPECT_TRUE(endless->IsPlaying());
}

TEST_F(AnimatorTest, SwitchingLeavesTheOldFunctionsRunningUntilTakenOver) {
    CAnimator::CAnim* a = animator_.AddAnimation("a");
    CAnimFunction* fa = AddRamp(*a, "fa", "m.alpha", 10.0f, 100.0f);
    CAnimator::CAnim* b = animator_.AddAnimation("b");
    AddRamp(*b, "fb", "m.beta", 10.0f, 100.0f);
    CAnimator::CAnim* c = animator_.AddAnimation("c");
    AddRamp(*c, "fc", "m.alpha", 10.0f, 1000.0f);

    animator_.SetAnimation("a");
    animator_.Update(1.0f);
    animator_.SetAnimation("b");
    EXPECT_FALSE(a->IsPlaying());
    animator_.Update(1.0f);
    // Two seconds in, though "a" was current for only the first of them: 10.4.
    EXPECT_FLOAT_EQ(m_->alpha.Get(), Ramp(2, 10, 100));
    EXPECT_FLOAT_EQ(m_->beta.Get(), Ramp(1, 10, 100));
    animator_.SetAnimation("c");
    animator_.Update(1.0f);
    // Both functions aim at "m.alpha" and the newer one wins: 28, where fa at time 3 would have
    // given 21.6.
    EXPECT_FLOAT_EQ(m_->alpha.Get(), Ramp(1, 10, 1000));  // fa runs on without writing
    EXPECT_TRUE(animator_.IsFunctionActive(fa));
    EXPECT_FLOAT_EQ(b->GetTime(), 1.0f);  // only the current animation's clock advances
    EXPECT_FLOAT_EQ(c->GetTime(), 1.0f);
}

TEST_F(AnimatorTest, StopAnimationReturnsPropertiesToTheirStartValues) {
    CAnimator::CAnim* a = animator_.AddAnimation("a");
    AddRamp(*a, "f", "m.alpha", 10.0f, 100.0f);
    // Joins the animation's own list directly, because this function is loaded and not made
    // through AddFunction.
    a->GetFunctions().emplace_back(anim_test::LoadFunction(&animator_, "path"));  // starts at 0.5
    a->AddEvent()->AddSetValue("m.count", 1.0f, "");
    CAnimator::CAnim* side = animator_.AddAnimation("side");
    CAnimFunction* sideFunction = AddRamp(*side, "s", "m.beta", 10.0f, 100.0f);

    animator_.StopAnimation();  // nothing current: nothing happens
    animator_.SetAnimation("a");
    // Plays "side" next to the current animation without replacing it.
    animator_.StartAnimation("side");
    EXPECT_EQ(animator_.GetCurrentAnimationName(), "a");
    animator_.Update(2.0f);
    animator_.Update(2.0f);
    EXPECT_FLOAT_EQ(m_->alpha.Get(), Ramp(4, 10, 100));
    // Stopping rewinds the current animation, writes its start values once more and then lets go
    // of every active function.
    animator_.StopAnimation();
    EXPECT_FLOAT_EQ(m_->alpha.Get(), 0.0f);
    EXPECT_FLOAT_EQ(m_->pos.GetValue().x, 5.0f);  // the reading at its start time 0.5
    EXPECT_FLOAT_EQ(m_->pos.GetValue().y, 50.0f);
    EXPECT_EQ(m_->count.writes, 2);  // the restart fired the time-0 event again
    EXPECT_EQ(animator_.GetCurrentAnimation(), nullptr);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(animator_.IsFunctionActive(sideFunction));  // started ones stop too
    animator_.Update(2.0f);
    EXPECT_FLOAT_EQ(m_->alpha.Get(), 0.0f);
    // Only the current animation is rewound. The side function just stops, so beta keeps its value
    // from time 4, 35.2.
    EXPECT_FLOAT_EQ(m_->beta.Get(), Ramp(4, 10, 100));
}

TEST_F(AnimatorTest, ClearDeletesEveryModelAndAnimation) {
    animator_.AddModel(std::make_unique<TestModel>(&animator_, "camera", nullptr, &deleted_));
    // An empty name and the name "camera" get no special treatment when the list is cleared.
    animator_.AddModel(std::make_unique<TestModel>(&animator_, "", nullptr, &deleted_));
    std::vector<std::string> entityLog;
    TestEntity entity(animator_, entityLog);
    animator_.GetEntities().push_back(&entity);
    // Only the address matters here: the test compares the pointer and never reads through it.
    int atlasStandIn = 0;
    animator_.SetAtlas(reinterpret_cast<TAtlas*>(&atlasStandIn));
    CAnimator::CAnim* a = animator_.AddAnimation("a");
    AddRamp(*a, "f", "m.alpha", 10.0f, 100.0f);
    animator_.SetAnimation("a");

    animator_.Clear();
    // The fixture's model and the two added above; m_ must not be used from here on.
    EXPECT_EQ(deleted_, 3);
    EXPECT_TRUE(animator_.GetModels().empty());
    EXPECT_TRUE(animator_.GetEntities().empty());
    EXPECT_EQ(animator_.FindAnimation("a"), nullptr);
    EXPECT_EQ(animator_.GetCurrentAnimation(), nullptr);
    EXPECT_EQ(animator_.GetHandle("f"), nullptr);
    // The atlas setting survives a clear, unlike models, entities and animations.
    EXPECT_EQ(animator_.GetAtlas(), reinterpret_cast<TAtlas*>(&atlasStandIn));
    // The entity is still alive but no longer listed, so this update must not reach it.
    animator_.Update(1.0f);
    EXPECT_TRUE(entityLog.empty());

    {
        CAnimator owner;
        owner.AddModel(std::make_unique<TestModel>(&owner, "x", nullptr, &deleted_));
    }
    EXPECT_EQ(deleted_, 4);  // the destructor clears
}

TEST_F(AnimatorTest, ClearingAnAnimationTakesItsFunctionsOffTheActiveList) {
    CAnimator::CAnim* a = animator_.AddAnimation("a");
    AddRamp(*a, "f", "m.alpha", 10.0f, 100.0f);
    animator_.SetAnimation("a");
    // An assertion that ends the test, because the null check after clearing would prove nothing
    // if the function had never been active.
    ASSERT_NE(animator_.GetHandle("f"), nullptr);
    a->Clear();
    EXPECT_EQ(animator_.GetHandle("f"), nullptr);
    EXPECT_TRUE(a->GetFunctions().empty());
    // The animation is still current with no functions left, so the update must run without
    // touching a deleted one, and alpha stays at 0.
    animator_.Update(1.0f);
    EXPECT_FLOAT_EQ(m_->alpha.Get(), 0.0f);
}

TEST_F(AnimatorTest, LiveParticlesAreAskedOfParticleSystemsOnly) {
    EXPECT_FALSE(animator_.HasLiveParticles());
    // The returned pointer keeps the derived type, so SetLive can be called without a cast. An
    // empty particle system still counts as having no live particles.
    auto* particles = animator_.AddModel(std::make_unique<TestParticles>(&animator_, "p"));
    EXPECT_FALSE(animator_.HasLiveParticles());
    particles->SetLive(3);
    EXPECT_TRUE(animator_.HasLiveParticles());
}

}  // namespace
