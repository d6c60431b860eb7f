// TWindowManager: the single root window; every open top window is its child, and every input
// record reaches the windows through it.
//
// The least the shell needs until the window framework is built: the open-window list with
// deferred deletion, update and draw of the open windows, and the input entry point.
#pragma once

#include <functional>
#include <vector>

#include "ui/input_event.h"
#include "ui/window.h"

class TWindowManager : public TWindow {
public:
    ENGINE_TYPE(TWindowManager, TWindow)
    TWindowManager();
    ~TWindowManager() override;

    void Update(float seconds) override;
    void Draw() override;
    void DispatchInput(const SInputEvent* event);

    const std::vector<TWindow*>& OpenWindows() const { return open_; }

private:
    friend void ShowTopWindow(TWindow* window);
    friend void CloseTopWindow(TWindow* window);
    friend void HideTopWindow(TWindow* window);
    friend void BringTopWindowToFront(TWindow* window);
    std::vector<TWindow*> open_;
    std::vector<TWindow*> deleteLater_;
};

TWindowManager* GetWindowManager();
// Creates the window manager and the cursor manager.
void CreateWindowManager();
// Deletes every window, then saves the settings unless a game quest was deleted with them
// (its destructor saves).
void DestroyWindowManager();

void ShowTopWindow(TWindow* window);
// Closes the window and deletes it at the next update.
void CloseTopWindow(TWindow* window);
// Closes it without deleting it: the caller keeps the window.
void HideTopWindow(TWindow* window);
// Shows the new window, then closes the old one (deleted at the next update when deleteOld)
// or hides it.
void SwitchTopWindow(TWindow* oldWindow, TWindow* newWindow, bool deleteOld);
// Moves an open top window to the top of the drawing and input order.
void BringTopWindowToFront(TWindow* window);
// The topmost open window that is not a window fader, or null.
TWindow* GetTopOpenWindow();

// Test seam until windows handle input: receives every record that DispatchInput gets.
void SetInputSinkForTesting(std::function<void(const SInputEvent&)> sink);
