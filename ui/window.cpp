/*
 * Keeps a tree of rectangles and walks it for updating, drawing and input; the first two go from
 * first child to last, input from last to first, so what is drawn on top answers first. One list
 * holds the order and a second the ownership of some of the same windows, and the two have to
 * change together. Adding, removing or reordering bumps a counter that ends a running input walk;
 * removing or reordering also sets a flag that ends a running update walk. Absolute rectangles are
 * cached and refreshed down the subtree. The camera maps forward for drawing, inversely for
 * pointer and clipping.
 */
#include "ui/window.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animation/handle.h"
#include "foundation/matrix.h"
#include "foundation/quad.h"
#include "foundation/renderer.h"
#include "foundation/screen_size.h"
#include "foundation/utilities.h"
#include "ui/input_event.h"
#include "ui/window_manager.h"

namespace {

// Not owned. RenderTree sets it before each of a window's two drawings, and the destructor nulls
// it when that window goes.
TWindow* drawingWindow = nullptr;
TPoint mousePosition;


TVec2 Transform(const TMatrix& matrix, const TVec2& point) {
    const TVec4 r = matrix.Transform(TVec4(point.x, point.y, 0.0f, 1.0f));
    return TVec2(r.x, r.y);
}

TPoint Truncated(const TVec2& point) { return TPoint(TruncToInt(point.x), TruncToInt(point.y)); }

}  // namespace

void SetDrawingWindow(TWindow* window) { drawingWindow = window; }
TWindow* GetDrawingWindow() { return drawingWindow; }

TPoint GetMousePosition() { return mousePosition; }
void SetMousePosition(const TPoint& point) { mousePosition = point; }

TVec2 GetScreenScale() {
    const TRenderer* renderer = GetRenderer();
    // The renderer keeps one scale for both axes.
    return renderer == nullptr ? TVec2(1.0f, 1.0f) : TVec2(renderer->Scale(), renderer->Scale());
}

TWindow::TWindow() { UpdateAbsoluteRect(); }

TWindow::~TWindow() {
    references_.ReleaseAll();
    // The children are let go of first, so that their own detaching finds no list to edit.
    std::vector<TWindow*> children;
    children.swap(children_);
    std::vector<std::unique_ptr<TWindow>> owned;
    owned.swap(ownedChildren_);
    for (TWindow* child : children) child->parent_ = nullptr;
    // The owned ones are destroyed in list order.
    for (TWindow* child : children) {
        // The slot is searched for because the two lists need not share an order: an attached
        // child that becomes owned later is appended to ownedChildren_ but keeps its place in
        // children_.
        for (std::unique_ptr<TWindow>& slot : owned) {
            if (slot.get() == child) slot.reset();
        }
    }
    owned.clear();
    if (drawingWindow == this) drawingWindow = nullptr;
    // By now children_ is empty, so the rectangle refresh inside RemoveChild touches this window
    // alone.
    if (parent_ != nullptr) parent_->ForgetChild(this);
    parent_ = nullptr;
    DropFromWindowLists(this);
}

void TWindow::Draw() { layers_.Render(); }

void TWindow::Update(float seconds) { layers_.Update(seconds); }

TWindow* TWindow::AddChild(std::unique_ptr<TWindow> window) {
    TWindow* child = window.get();
    if (child == nullptr || child == this) return nullptr;
    if (child->parent_ == this) {
        // Already owned here: the window is not to be held twice.
        if (OwnsChild(child)) static_cast<void>(window.release());
        else ownedChildren_.push_back(std::move(window));
        return child;
    }
    // A window that its former parent lists is only attached there: the caller held it.
    if (child->parent_ != nullptr) static_cast<void>(child->parent_->RemoveChild(child).release());
    children_.push_back(child);
    ownedChildren_.push_back(std::move(window));
    child->parent_ = this;
    // Only the counter changes, not kListChanged: an append leaves the earlier indices valid, so a
    // running update walk goes on and reaches the new child in the same pass.
    ++listGeneration_;
    child->UpdateAbsoluteRect();
    return child;
}

void TWindow::AttachChild(TWindow* window) {
    if (window == nullptr || window == this || window->parent_ == this) return;
    std::unique_ptr<TWindow> owned;
    // Ownership moves along with the window: if the former parent held it, the pointer is kept
    // here and stored below, otherwise it is null and the window is merely listed.
    if (window->parent_ != nullptr) owned = window->parent_->RemoveChild(window);
    children_.push_back(window);
    if (owned != nullptr) ownedChildren_.push_back(std::move(owned));
    window->parent_ = this;
    ++listGeneration_;
    window->UpdateAbsoluteRect();
}

// A caller that drops the result destroys the window if it was owned, so those that want it to
// live must keep or release the pointer.
std::unique_ptr<TWindow> TWindow::RemoveChild(TWindow* window) {
    if (window == nullptr) return nullptr;
    std::unique_ptr<TWindow> owned;
    const auto found = std::find(children_.begin(), children_.end(), window);
    if (found != children_.end()) {
        children_.erase(found);
        for (auto it = ownedChildren_.begin(); it != ownedChildren_.end(); ++it) {
            if (it->get() == window) {
                owned = std::move(*it);
                ownedChildren_.erase(it);
                break;
            }
        }
        window->parent_ = nullptr;
        SetFlags(kListChanged);
        ++listGeneration_;
    }
    // This has to follow the reset of parent_. A child at local (10, 20) in a parent at (100, 50)
    // goes from absolute (110, 70) back to (10, 20).
    window->UpdateAbsoluteRect();
    return owned;
}

void TWindow::ForgetChild(TWindow* window) {
    // Released, not destroyed: the window is in its destructor already.
    static_cast<void>(RemoveChild(window).release());
}

bool TWindow::OwnsChild(const TWindow* window) const {
    for (const std::unique_ptr<TWindow>& owned : ownedChildren_) {
        if (owned.get() == window) return true;
    }
    return false;
}

// With these defaults a plain window takes the presses, releases and moves that reach it, so
// nothing behind it sees them. The Pre hooks decline, which lets the children try first, and keys
// are passed on.
bool TWindow::OnRightMouseDown(const TPoint&) { return true; }
bool TWindow::OnMouseDown(const TPoint&) { return true; }
bool TWindow::OnMouseUp(const TPoint&) { return true; }
bool TWindow::OnMouseMove(const TPoint&) { return true; }
bool TWindow::PreMouseDown(const TPoint&) { return false; }
bool TWindow::PreMouseUp(const TPoint&) { return false; }
bool TWindow::PreMouseMove(const TPoint&) { return false; }
bool TWindow::OnKeyDown(int) { return false; }
bool TWindow::OnChar(int) { return false; }
bool TWindow::HitTest(const TPoint& point) { return absolute_.Contains(point.x, point.y); }

void TWindow::SetPosition(int x, int y) {
    local_ = TRect(x, y, x + local_.Width(), y + local_.Height());
    UpdateAbsoluteRect();
}

void TWindow::SetSize(int width, int height) {
    local_.right = local_.left + width;
    local_.bottom = local_.top + height;
    UpdateAbsoluteRect();
}

TVec2 TWindow::GetSize() const {
    return TVec2(static_cast<float>(local_.Width()), static_cast<float>(local_.Height()));
}

// Relies on the parent's absolute rectangle being current, which is why the recursion runs from
// the top down. A parent at (100, 50) and a local rectangle (10, 20, 60, 40) give (110, 70, 160,
// 90).
void TWindow::UpdateAbsoluteRect() {
    const int width = local_.Width();
    const int height = local_.Height();
    absolute_.left = local_.left;
    absolute_.top = local_.top;
    if (parent_ != nullptr) {
        absolute_.left += parent_->absolute_.left;
        absolute_.top += parent_->absolute_.top;
    }
    absolute_.right = absolute_.left + width;
    absolute_.bottom = absolute_.top + height;
    for (TWindow* child : children_) child->UpdateAbsoluteRect();
}

void TWindow::BringToFront() {
    if (parent_ == nullptr) return;
    std::vector<TWindow*>& siblings = parent_->children_;
    // A window already in front changes nothing, so calling this again does not cut a running walk
    // short.
    if (!siblings.empty() && siblings.back() == this) return;
    const auto found = std::find(siblings.begin(), siblings.end(), this);
    // Having a parent does not prove being listed there, since SetParentPointer sets the pointer
    // alone.
    if (found == siblings.end()) return;
    siblings.erase(found);
    siblings.push_back(this);
    parent_->SetFlags(kListChanged);
    ++parent_->listGeneration_;
}

void TWindow::PlaceAfter(TWindow* sibling) {
    if (parent_ == nullptr || sibling == nullptr || sibling == this) return;
    std::vector<TWindow*>& siblings = parent_->children_;
    if (std::find(siblings.begin(), siblings.end(), sibling) == siblings.end()) return;
    const auto self = std::find(siblings.begin(), siblings.end(), this);
    if (self == siblings.end()) return;
    siblings.erase(self);
    // The sibling is looked up again because the erase may have shifted it and invalidated
    // iterators. In the list A, B, C, D, placing A after C gives B, C, D and then B, C, A, D.
    siblings.insert(std::find(siblings.begin(), siblings.end(), sibling) + 1, this);
    parent_->SetFlags(kListChanged);
    ++parent_->listGeneration_;
}

TWindow* TWindow::FindChild(const std::string& name) const {
    for (TWindow* child : children_) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

void TWindow::LoadLayout(const std::string& file, TAtlas* atlas) {
    // The camera pointers may lead to handles held by layers_, so they are dropped before Clear
    // can take those away.
    SetCameraHandles(nullptr, nullptr, nullptr);
    layers_.Clear();
    layers_.SetAtlas(atlas);
    layers_.LoadFromFile(file, false);
    auto* position = DynamicCast<CVectorHandle>(layers_.GetHandle("camera.pos"));
    auto* scale = DynamicCast<CFloatHandle>(layers_.GetHandle("camera.scale"));
    auto* angle = DynamicCast<CFloatHandle>(layers_.GetHandle("camera.angle"));
    // The camera is all three handles or none: a partial one would leave a handle to read as
    // missing in the middle of a mapping.
    if (position != nullptr && scale != nullptr && angle != nullptr) SetCameraHandles(position, scale, angle);
}

void TWindow::SetCameraHandles(CVectorHandle* position, CFloatHandle* scale, CFloatHandle* angle) {
    // Setting or dropping all three together is what lets HasCamera test the position alone before
    // the other two are used.
    if (position == nullptr || scale == nullptr || angle == nullptr) {
        cameraPosition_ = nullptr;
        cameraScale_ = nullptr;
        cameraAngle_ = nullptr;
        return;
    }
    cameraPosition_ = position;
    cameraScale_ = scale;
    cameraAngle_ = angle;
}

bool TWindow::IsCameraTransformed() const {
    return (cameraScale_ != nullptr && cameraScale_->Get() != 1.0f) ||
           (cameraAngle_ != nullptr && cameraAngle_->Get() != 0.0f);
}

// The steps apply in the order written. With position (100, 50), scale 2 and angle 0, the point
// (110, 60) becomes (10, 10), then (20, 20), then (660, 404). The last step moves to the middle of
// the 1280x768 screen.
void TWindow::BuildCamera(float* out16) const {
    TMatrix m;
    if (HasCamera()) {
        const TVec2 position = cameraPosition_->GetValue();
        m.Translate(-position.x, -position.y);
        m.ScaleUniform(cameraScale_->Get());
        m.Rotate(cameraAngle_->Get());
        m.Translate(640.0f, 384.0f);
    }
    std::copy(m.m, m.m + 16, out16);
}

TPoint TWindow::ApplyCamera(const TPoint& point) const {
    if (!HasCamera()) return point;
    TMatrix m;
    BuildCamera(m.m);
    return Truncated(Transform(m, TVec2(static_cast<float>(point.x), static_cast<float>(point.y))));
}

TVec2 TWindow::ApplyInverseCameraF(const TVec2& point) const {
    if (!HasCamera()) return point;
    const TVec2 position = cameraPosition_->GetValue();
    // A zero zoom draws everything onto the screen centre and has no inverse; every point is
    // taken back to the camera position, which is what lies under the centre.
    if (cameraScale_->Get() == 0.0f) return position;
    // Undoes BuildCamera's steps in reverse order, so a change there needs its counterpart here.
    // With the same position (100, 50) and scale 2, (660, 404) becomes (20, 20), (10, 10) and then
    // (110, 60).
    TMatrix m;
    m.Translate(-640.0f, -384.0f);
    m.Rotate(-cameraAngle_->Get());
    m.ScaleUniform(1.0f / cameraScale_->Get());
    m.Translate(position.x, position.y);
    return Transform(m, point);
}

TPoint TWindow::ApplyInverseCamera(const TPoint& point) const {
    if (!HasCamera()) return point;
    // Truncation goes toward zero, so -0.5 and 0.5 both become 0, and a trip through both mappings
    // can end a pixel off.
    return Truncated(ApplyInverseCameraF(TVec2(static_cast<float>(point.x), static_cast<float>(point.y))));
}

TPoint TWindow::ScreenToLocal(const TPoint& point) const {
    // The window's origin comes off before the camera is undone; LocalToScreen does the reverse.
    // Parent cameras play no part, because absolute_ is summed from plain offsets.
    return ApplyInverseCamera(TPoint(point.x - absolute_.left, point.y - absolute_.top));
}

TPoint TWindow::LocalToScreen(const TPoint& point) const {
    const TPoint p = ApplyCamera(point);
    return TPoint(p.x + absolute_.left, p.y + absolute_.top);
}

TPoint TWindow::LocalToParent(const TPoint& point) const {
    const TPoint p = ApplyCamera(point);
    return TPoint(p.x + local_.left, p.y + local_.top);
}

TPoint TWindow::ParentToLocal(const TPoint& point) const {
    return ApplyInverseCamera(TPoint(point.x - local_.left, point.y - local_.top));
}

void TWindow::UpdateTree(float seconds) {
    const TPoint p = ScreenToLocal(GetMousePosition());
    // Ends the hover that DispatchEvent began. The handler gets one last move with a point outside
    // the window, by which it can tell that the pointer has left.
    if (HasFlags(kActive) && !HasFlags(kModal)) {
        const bool inside = p.x >= 0 && p.x <= local_.Width() && p.y >= 0 && p.y <= local_.Height();
        if (!inside) {
            ClearFlags(kActive);
            OnMouseMove(p);
        }
    }
    // Only a change made during this walk ends it early: a change made before it (a view
    // switch between two frames) must not cost the later children their update.
    const TRenderer* renderer = GetRenderer();
    // During a render-to-texture pass this walk may be nested in another over the same window. The
    // flag is then left alone, since clearing it would hide a change from the outer loop.
    const bool outerWalk = renderer == nullptr || !renderer->IsRenderingToTexture();
    if (outerWalk) ClearFlags(kListChanged);
    if (!HasFlags(kOwnerUpdated)) Update(seconds);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        children_[i]->UpdateTree(seconds);
        // After a removal the index no longer fits the list: if A leaves A, B, C, index 1 is C and
        // B would be passed over. The walk stops instead, and the children not yet reached wait
        // for the next call.
        if (HasFlags(kListChanged)) break;
    }
    if (outerWalk) ClearFlags(kListChanged);
}

void TWindow::RenderTree() {
    SetDrawingWindow(this);
    SetupDrawTransform();
    Draw();
    // By index: a drawing that changes the list never steps past its end.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RenderTree();
    // The children have left their own transforms and clip region in the renderer, so this
    // window's are set again before the second drawing.
    SetDrawingWindow(this);
    SetupDrawTransform();
    DrawAfterChildren();
}

// Keys are offered to the children wherever the pointer is, then to this window. Mouse events pass
// the Pre hook, the children under the point and then the window's own handler. A child's handler
// that answers false must leave this window alive, because its members are read afterwards.
bool TWindow::DispatchEvent(const SInputEvent& event) {
    const bool key = event.type == SInputEvent::Char || event.type == SInputEvent::KeyDown;
    const std::uint32_t generation = listGeneration_;
    if (key) {
        for (std::size_t i = children_.size(); i-- > 0;) {
            if (children_[i]->DispatchEvent(event)) return true;
            // A handler changed this list: the walk ends rather than step over it.
            if (listGeneration_ != generation) break;
        }
        // A changed list ends only the walk over the children; this window's own handler still
        // gets the event.
        return event.type == SInputEvent::Char ? OnChar(event.key) : OnKeyDown(event.key);
    }

    const TPoint p = ScreenToLocal(TPoint(event.x, event.y));
    switch (event.type) {
        case SInputEvent::LeftDown: if (PreMouseDown(p)) return true; break;
        case SInputEvent::LeftUp: if (PreMouseUp(p)) return true; break;
        case SInputEvent::MouseMove: if (PreMouseMove(p)) return true; break;
        default: break;
    }
    // A Pre hook may itself have altered the list, in which case the children are left out.
    if (listGeneration_ == generation) {
        for (std::size_t i = children_.size(); i-- > 0;) {
            TWindow* child = children_[i];
            // The test is made at every level, so the part of a window that sticks out of a parent
            // skipped by this test gets no mouse events.
            if (child->absolute_.Contains(event.x, event.y) && child->DispatchEvent(event)) return true;
            if (listGeneration_ != generation) break;
        }
    }
    switch (event.type) {
        case SInputEvent::LeftDown: return OnMouseDown(p);
        case SInputEvent::RightDown: return OnRightMouseDown(p);
        case SInputEvent::LeftUp: return OnMouseUp(p);
        case SInputEvent::MouseMove:
            // Reached only when no child took the move, so a window covered by one that did is not
            // marked as hovered.
            SetFlags(kActive);
            return OnMouseMove(p);
        default: return false;
    }
}

void TWindow::SetupDrawTransform() {
    TRenderer* renderer = GetRenderer();
    if (renderer == nullptr) return;
    TMatrix projection;
    if (renderer->IsRenderingToTexture()) {
        // A texture pass keeps the projection already set in the renderer; only the view and world
        // are replaced.
        projection = renderer->GetTransform(0);
    } else {
        const TVec2 backBuffer = GetBackBufferSize();
        const TVec2 scale = GetScreenScale();
        const TRect viewport = GetViewportRect();
        // The logical size stands in for a missing back buffer size, which would otherwise divide
        // by zero.
        const float w = backBuffer.x > 0.0f ? backBuffer.x : kScreenWidth;
        const float h = backBuffer.y > 0.0f ? backBuffer.y : kScreenHeight;
        projection.m[0] = scale.x * 2.0f / w;
        // Negative because y grows downward on screen and upward in clip space. With a 1280x768
        // back buffer, scale 1 and the viewport at (0, 0), y = 0 maps to 1 and y = 768 to -1,
        // while x = 640 maps to 0.
        projection.m[5] = -scale.y * 2.0f / h;
        projection.m[10] = -1.0f;
        projection.m[12] = 2.0f * static_cast<float>(viewport.left) / w - 1.0f;
        projection.m[13] = 1.0f - 2.0f * static_cast<float>(viewport.top) / h;
    }
    TMatrix world;
    // The half pixel makes up for pixel centres lying on whole coordinates; a window at left 100
    // starts at 99.5, the outer edge of its first column.
    world.Translate(static_cast<float>(absolute_.left) - 0.5f, static_cast<float>(absolute_.top) - 0.5f);
    TMatrix view;
    BuildCamera(view.m);
    renderer->SetTransforms(projection, view, world);
    ApplyClipRegion();
}

void TWindow::ApplyClipRegion() {
    TRenderer* renderer = GetRenderer();
    if (renderer == nullptr) return;
    if (!clipToRect_) {
        // The clip region stays in the renderer from one window to the next, so a window that does
        // not clip has to switch it off.
        renderer->DisableClipping();
        return;
    }
    const float left = static_cast<float>(absolute_.left), top = static_cast<float>(absolute_.top);
    const float right = static_cast<float>(absolute_.right), bottom = static_cast<float>(absolute_.bottom);
    // The corners go row by row, top-left, top-right, bottom-left, bottom-right, not round the
    // edge.
    TQuad quad(TVec2(left, top), TVec2(right, top), TVec2(left, bottom), TVec2(right, bottom));
    // Kept on the screen. The low bound is the outer edge of the first pixel column and row:
    // their centres lie on 0, so a bound of 0 or above would cut them from every window at the
    // screen's edge, and a bound of exactly 0 would put the edge through the origin, where it
    // makes no plane.
    if (!renderer->IsRenderingToTexture()) quad.Clamp(-0.5f, -0.5f, kScreenWidth, kScreenHeight);
    // Through the inverse camera, so that the region stays where the rectangle is on screen
    // while the camera moves what is drawn.
    for (TVec2& corner : quad.corners) corner = ApplyInverseCameraF(corner);
    renderer->SetClipQuad(quad);
}
