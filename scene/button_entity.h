// CButtonEntity (BUTTONMAIN): a button inside a scene. Its picture is the entity's sprite model
// "entity" showing the four pictures of the buttons atlas (the value "tex", else "do", with
// "_down", "_move" and "_gray"); a press on it and a release over it call the script function
// OnButtonClick. The entity itself is never picked.
#pragma once

#include <memory>
#include <string>

#include "scene/entity.h"
#include "ui/button.h"

class CButtonEntity : public CEntity {
    ENGINE_TYPE(CButtonEntity, CEntity)
    static constexpr const char* kButtonsFolder = "assets/buttons/";

    CButtonEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);
    // The button goes before the visual whose sprite it shows.
    ~CButtonEntity() override;

    // A press on the button marks the entity pressed and is taken; otherwise the entity's own
    // click, which does nothing since the entity is not pickable.
    bool Click(const TPoint& point) override;
    // The button's hover picture, then the entity's hover.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    // Once the left mouse button is up after a press: the button's release (the click when the
    // mouse is still over it), then its picture for the current mouse position.
    void Update(float seconds) override;
    // The script's OnButtonClick, without arguments; the button's name is not passed on.
    virtual bool OnButtonClick(const std::string& buttonName);

    CBaseButton<CButtonEntity>* GetButton() const { return button_.get(); }
    bool IsPressed() const { return pressed_; }

private:
    // The button family's click handler.
    void HandleClick(const std::string& buttonName) { OnButtonClick(buttonName); }

    std::unique_ptr<CBaseButton<CButtonEntity>> button_;
    bool pressed_ = false;
};
