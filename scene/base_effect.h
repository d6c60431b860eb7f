// CBaseEffect: the root of every effect, a short-lived object with a finished flag. The list that
// holds an effect updates it every frame and deletes it once it has finished.
#pragma once

#include "foundation/type_identity.h"

class CBaseEffect {
    ENGINE_ROOT_TYPE(CBaseEffect)
    CBaseEffect() = default;
    virtual ~CBaseEffect() = default;
    CBaseEffect(const CBaseEffect&) = delete;
    CBaseEffect& operator=(const CBaseEffect&) = delete;

    virtual void Draw() {}
    // Seconds since the last update.
    virtual void Update(float) {}
    // Called when the effect is made to end early; nothing at the root.
    virtual void Finish() {}

    bool IsFinished() const { return finished_; }
    void SetFinished(bool finished) { finished_ = finished; }

private:
    bool finished_ = false;
};
