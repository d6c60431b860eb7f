// The two effects of a found hidden-object item: CHogDoneEffect draws the item's sparkle models
// above the scene while the item is being collected, and CHogFlyEffect flies sparks from the
// item to its task in the hidden-object panel, where its end action hands the item to the
// quest's Collect and lets the view delete it.
#pragma once

#include <memory>

#include "foundation/safe_pointer.h"
#include "foundation/vector.h"
#include "media/base_effect.h"

class CAnimator;
class CBaseEntity;
class CHogItem;
class CParticleSystem;

class CHogDoneEffect : public CBaseEffect {
public:
    explicit CHogDoneEffect(CHogItem* item);

    // The item's "part5" and "part4" while the item exists.
    void Draw() override;
    // Finished once the item is gone or no longer marked found (the flight's end clears it).
    void Update(float dt) override;
    CBaseEntity* GetItem() const { return item_.Get(); }

private:
    TSafePointer<CBaseEntity*> item_;
};

class CHogFlyEffect : public CBaseEffect {
    ENGINE_TYPE(CHogFlyEffect, CBaseEffect)
    // Screen coordinates of the item (start) and of its task (end); the sparks of the particle
    // system "part1" of "hog_fly_effect.xml" follow a curve that dips 100 pixels below the start
    // and rises from 100 pixels above the end.
    CHogFlyEffect(CHogItem* item, float startX, float startY, float endX, float endY);
    ~CHogFlyEffect() override;

    void Draw() override;
    // The flight takes 1.5 seconds; its end action runs once, then, or earlier when the sparks
    // run out. The effect finishes when no spark is left.
    void Update(float dt) override;
    // The end action: the item loses its found mark, the quest collects it, its "animation"
    // becomes "" and its "del" "true", and the view deletes it unless the view's "not_delete"
    // is "true". Once per effect; nothing when the item is gone.
    void OnFinish() override;

    // The point of the flight at t (0 to 1).
    TVec2 PathPoint(float t) const;
    bool IsDone() const { return done_; }
    CBaseEntity* GetItem() const { return item_.Get(); }
    CParticleSystem* GetSparks() const { return part1_; }

private:
    std::unique_ptr<CAnimator> animator_;
    TVec2 p0_, p1_, p2_, p3_;
    float time_ = 0.0f;
    CParticleSystem* part1_ = nullptr;  // owned by the animator
    TSafePointer<CBaseEntity*> item_;
    bool done_ = false;
};
