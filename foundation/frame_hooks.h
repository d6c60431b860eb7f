// IFrameHooks: what the layers above the renderer do in its frame and around a switch of the
// display mode. The renderer knows only this interface; the frame driver of app/ implements it
// over the window tree, the resources, the music, the cursor, the caret, the film and the quest,
// and registers itself as the program loads. Without hooks the renderer only presents and clears.
#pragma once

#include <string>

class IFrameHooks {
public:
    virtual ~IFrameHooks() = default;
    // The frame's updates before the present, by the step in seconds.
    virtual void Update(float seconds) = 0;
    // After the present: the system cursor follows the settings.
    virtual void AfterPresent() = 0;
    // The frame's drawing after the clear.
    virtual void Draw() = 0;
    // A mode switch begins: every open window updates once more, a running film pauses.
    virtual void PauseForModeSwitch() = 0;
    // Default-pool objects that are not resources go before the device is reset.
    virtual void ReleaseDefaultPoolObjects() = 0;
    // The resources' device objects go before the reset and come back after it.
    virtual void ReleaseDeviceResources() = 0;
    virtual void RestoreDeviceResources() = 0;
    // The mode switch is over: the menu that the deactivation asked for is cancelled, the film
    // resumes.
    virtual void ResumeAfterModeSwitch() = 0;
    // The viewport changed: the window tree's absolute rectangles follow it.
    virtual void ViewportChanged() = 0;
    // The title of the box that reports a device failure; "" for a plain "Error".
    virtual std::string GameName() const = 0;
};

// The hooks the renderer calls; null when none are registered.
void SetFrameHooks(IFrameHooks* hooks);
IFrameHooks* GetFrameHooks();
