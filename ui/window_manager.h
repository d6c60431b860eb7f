// TWindowManager: the single root window; every open top window is its child, and every input
// record reaches the windows through it.
//
// Around it live the open-window list (the open top windows, bottom to top, in the order they
// were first shown; what GetTopOpenWindow and GetFirstModalTopWindow read) and the delete-later
// list (closed windows, deleted at the start of the next update so that no window is deleted
// while it is still in use). The manager's child list holds the same windows and decides the
// drawing and input order.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "ui/input_event.h"
#include "ui/window.h"

class TWindowManager : public TWindow {
public:
    ENGINE_TYPE(TWindowManager, TWindow)
    // Registers itself as the window manager.
    TWindowManager();
    // Lets go of the children without deleting them, then deletes every open and every
    // closed-but-not-yet-deleted window.
    ~TWindowManager() override;

    // Advances the cursor, deletes the closed windows, then updates the top windows in order;
    // while a modal window is open only the modal ones, unless flag 8 asks for one full update.
    void Update(float seconds) override;
    // The top windows bottom first, then the cursor over everything.
    void Draw() override;
    void DrawAfterChildren() override { DrawCursor(); }
    void DrawCursor();
    // Maps mouse points from client pixels onto the logical screen (truncated toward zero),
    // tracks the buttons, Shift and Ctrl, moves the cursor, and routes the record through the
    // window tree, or only to the active modal window while one is open.
    void DispatchInput(const SInputEvent* event);

    bool IsShiftDown() const { return shiftHeld_; }
    bool IsCtrlDown() const { return ctrlHeld_; }
    bool IsLeftButtonDown() const { return leftHeld_; }
    bool IsRightButtonDown() const { return rightHeld_; }

    const std::vector<TWindow*>& OpenWindows() const { return open_; }
    const std::vector<TWindow*>& WindowsToDelete() const { return deleteLater_; }

private:
    friend void ShowTopWindow(TWindow* window);
    friend void CloseTopWindow(TWindow* window);
    friend void HideTopWindow(TWindow* window);
    friend void DetachTopWindow(TWindow* window);
    friend void DropFromWindowLists(TWindow* window);
    // Steps 1 to 3 of closing: out of the tree and the list, inactive, the first modal window
    // left made active when the window was modal.
    void TakeOut(TWindow* window);

    bool leftHeld_ = false;
    bool rightHeld_ = false;
    bool shiftHeld_ = false;
    bool ctrlHeld_ = false;
    std::vector<TWindow*> open_;
    std::vector<TWindow*> deleteLater_;
};

TWindowManager* GetWindowManager();
// Creates the window manager and the cursor manager.
void CreateWindowManager();
// Deletes every window, then saves the settings through the shutdown hooks unless a game quest
// was deleted with them (its destructor saves).
void DestroyWindowManager();

// What the window manager's shutdown asks of the game: whether a game quest exists, and the
// settings save. The application registers them; without them the shutdown saves nothing.
class IShutdownHooks {
public:
    virtual ~IShutdownHooks() = default;
    virtual bool HasGameQuest() const = 0;
    virtual void SaveSettings() = 0;
};
void SetShutdownHooks(IShutdownHooks* hooks);
IShutdownHooks* GetShutdownHooks();

// Opens the window as a top window (the last child: drawn on top, first to get input) and makes
// it the active one. An already open window keeps its place; only its active flag changes.
void ShowTopWindow(TWindow* window);
// Closes the window and deletes it at the next update (once, however often it is closed).
void CloseTopWindow(TWindow* window);
// Makes a window and opens it as a top window (a fader that opens itself keeps its place). The
// window manager owns it from then on and deletes it when it closes; the answer is only used.
template <typename T, typename... Args>
T* OpenTopWindow(Args&&... args) {
    T* window = new T(std::forward<Args>(args)...);  // the manager's from here on, see above
    ShowTopWindow(window);
    return window;
}
// Closes it without deleting it: the caller keeps the window.
void HideTopWindow(TWindow* window);
// Shows the new window, then closes the old one (deleted at the next update when deleteOld)
// or hides it.
void SwitchTopWindow(TWindow* oldWindow, TWindow* newWindow, bool deleteOld);
// Takes the window out of the manager's children, leaving it on the open-window list.
void DetachTopWindow(TWindow* window);
// The last window of the open-window list that is not a window fader, or null.
TWindow* GetTopOpenWindow();
// The last non-fader window below the last one of the open-window list, or null.
TWindow* GetSecondTopOpenWindow();
// The bottom-most open window with the modal flag, or null.
TWindow* GetFirstModalTopWindow();
// Called by a window's destructor: forgets the window on the open and delete-later lists.
void DropFromWindowLists(TWindow* window);

// Test seam: receives every record that DispatchInput gets, as it arrives (before mapping).
void SetInputSinkForTesting(std::function<void(const SInputEvent&)> sink);
