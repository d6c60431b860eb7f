// COptions: the options dialog of "assets/dialogs/options/": the effects and music levels of the
// current player on two sliders, full screen and the hardware cursor on two check boxes. Every
// change reaches the settings store at once; "ok", Enter and Esc only close the dialog.
//
// COptionsSlider and COptionsCheckBox are its widgets: each brings its own animator ("slider.xml"
// and "checkbox.xml" of the effects folder, pictures from the buttons atlas), works in the
// dialog's local coordinates and reports a change as one text to its callback: its name, ":" and
// the value.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "foundation/rect.h"
#include "foundation/vector.h"
#include "ui/button.h"
#include "ui/dialog.h"

class CBaseEffect;
class CSpriteTransformModel;

class COptionsSlider {
public:
    // name is "volume" or "music"; centre in the dialog's coordinates. The callback is owned.
    COptionsSlider(std::unique_ptr<IActionCallBack> callback, const std::string& name, const TVec2& centre);
    virtual ~COptionsSlider();

    virtual void Draw();
    // Ends a drag once the left button is up; the animator; the sound effects (the first
    // finished one is deleted, which ends the pass).
    virtual void Update(float seconds);
    // A press on the track starts a drag and moves the knob there at once.
    virtual bool OnMouseDown(const TPoint& point);
    // While dragging, a point over the track sets the value and reports it; others are ignored.
    virtual bool OnMouseMove(const TPoint& point);
    // Ends a drag with the sound "not_take" at the volume of the value.
    virtual void OnMouseUp(const TPoint& point);

    // Puts the knob at the value's place on the track, without reporting.
    void SetValue(float value);
    float GetValue() const { return value_; }
    bool IsDragging() const { return dragging_; }
    const std::string& GetName() const { return name_; }
    CAnimator& GetAnimator() { return animator_; }
    const std::vector<std::unique_ptr<CBaseEffect>>& GetEffects() const { return effects_; }
    // The track: the rectangle of "slider_back" (centre plus or minus half its size).
    TFloatRect GetTrack() const;

private:
    float value_ = 0.0f;
    CAnimator animator_;
    std::string name_;
    std::unique_ptr<IActionCallBack> callback_;
    bool dragging_ = false;
    std::vector<std::unique_ptr<CBaseEffect>> effects_;
};

class COptionsCheckBox {
public:
    // topLeft in the dialog's coordinates. The callback is owned.
    COptionsCheckBox(std::unique_ptr<IActionCallBack> callback, const TVec2& topLeft, const std::string& name);
    virtual ~COptionsCheckBox();

    virtual void Draw();
    virtual void Update(float seconds);
    // A press on the "check" picture toggles the box and reports it.
    virtual bool OnMouseDown(const TPoint& point);

    // Shows or hides the mark without reporting.
    void SetChecked(bool checked);
    bool IsChecked() const { return checked_; }
    const std::string& GetName() const { return name_; }
    CAnimator& GetAnimator() { return animator_; }

private:
    CAnimator animator_;
    std::string name_;
    std::unique_ptr<IActionCallBack> callback_;
    bool checked_ = false;
};

class COptions : public TFadedDialog {
public:
    ENGINE_TYPE(COptions, TFadedDialog)
    // Builds the dialog and its widgets at the stored values and gives itself to the fader.
    explicit COptions(TDialogFader* owner);
    ~COptions() override;

    // The dialog, the widgets, then the full-screen box follows the display mode in effect.
    void Update(float seconds) override;
    // The dialog's layers, then the music slider, the effects slider and the two boxes.
    void Draw() override;
    // The sliders, the boxes, then the buttons; the first that takes the press ends the search.
    bool OnMouseDown(const TPoint& point) override;
    // A dragging slider ends its drag; then the buttons.
    bool OnMouseUp(const TPoint& point) override;
    // Both sliders, then the buttons.
    bool OnMouseMove(const TPoint& point) override;
    // While its fader is on top: Enter acts as "ok", Esc hides the dialog. Every key is taken.
    bool OnKeyDown(int key) override;
    // "ok" hides the dialog.
    void OnCommand(const std::string& name) override;

    // The widgets' callbacks: "music:<level>" and "volume:<level>" (a level below 0.1 counts as
    // 0); "fullscreen:on|off" and "hardcursor:on|off".
    bool OnSliderChanged(const std::string& text);
    bool OnCheckBoxChanged(const std::string& text);

    COptionsSlider* GetMusicSlider() const { return music_.get(); }
    COptionsSlider* GetSfxSlider() const { return sfx_.get(); }
    COptionsCheckBox* GetFullscreenBox() const { return fullscreen_.get(); }
    COptionsCheckBox* GetHardCursorBox() const { return hardCursor_.get(); }

private:
    std::unique_ptr<COptionsSlider> music_;
    std::unique_ptr<COptionsSlider> sfx_;
    std::unique_ptr<COptionsCheckBox> fullscreen_;
    std::unique_ptr<COptionsCheckBox> hardCursor_;
};
