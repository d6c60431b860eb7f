// Effects: the list walk that runs effects to their ends one removal per frame, the animator
// effect, the delayed action (fired, flushed, and outliving its view), view effects, and the
// quest's flush, also from inside an effect's own update.
#include <gtest/gtest.h>

#include <functional>

#include "scene/delay.h"
#include "scene/effect_list.h"
#include "scene/script_effect.h"
#include "scene/view_effect.h"
#include "tests/scene/scene_fixture.h"

namespace {

// Finishes after a number of updates; logs its updates and its end action; an optional step
// runs inside the update.
class LogEffect : public CBaseEffect {
public:
    LogEffect(const std::string& name, int updates, std::string& log, std::function<void()> step = {})
        : name_(name), left_(updates), log_(log), step_(std::move(step)) {}
    void Update(float) override {
        log_ += name_;
        if (step_) step_();
        if (--left_ <= 0) SetFinished(true);
    }
    void OnFinish() override { log_ += "!" + name_; }

private:
    std::string name_;
    int left_;
    std::string& log_;
    std::function<void()> step_;
};

class TestViewEffect : public CViewEffect {
public:
    void Update(float) override {}
};

}  // namespace

TEST(EffectListTest, EffectsRunToTheirEndsAndLeaveOnePerFrame) {
    std::string log;
    TEffectList effects;
    effects.push_back(std::make_unique<LogEffect>("a", 1, log));
    effects.push_back(std::make_unique<LogEffect>("b", 1, log));
    effects.push_back(std::make_unique<LogEffect>("c", 3, log));
    // Frame by frame: everything runs; then a leaves and the walk stops before c; then b
    // leaves; c runs to its end and leaves on the frame after.
    const char* expected[] = {"abc", "", "", "c", "c", ""};
    const std::size_t sizes[] = {3, 2, 1, 1, 1, 0};
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        log.clear();
        UpdateEffectList(effects, 0.1f);
        EXPECT_EQ(log, expected[frame]);
        EXPECT_EQ(effects.size(), sizes[frame]);
    }

    // An update that adds an effect ends the walk; the new one is first seen on the next frame.
    log.clear();
    bool added = false;
    effects.push_back(std::make_unique<LogEffect>("x", 5, log, [&] {
        if (added) return;
        added = true;
        effects.push_back(std::make_unique<LogEffect>("y", 5, log));
    }));
    effects.push_back(std::make_unique<LogEffect>("z", 5, log));
    UpdateEffectList(effects, 0.1f);
    EXPECT_EQ(log, "x");
    log.clear();
    UpdateEffectList(effects, 0.1f);
    EXPECT_EQ(log, "xzy");

    // During a render-to-texture pass nothing leaves the list.
    for (auto& effect : effects) effect->SetFinished(true);
    UpdateEffectList(effects, 0.1f, true);
    EXPECT_EQ(effects.size(), 3u);
}

TEST_F(SceneTest, AnAnimatorEffectFinishesWhenItsAnimationStopsAndDraws) {
    CopyFixture("spark.xml", "assets/effects/spark.xml");
    WriteSolidPng("assets/images/door.png", 10, 10, kRed);
    CScriptEffect effect("effects/spark.xml", "play");
    EXPECT_EQ(effect.GetAnimationName(), "play");
    effect.Update(0.0f);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    SetPixelTransforms();
    effect.Draw();
    EXPECT_GT((Pixel(TargetPixels(), 100, 100) >> 16) & 0xFF, 240u);
    effect.Update(0.3f);
    EXPECT_FALSE(effect.IsFinished());
    effect.Update(0.3f);
    EXPECT_TRUE(effect.IsFinished());

    // A missing animation or file: no current animation, never finished by itself.
    for (const auto& [file, animation] : {std::pair{"effects/spark.xml", "none"}, {"effects/missing.xml", "play"}}) {
        CScriptEffect idle(file, animation);
        for (int i = 0; i < 5; ++i) idle.Update(1.0f);
        EXPECT_FALSE(idle.IsFinished());
        EXPECT_EQ(idle.GetAnimator()->GetCurrentAnimation(), nullptr);
    }
}

TEST_F(SceneTest, ADelayRunsItsActionOnceOrQueuesItForItsViewWhenFlushed) {
    CEntity* lamp = AddEntity("lamp", "");
    const std::string action = "SetValue('lamp', 'count', GetValue('lamp', 'count') .. 'x')";

    // A delay of 0 s fires in the first quest update, once.
    ASSERT_TRUE(quest_->AddEffect(std::make_unique<CDelay>(quest_.get(), action, 0.0f)));
    quest_->Update(0.0f);
    EXPECT_EQ(lamp->GetValue("count"), "x");
    auto* fired = DynamicCast<CDelay>(quest_->GetEffects().front().get());
    ASSERT_NE(fired, nullptr);
    EXPECT_TRUE(fired->HasFired());
    fired->OnFinish();
    quest_->FlushEffects();
    EXPECT_EQ(lamp->GetValue("count"), "x");
    EXPECT_TRUE(quest_->GetEffects().empty());
    EXPECT_TRUE(quest_->GetMessages().empty());

    // Flushed before its time: the action does not run and waits as a message of its view.
    quest_->AddEffect(std::make_unique<CDelay>(quest_.get(), action, 5.0f));
    quest_->Update(1.0f);
    quest_->FlushEffects();
    EXPECT_EQ(lamp->GetValue("count"), "x");
    ASSERT_EQ(quest_->GetMessages().size(), 1u);
    EXPECT_EQ(quest_->GetMessages()[0].first, "hall");
    EXPECT_EQ(quest_->GetMessages()[0].second, action);
}

TEST_F(SceneTest, ADelayOutlivesTheViewItWasMadeIn) {
    // Made in a view that is then deleted: the delay turns to the quest's active view.
    auto gone = MakeView("cellar");
    quest_->SetCurrentView(gone.get());
    CDelay waiting(quest_.get(), "SetValue('lamp', 'on', 'true')", 1.0f);
    CDelay flushed(quest_.get(), "SetValue('lamp', 'on', 'late')", 1.0f);
    gone.reset();
    quest_->SetCurrentView(view_);
    CEntity* lamp = AddEntity("lamp", "");
    waiting.Update(1.0f);
    EXPECT_TRUE(waiting.IsFinished());
    EXPECT_EQ(lamp->GetValue("on"), "true");
    flushed.OnFinish();
    ASSERT_EQ(quest_->GetMessages().size(), 1u);
    EXPECT_EQ(quest_->GetMessages()[0].first, "hall");

    // No view at all: a due action still runs in the quest; an unfired one has nowhere to wait.
    quest_->SetCurrentView(nullptr);
    CDelay due(quest_.get(), "SetValue('lamp', 'on', 'again')", 0.0f);
    CDelay unfired(quest_.get(), "SetValue('lamp', 'on', 'never')", 9.0f);
    due.Update(0.0f);
    unfired.OnFinish();
    EXPECT_EQ(lamp->GetValue("on"), "again");
    EXPECT_EQ(quest_->GetMessages().size(), 1u);
}

TEST_F(SceneTest, TheFlushSettlesEveryEffectAndAFlushFromInsideAnUpdateDeletesNone) {
    std::string log;
    quest_->AddEffect(std::make_unique<LogEffect>("a", 5, log));
    quest_->AddEffect(std::make_unique<LogEffect>("b", 5, log));
    quest_->FlushEffects();
    EXPECT_EQ(log, "!a!b");
    EXPECT_TRUE(quest_->GetEffects().empty());

    // An effect whose update flushes the list (a delayed action that opens a view): it and the
    // others are settled and marked finished, then leave one per frame (d, now finished, at
    // once in the same walk).
    log.clear();
    quest_->AddEffect(std::make_unique<LogEffect>("c", 5, log, [&] { quest_->FlushEffects(); }));
    quest_->AddEffect(std::make_unique<LogEffect>("d", 5, log));
    quest_->Update(0.1f);
    EXPECT_EQ(log, "c!c!d");
    EXPECT_EQ(quest_->GetEffects().size(), 1u);
    quest_->Update(0.1f);
    EXPECT_TRUE(quest_->GetEffects().empty());
    EXPECT_EQ(log, "c!c!d");
}

TEST(ViewEffectTest, TheLastViewEffectMadeIsCurrentUntilAnyIsDestroyed) {
    EXPECT_EQ(CViewEffect::GetCurrent(), nullptr);
    auto first = std::make_unique<TestViewEffect>();
    auto second = std::make_unique<TestViewEffect>();
    EXPECT_EQ(CViewEffect::GetCurrent(), second.get());
    EXPECT_TRUE(second->AllowsViewActivity());
    first.reset();
    EXPECT_EQ(CViewEffect::GetCurrent(), nullptr);
    second.reset();
    EXPECT_EQ(CViewEffect::GetCurrent(), nullptr);
}
