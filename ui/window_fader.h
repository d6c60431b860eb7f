// The window faders: transition windows that bring other windows onto the screen and take them
// off again with an animation.
//
// A fader carries its windows first in a pending list, each either owned (handed over as
// std::unique_ptr, destroyed with the fader) or attached (its holder keeps it and shows it again
// later; the fader only lets go of it). It draws them into snapshot textures, shows that picture
// through the "window" model of its window set (its own layer animator) while "show" plays, and
// only when "show" has ended makes them its real children, with their ownership, so that they
// draw and take input normally. Hiding runs backwards: the children go back to the pending list,
// a new picture is taken and "hide" plays. Under everything the fade set (a second animator)
// plays "show" and "hide" in step with the window set.
//
// TWindowFader: the base. It never fills its snapshot textures, so its "window" model shows no
// picture; it stays open when "hide" ends and its owner closes it.
// TDialogFader: carries one dialog, drawn into a texture of the dialog's size; darkens the
// screen with "fade_menu.xml" and closes itself when "hide" ends, letting go of a dialog it does
// not own.
// TPauseFader: a dialog fader that pauses every sound for its lifetime.
// TAutoFader: a plain fader that closes itself when "hide" ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "foundation/safe_pointer.h"
#include "ui/window.h"
#include "ui/window_ref.h"

class TTexture;

// The full path of a fader file: "assets/effects/" then the name.
std::string FaderFilePath(const std::string& name);

class TWindowFader : public TWindow {
public:
    ENGINE_TYPE(TWindowFader, TWindow)
    // Loads the window set from the window file and the fade set from the fade file (full
    // paths, through the main asset map), then opens itself as a top window.
    TWindowFader(const std::string& windowFile, const std::string& fadeFile);
    // Empty sets; loads nothing and opens nothing.
    TWindowFader();
    // Destroys the owned windows still pending and lets go of the attached ones; the children
    // go with the window.
    ~TWindowFader() override;

    // The fade set, then the window set while there are no children (the live children draw
    // themselves after it).
    void Draw() override;
    // A requested hide first; then both sets advance, and the end of "show" or "hide" is
    // handled (see the .cpp).
    void Update(float seconds) override;
    // A press no carried window took asks for the hide.
    bool OnMouseDown(const TPoint& point) override;
    // Moves are not taken.
    bool OnMouseMove(const TPoint& point) override;

    // Takes the children back into the pending list, takes a new picture and plays "hide".
    // Nothing but clearing the request while there are no children.
    virtual void Hide();
    // While there are no children: the window joins the pending list, owned from now on, with
    // the fader as its parent, though not as a child. A window the fader declines is destroyed.
    // Answers the window when taken, else null.
    TWindow* AddPending(std::unique_ptr<TWindow> window);
    template <typename T>
    T* AddPending(std::unique_ptr<T> window) {
        T* pending = window.get();
        return AddPending(std::unique_ptr<TWindow>(std::move(window))) != nullptr ? pending : nullptr;
    }
    // The same for a window whose holder keeps it: the fader never destroys it, and a pending
    // window destroyed by its holder leaves the list.
    void AttachPending(TWindow* window);
    // Plays "show" on both sets and takes the picture; nothing while "show" is current.
    virtual void Show();
    // The hide runs at the start of the next update.
    virtual void RequestHide();
    // Closes the fader as a top window; it is deleted at the next window-manager update.
    virtual void Close();
    // Draws the pending windows into the two snapshot textures when both exist, then hands
    // them to the window set's "window" model when it is a back-sprite model.
    virtual void Snapshot();

    bool IsHideFinished() const { return hidden_; }
    bool IsShown() const { return shown_; }
    bool IsHideRequested() const { return hideRequested_; }
    // The pending windows in order.
    std::vector<TWindow*> GetPending() const;
    // The first pending window of that name, or null.
    TWindow* FindPending(const std::string& name) const;
    CAnimator& GetWindowSet() { return layers_; }
    CAnimator& GetFadeSet() { return fadeSet_; }
    const TSafePointer<TTexture*>& GetSnapshotTexture1() const { return snapshot1_; }
    const TSafePointer<TTexture*>& GetSnapshotTexture2() const { return snapshot2_; }

protected:
    // Steps 1 to 3 of the update: a requested hide, both sets advanced, and the end of "show"
    // (the pending windows become children). Answers the window set's current animation as it
    // was after the sets advanced, for the subclasses' handling of the end of "hide".
    CAnimator::CAnim* UpdateAndFinishShow(float seconds, bool markShown);
    // True when the animation exists, has that name and no longer plays.
    static bool HasEnded(CAnimator::CAnim* animation, const char* name);
    // Called when "show" has just ended and the pending windows have become children.
    virtual void OnShowFinished() {}
    // Takes the window into the pending list (owned when owned is set); false when declined.
    virtual bool TakePending(TWindow* window, std::unique_ptr<TWindow>& owned);
    // The pending windows become children, with their ownership, in order.
    void MovePendingToChildren();
    // The children go back to the pending list, with their ownership, in order.
    void MoveChildrenToPending();

    struct SPending {
        TWindowRef<TWindow> window;
        std::unique_ptr<TWindow> owned;  // null for an attached window
    };
    std::vector<SPending> pending_;
    TSafePointer<TTexture*> snapshot1_;
    TSafePointer<TTexture*> snapshot2_;
    CAnimator fadeSet_;
    bool hideRequested_ = false;
    bool shown_ = false;
    bool hidden_ = false;
};

class TDialogFader : public TWindowFader {
public:
    ENGINE_TYPE(TDialogFader, TWindowFader)
    // The window set from the window file (a full path), the fade set from "fade_menu.xml".
    // With an owner the fader becomes the owner's owned child (the quest's panel is brought
    // above it); without one it opens itself as a top window, which the window manager deletes
    // when it closes.
    TDialogFader(const std::string& windowFile, TWindow* owner);

    // The base steps with the end of "show" bringing the fader (and the quest's panel) to the
    // front; when "hide" ends while the fader has a parent, it closes itself.
    void Update(float seconds) override;
    // The dialog first; what it does not take starts the hide.
    bool OnMouseDown(const TPoint& point) override;
    // Sets the "default" cursor unless the cursor is "none"; taken.
    bool OnMouseMove(const TPoint& point) override;
    // Tells the dialog that it is being hidden, then the base hide.
    void Hide() override;

    // Draws the dialog alone, at (0, 0), into a render-target texture of its size, and hands it
    // to the window set's "window" sprite model.
    void Snapshot() override;

    TWindow* GetDialog() const { return dialog_; }
    TWindow* GetOwner() const { return owner_; }

protected:
    void OnShowFinished() override;
    // One dialog at a time: declined while a dialog is pending or shown. Centres the window
    // set's "window.pos" on the dialog.
    bool TakePending(TWindow* dialog, std::unique_ptr<TWindow>& owned) override;

private:
    TWindow* owner_ = nullptr;  // not owned
    TWindowRef<TWindow> dialog_;  // held through the pending list or the children
};

class TPauseFader : public TDialogFader {
public:
    ENGINE_TYPE(TPauseFader, TDialogFader)
    // The dialog fader, then every playing sound paused.
    TPauseFader(const std::string& windowFile, TWindow* owner);
    // Resumes the paused sounds.
    ~TPauseFader() override;
};

// No type identity of its own: it answers as a TWindowFader.
class TAutoFader : public TWindowFader {
public:
    // "window.xml" and "fade.xml" of the effects folder.
    TAutoFader();
    ~TAutoFader() override;
    // As the base, without marking the fader shown; when "hide" ends the fader closes itself.
    void Update(float seconds) override;
};

// The topmost open window when it is a window fader, or null.
TWindowFader* GetTopWindowFader();
bool IsFaderHideFinished(TWindowFader* fader);
