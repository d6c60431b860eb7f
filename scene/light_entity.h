// CLightEntity (ENLIGHT): an entity whose picture lights up under the mouse while it is active
// (its value "active" set to "true" through the entity), and which leaves a star mark when an
// Apply handled by its script succeeds.
#pragma once

#include <memory>
#include <string>

#include "animation/sprite_light.h"
#include "scene/entity.h"

class CLightEntity : public CEntity {
    ENGINE_TYPE(CLightEntity, CEntity)
    static constexpr float kMaxLevel = 0.5f;
    static constexpr float kRiseTime = 0.5f;
    static constexpr float kFallTime = 0.5f;

    // The element's values (an attribute "active" does not activate the light), then the light
    // attached to the visual's sprite model "entity".
    CLightEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);
    // The light goes first: the sprite model that draws it goes with the visual afterwards.
    ~CLightEntity() override;

    // Gives the light to the visual's sprite model "entity"; nothing when there is none. Called
    // again after the picture of the entity was replaced.
    void AttachFader();
    // The entity's value; "active" switches the light on or off, and switching it off fades a
    // lit light out.
    void SetValue(const std::string& key, const std::string& value) override;
    // Hovered := the hit test. While active the light rises on entering and falls on leaving;
    // true while the mouse is over an active light, false otherwise.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    void Update(float seconds) override;
    // The entity's script call; a successful call after an Apply since the view's last press
    // adds a star mark to the entity.
    bool RunScript(const std::string& name, const std::string& argument1,
                   const std::string& argument2) override;

    bool IsLit() const { return lit_; }
    bool IsActive() const { return active_; }
    TSpriteLight* GetLight() const { return light_.get(); }

private:
    bool lit_ = false;
    bool active_ = false;
    std::unique_ptr<TSpriteLight> light_;
};
