// CMaxVisual: the visual of an animated entity whose picture is a vertex-animated mesh model
// instead of sprites. Its mesh models are the models of its animator that are CDynamicObject;
// every operation ignores the others, and a visual without mesh models does nothing, answers
// false or gives an empty name.
#pragma once

#include <string>
#include <vector>

#include "scene/visual.h"

class CDynamicObject;

class CMaxVisual : public CAnimVisual {
    ENGINE_TYPE(CMaxVisual, CAnimVisual)
    // Milliseconds per mesh frame at speed 1.
    static constexpr float kFrameMilliseconds = 33.0f;

    CMaxVisual();
    ~CMaxVisual() override;

    // Any mesh model covers the point with its alpha test on.
    bool HitTestPrecise(const TPoint& point) override;
    // The bounds of the first mesh model's current frame (all objects, faded ones skipped)
    // contain the point.
    bool HitTestBounds(const TPoint& point) override;

    bool IsPlaying() override;
    void PlayAnimation(const std::string& name, bool holdEvents) override;
    void FinishAnimation() override;
    bool IsLooping() override;
    void StopAfterLoop() override;
    // The first mesh model's current animation.
    std::string GetAnimationName() override;
    // Every mesh model's frame time := 33 / speed milliseconds, in the whole milliseconds the
    // mesh model keeps (so speed 2 gives 16 ms). A speed of 0 or less counts as 1, as the mesh
    // model element's "speed" does.
    void SetSpeed(float speed) override;
    void SetReverse(bool reverse);
    // Shows or hides the named mesh object in every mesh model.
    void SetObjectVisible(const std::string& objectName, bool visible);

    std::vector<CDynamicObject*> GetMeshModels() const;
};
