// CScriptEffect: an effect that plays one animation of an animator file (the concrete effects
// pass files of the "effects/" folder) and finishes when that animation stops playing.
#pragma once

#include <memory>
#include <string>

#include "animation/animator.h"
#include "media/base_effect.h"

class CScriptEffect : public CBaseEffect {
    ENGINE_TYPE(CScriptEffect, CBaseEffect)
    // Loads the file into a new animator over the main asset map, makes the animation current
    // and advances the functions by 0.01 s. A file that does not load, or lacks the animation,
    // leaves no current animation: the effect draws nothing and never finishes by itself.
    CScriptEffect(const std::string& path, const std::string& animation);
    ~CScriptEffect() override;

    void Draw() override;
    // Updates the animator; finished once the current animation no longer plays.
    void Update(float dt) override;

    CAnimator* GetAnimator() const { return animator_.get(); }
    const std::string& GetAnimationName() const { return animationName_; }

protected:
    std::string animationName_;
    std::unique_ptr<CAnimator> animator_;
};
