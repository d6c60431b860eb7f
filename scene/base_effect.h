// CBaseEffect: the root of every effect, a short-lived object that its owner's effect list
// updates each frame and deletes once it is finished.
#pragma once

#include "foundation/type_identity.h"

class CBaseEffect {
    ENGINE_ROOT_TYPE(CBaseEffect)
    CBaseEffect() = default;
    virtual ~CBaseEffect() = default;
    CBaseEffect(const CBaseEffect&) = delete;
    CBaseEffect& operator=(const CBaseEffect&) = delete;

    // Nothing at the root.
    virtual void Draw() {}
    virtual void Update(float) {}
    virtual void Finish() {}

    bool IsFinished() const { return finished_; }
    void SetFinished(bool finished) { finished_ = finished; }

private:
    bool finished_ = false;
};
