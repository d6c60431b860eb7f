// TWindow: the base of every screen element. A rectangle on the logical 1280x768 screen with an
// ordered list of child windows, an animator of layer models, a flag word and optional camera
// handles that pan, zoom and turn everything the window draws.
//
// A child is either owned (handed over as std::unique_ptr, destroyed with the window) or
// attached (owned by another object, which keeps it; the window only lists it and lets go of it
// when it goes).
//
// The child list is the drawing order (first drawn first) and the reverse of the input order
// (the last child gets input first). Mouse handlers receive points in the window's local space;
// a handler that answers true has taken the event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "foundation/screen_size.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"

class CFloatHandle;
class CVectorHandle;
class TAtlas;
struct SInputEvent;

class TWindow {
public:
    // Flag bits.
    // The child list lost a child or was reordered since the window's update began.
    static constexpr std::uint32_t kListChanged = 1;
    // Modal while open as a top window.
    static constexpr std::uint32_t kModal = 2;
    // On a top window: the open window input is meant for; on any window: the pointer is over it.
    static constexpr std::uint32_t kActive = 4;
    // On the window manager: the next update ignores the modal filter once.
    static constexpr std::uint32_t kUpdateAllOnce = 8;
    // Its owner updates the window itself: the tree walk leaves out the window's own update
    // (its children still get theirs), so that it is not moved on twice a frame.
    static constexpr std::uint32_t kOwnerUpdated = 16;

    TWindow();
    // Clears the weak references to it, destroys the owned children in list order and lets go
    // of the attached ones, then takes the window out of its parent's child list and out of the
    // window manager's open and delete-later lists, so that deleting a window that is still a
    // child or a top window leaves nothing pointing at it.
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    ENGINE_ROOT_TYPE(TWindow)
    // Renders the layers.
    virtual void Draw();
    virtual void DrawAfterChildren() {}
    // Updates the layers; seconds since the last update.
    virtual void Update(float seconds);
    // Appends an owned child (taken from its former parent): the window destroys it with
    // itself. An attached child of this window becomes owned in its place. Answers the child.
    TWindow* AddChild(std::unique_ptr<TWindow> window);
    template <typename T>
    T* AddChild(std::unique_ptr<T> window) {
        T* child = window.get();
        AddChild(std::unique_ptr<TWindow>(std::move(window)));
        return child;
    }
    // Appends a child that another object owns (taken from its former parent) unless it is
    // already a child. A window that its former parent owned keeps being owned, by this window.
    void AttachChild(TWindow* window);
    // Takes the window out of the list (marking the list changed) when it is a child; its
    // absolute rectangle is recomputed either way. Answers the child's ownership when this
    // window owned it, else null.
    std::unique_ptr<TWindow> RemoveChild(TWindow* window);
    // True when the window is a child that this window owns.
    bool OwnsChild(const TWindow* window) const;
    virtual bool OnRightMouseDown(const TPoint& point);
    virtual bool OnMouseDown(const TPoint& point);
    virtual bool OnMouseUp(const TPoint& point);
    virtual bool OnMouseMove(const TPoint& point);
    virtual bool PreMouseDown(const TPoint& point);
    virtual bool PreMouseUp(const TPoint& point);
    virtual bool PreMouseMove(const TPoint& point);
    virtual bool OnKeyDown(int key);
    virtual bool OnChar(int key);
    // True when the screen point lies in the absolute rectangle (half-open).
    virtual bool HitTest(const TPoint& point);

    // ---- Geometry ----
    // Moves the local rectangle so that its top-left is (x, y), keeping its size.
    void SetPosition(int x, int y);
    void SetSize(int width, int height);
    TVec2 GetSize() const;
    // The top-left of the local rectangle.
    TPoint GetPosition() const { return TPoint(local_.left, local_.top); }
    // Relative to the parent's absolute top-left corner.
    TRect GetLocalRect() const { return local_; }
    // On the logical screen.
    TRect GetRect() const { return absolute_; }
    // Recomputes the absolute rectangle from the parent's (its camera not applied), then the
    // children's.
    void UpdateAbsoluteRect();

    std::string GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    void SetFlags(std::uint32_t bits) { flags_ |= bits; }
    void ClearFlags(std::uint32_t bits) { flags_ &= ~bits; }
    // True when any of the bits is set.
    bool HasFlags(std::uint32_t bits) const { return (flags_ & bits) != 0; }

    // ---- Child list ----
    TWindow* GetParent() const { return parent_; }
    const std::vector<TWindow*>& GetChildren() const { return children_; }
    bool HasChildren() const { return !children_.empty(); }
    // Moves the window to the end of its parent's child list.
    void BringToFront();
    // Moves the window to directly after the sibling; nothing without a parent or when the
    // sibling is not the parent's child.
    void PlaceAfter(TWindow* sibling);
    // The first direct child of that name, or null.
    TWindow* FindChild(const std::string& name) const;
    // The registry of the weak references (TWindowRef) to this window.
    TSafePointerInterface<TWindow*>& GetSafePointerInterface() { return references_; }

    // ---- Layers and camera ----
    CAnimator& GetLayers() { return layers_; }
    // Clears the layers, gives them the atlas, loads the animator file and binds the camera
    // to the handles of the "camera" model (none when the file has no camera).
    void LoadLayout(const std::string& file, TAtlas* atlas = nullptr);
    // All three handles, or three nulls to drop the camera. The handles are not owned.
    void SetCameraHandles(CVectorHandle* position, CFloatHandle* scale, CFloatHandle* angle);
    bool HasCamera() const { return cameraPosition_ != nullptr; }
    // True when the camera zooms (scale not 1) or turns (angle not 0).
    bool IsCameraTransformed() const;
    // Through the camera: moved by minus its position, scaled, turned, then moved to the screen
    // centre; results truncated toward zero. Unchanged without a camera.
    TPoint ApplyCamera(const TPoint& point) const;
    TPoint ApplyInverseCamera(const TPoint& point) const;
    // The inverse mapping without truncation.
    TVec2 ApplyInverseCameraF(const TVec2& point) const;
    TPoint ScreenToLocal(const TPoint& point) const;
    TPoint LocalToScreen(const TPoint& point) const;
    TPoint LocalToParent(const TPoint& point) const;
    TPoint ParentToLocal(const TPoint& point) const;

    // When false, the window draws outside its rectangle. True from construction.
    void SetClipToRect(bool clip) { clipToRect_ = clip; }
    bool IsClipToRect() const { return clipToRect_; }

    // ---- Tree walks ----
    // Hover end, own update (unless kOwnerUpdated), then the children's in order; stops early
    // when a child left or the list was reordered during the walk.
    void UpdateTree(float seconds);
    // Own drawing set-up and drawing, the children's, then the after-children drawing.
    void RenderTree();
    // Routes the event (mouse point in logical screen pixels) through the subtree; true when
    // some window handled it.
    bool DispatchEvent(const SInputEvent& event);
    // The renderer's transforms (logical screen to the viewport, the window's origin, its
    // camera) and its clip region.
    void SetupDrawTransform();
    // The clip region alone: the absolute rectangle (kept on the screen outside a
    // render-to-texture pass) through the camera, or no clipping when the window does not clip.
    void ApplyClipRegion();
    // The same as ApplyClipRegion: sets the clip region to the window's rectangle on screen.
    void DrawBounds() { ApplyClipRegion(); }

protected:
    // Sets only the window's parent pointer, leaving every child list alone: a fader gives the
    // windows it carries a parent before they are its children.
    static void SetParentPointer(TWindow* window, TWindow* parent) { window->parent_ = parent; }
    // Changes with every change of the child list.
    std::uint32_t GetListGeneration() const { return listGeneration_; }

    CAnimator layers_;

private:
    // The camera matrix, identity without a camera.
    void BuildCamera(float* out16) const;
    // A dying child leaves the list; an owned one gives up its ownership without being
    // destroyed again.
    void ForgetChild(TWindow* window);

    TRect local_{0, 0, kScreenWidth, kScreenHeight};
    TRect absolute_{0, 0, kScreenWidth, kScreenHeight};
    TWindow* parent_ = nullptr;
    std::uint32_t flags_ = 0;
    // The list order; the owned ones also sit in ownedChildren_, in no particular order.
    std::vector<TWindow*> children_;
    std::vector<std::unique_ptr<TWindow>> ownedChildren_;
    TSafePointerInterface<TWindow*> references_;
    std::string name_;
    CVectorHandle* cameraPosition_ = nullptr;
    CFloatHandle* cameraScale_ = nullptr;
    CFloatHandle* cameraAngle_ = nullptr;
    bool clipToRect_ = true;
    // Counts every change of the child list; a dispatch walk that sees it change stops, so it
    // never steps over a list a handler has altered.
    std::uint32_t listGeneration_ = 0;
};

// The window whose subtree is being drawn, or null.
void SetDrawingWindow(TWindow* window);
TWindow* GetDrawingWindow();

// The last pointer position in logical pixels, written by the window manager on every move.
TPoint GetMousePosition();
void SetMousePosition(const TPoint& point);
// The renderer's scale from logical pixels to client pixels, (1, 1) without a renderer.
TVec2 GetScreenScale();
