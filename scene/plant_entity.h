// CPlantEntity (PLANT): a plant or other decoration whose animation runs five times as fast when
// the mouse touches its picture and calms down linearly to normal within four seconds. Only a
// plant whose id contains "*" reacts; any other behaves as a plain entity that answers mouse
// moves with false and shows no hover highlight.
#pragma once

#include <string>

#include "scene/entity.h"

class CPlantEntity : public CEntity {
    ENGINE_TYPE(CPlantEntity, CEntity)
    static constexpr float kTouchFactor = 5.0f;

    CPlantEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);

    // A reacting plant tests the current mouse position, mapped into its view, against its
    // picture: a touch while calm (factor exactly 1) and not already hovered starts the boost.
    // The point argument is not used; the answer is always false.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    // Inside the picture rectangle (position - "entity.center", size "size") on a texel of the
    // "entity" texture whose alpha is above 0; false without that texture.
    bool HitTestPixel(const TPoint& point);
    // The boost loses the frame time, never going below 1, and scales the frame time of the
    // entity's update.
    void Update(float seconds) override;

    float GetSpeedFactor() const { return speedFactor_; }
    bool IsTouched() const { return touched_; }
    bool Reacts() const { return reacts_; }

private:
    // 0 until the first update, read as 1.
    float speedFactor_ = 0.0f;
    bool touched_ = false;
    bool reacts_ = false;
};
