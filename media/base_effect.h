// CBaseEffect: the root of every effect, a short-lived object that lives in exactly one effect
// list (of the quest, a view, an entity or a screen object). The owner of the list updates and
// draws it every frame and deletes it once it reports finished, when the owner flushes its list,
// or when the owner is destroyed. An effect never deletes itself nor leaves its list on its own.
#pragma once

#include "foundation/type_identity.h"

class CBaseEffect {
    ENGINE_ROOT_TYPE(CBaseEffect)
    CBaseEffect() = default;
    virtual ~CBaseEffect() = default;
    CBaseEffect(const CBaseEffect&) = delete;
    CBaseEffect& operator=(const CBaseEffect&) = delete;

    virtual void Draw() {}
    // Advances the effect by the frame time in seconds.
    virtual void Update(float dt) = 0;
    // Completes the effect's end action at once. An owner that flushes its list calls it, also
    // on an effect that has already ended, so every effect runs its end action at most once.
    virtual void OnFinish() {}

    // Besides the effect itself, other objects end an effect by setting the flag.
    bool IsFinished() const { return finished_; }
    void SetFinished(bool finished) { finished_ = finished; }

private:
    bool finished_ = false;
};
