// CClipAnimModel: an animator model that plays one clip (type "clip"), driven by its "state"
// handle: 0 idle (the clip keeps its frame), 1 play, 2 rewind and hold, 3 restart. A play of
// limited "length" ends by itself, setting the state back to 0 and telling its callback.
#pragma once

#include <memory>
#include <string>

#include "animation/anim_model.h"
#include "animation/clip.h"

class CClipAnimModel : public CAnimModel {
    ENGINE_TYPE(CClipAnimModel, CAnimModel)
    // An empty clip, already updated once; "visible", "state" and "speed" are reachable as
    // children.
    CClipAnimModel(CAnimator* animator, const std::string& id);
    ~CClipAnimModel() override;

    // "clip", "looped", "state", "visible", "speed", "delay" and "length"; every number is taken
    // as its whole part.
    void LoadXml(TXmlNode& element) override;
    // The clip, while "visible" is above 0.
    void Render() override;
    // In state 1 the clip runs at a quarter of "speed" once "delay" seconds have passed; a
    // change into state 1 starts a new play; a play of limited length ends after
    // delay + length x 4 / speed seconds (at once with a speed of 0). A change into state 3
    // restarts the clip; a change into state 2 restarts it, resets its particles and shows it
    // 0.02 seconds in.
    void Update(float dt) override;
    std::string GetClassName() const override { return "CClipAnimModel"; }

    // Told OnCallBack(0) when a play of limited length ends; not owned.
    void SetCallBack(ICallBack* callback) { endCallback_ = callback; }

    TClip* GetClip() const { return clip_.get(); }
    const std::string& GetClipName() const { return clipName_; }
    float GetPlayTime() const { return time_; }
    CFloatHandle& GetStateHandle() { return state_; }
    CFloatHandle& GetVisibleHandle() { return visible_; }
    CFloatHandle& GetSpeedHandle() { return speed_; }
    float GetDelay() const { return delay_.Get(); }
    float GetLength() const { return length_.Get(); }

private:
    std::unique_ptr<TClip> clip_;
    std::string clipName_;
    CFloatHandle last_{"last"};
    CFloatHandle state_{"state"};
    CFloatHandle speed_{"speed"};
    CFloatHandle delay_{"delay"};
    CFloatHandle length_{"length"};
    CFloatHandle visible_{"visible"};
    float time_ = 0.0f;
    ICallBack* endCallback_ = nullptr;
};
