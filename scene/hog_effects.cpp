/*
 * Shows a found hidden-object item being collected, with two effects that meet in the item's found
 * mark. The flight moves its spark source along a cubic curve, and its OnFinish clears the mark
 * and gives the item to the quest; the other effect draws the item's extra models and ends when it
 * sees the mark cleared. Both hold the item by a weak pointer, since scripts or the view may
 * delete it meanwhile.
 */
#include "scene/hog_effects.h"

#include "ambient/particle_system.h"
#include "ambient/spawn_gizmo.h"
#include "animation/animator.h"
#include "media/resource_manager.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/hog_item.h"

namespace {

const char kFlyEffectFile[] = "assets/effects/hog_fly_effect.xml";
constexpr float kFlightSeconds = 1.5f;

// The cubic Bezier point of P0..P3 at t.
TVec2 Bezier(const TVec2& p0, const TVec2& p1, const TVec2& p2, const TVec2& p3, float t) {
    const float u = 1.0f - t;
    // The four weights add up to 1. At t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
    return TVec2(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y);
}

void SetSource(CParticleSystem* system, const TVec2& point) {
    CParticleEmitter* emitter = system != nullptr ? system->GetEmitter() : nullptr;
    if (CParticleGizmo* source = emitter != nullptr ? emitter->GetSource() : nullptr) source->SetPos(point.x, point.y);
}

}  // namespace

// ---- CHogDoneEffect ----

CHogDoneEffect::CHogDoneEffect(CHogItem* item) : item_(item) {}

void CHogDoneEffect::Draw() {
    if (auto* item = DynamicCast<CHogItem>(item_.Get())) item->DrawParts();
}

void CHogDoneEffect::Update(float) {
    // The item is looked up anew each frame, so its deletion ends the effect instead of leaving a
    // dangling pointer.
    auto* item = DynamicCast<CHogItem>(item_.Get());
    if (item == nullptr || !item->IsFound()) SetFinished(true);
}

// ---- CHogFlyEffect ----

CHogFlyEffect::CHogFlyEffect(CHogItem* item, float startX, float startY, float endX, float endY)
    : p0_(startX, startY), p1_(startX, startY + 100.0f), p2_(endX, endY - 100.0f), p3_(endX, endY), item_(item) {
    animator_ = std::make_unique<CAnimator>();
    animator_->SetAssetMap(GetAssetMap());
    animator_->LoadFromFile(kFlyEffectFile, false);
    part1_ = DynamicCast<CParticleSystem>(animator_->GetModel("part1"));
    SetSource(part1_, p0_);
}

CHogFlyEffect::~CHogFlyEffect() = default;

TVec2 CHogFlyEffect::PathPoint(float t) const { return Bezier(p0_, p1_, p2_, p3_, t); }

void CHogFlyEffect::Draw() { animator_->Render(); }

void CHogFlyEffect::Update(float dt) {
    animator_->Update(dt);
    // A missing spark system counts as one without sparks: the flight ends at once.
    if (part1_ == nullptr || part1_->IsEmpty()) {
        SetFinished(true);
        if (!done_) OnFinish();
    }
    if (time_ > kFlightSeconds) {
        if (!done_) {
            // No new sparks start after the flight; those still alive fade out, and the emptiness
            // test above then finishes the effect.
            if (part1_ != nullptr) part1_->StopEmission();
            OnFinish();
        }
    } else {
        // At 0.75 s the parameter is 0.5, the middle of the curve's range.
        SetSource(part1_, PathPoint(time_ / kFlightSeconds));
    }
    time_ += dt;
}

void CHogFlyEffect::OnFinish() {
    if (done_) return;
    // Set before the calls below, so a script that leads back here cannot collect the item twice.
    done_ = true;
    auto* item = DynamicCast<CHogItem>(item_.Get());
    if (item == nullptr) return;
    item->SetFound(false);
    IView* view = item->GetView();
    CQuest* quest = view != nullptr ? view->GetQuest() : CQuest::GetCurrent();
    // The weak pointer is read again after each call that runs scripts.
    if (quest != nullptr) quest->Collect(item->GetName());
    item = DynamicCast<CHogItem>(item_.Get());
    if (item == nullptr) return;
    item->SetValue("animation", "");
    item->SetValue("del", "true");
    // The view is read again too, because Collect may have changed where the item belongs.
    view = item->GetView();
    if (view != nullptr && view->GetValue("not_delete") != "true") view->DeleteEntityOrHand(item);
}
