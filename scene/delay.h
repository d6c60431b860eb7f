// CDelay: the timer behind the script command DelayAction: once its delay has run out it runs
// its Lua text through the quest of its view; cut short by a flush, it queues the text as a
// message for that view instead, to be handled when the view comes back.
#pragma once

#include <string>

#include "foundation/safe_pointer.h"
#include "media/base_effect.h"

class CQuest;
class IView;

class CDelay : public CBaseEffect {
    ENGINE_TYPE(CDelay, CBaseEffect)
    // Remembers the quest's active view (may be null).
    CDelay(CQuest* quest, const std::string& action, float seconds);

    // Adds dt; once the delay is reached: fired, the action runs, finished.
    void Update(float dt) override;
    // Nothing once finished. Otherwise, in the view's quest (the current quest's active view
    // when the view is gone): a fired delay runs the action, an unfired one queues it as a
    // message for the view; then the delay is finished, so the action happens at most once.
    // With no view at all, a fired action runs in the current quest and an unfired one, having
    // no view to wait for, is dropped.
    void OnFinish() override;

    bool HasFired() const { return fired_; }
    float GetElapsed() const { return elapsed_; }

private:
    std::string action_;
    float elapsed_ = 0.0f;
    float delay_ = 0.0f;
    bool fired_ = false;
    // A weak pointer: the view may be unloaded or deleted before the delay ends.
    TSafePointer<IView*> view_;
};
