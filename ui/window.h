// TWindow: the base of every screen element. The least the shell and the renderer need until
// the window framework is built: type identity, a virtual destructor, drawing and updating, the
// absolute rectangle, the flag word and the tree walks (a window without children).
#pragma once

#include <cstdint>

#include "foundation/rect.h"
#include "foundation/type_identity.h"

class TWindow;

namespace window_detail {
// The window whose subtree is being drawn.
inline TWindow* drawingWindow = nullptr;
}  // namespace window_detail

inline void SetDrawingWindow(TWindow* window) { window_detail::drawingWindow = window; }
// The window whose subtree is being drawn, or null.
inline TWindow* GetDrawingWindow() { return window_detail::drawingWindow; }

class TWindow {
public:
    virtual ~TWindow() {
        if (GetDrawingWindow() == this) SetDrawingWindow(nullptr);
    }
    ENGINE_ROOT_TYPE(TWindow)
    virtual void Draw() {}
    virtual void DrawAfterChildren() {}
    virtual void Update(float seconds) { (void)seconds; }

    // Moves the window so that its top-left corner is (x, y), keeping its size.
    void SetPosition(int x, int y) { rect_ = TRect(x, y, x + rect_.Width(), y + rect_.Height()); }
    void SetSize(int width, int height) { rect_ = TRect(rect_.left, rect_.top, rect_.left + width, rect_.top + height); }
    // The absolute rectangle on the logical screen.
    TRect GetRect() const { return rect_; }
    // A point of the window's own coordinates in its parent's (here the screen's).
    TPoint LocalToParent(const TPoint& point) const { return TPoint(point.x + rect_.left, point.y + rect_.top); }

    void SetFlags(std::uint32_t bits) { flags_ |= bits; }
    void ClearFlags(std::uint32_t bits) { flags_ &= ~bits; }
    bool HasFlags(std::uint32_t bits) const { return (flags_ & bits) != 0; }

    // Without camera handles a window is never zoomed or turned.
    bool IsCameraTransformed() const { return false; }

    // The window's own update, then its children's.
    void UpdateTree(float seconds) { Update(seconds); }
    // The window's drawing, its children's, then its after-children drawing.
    void RenderTree() {
        SetDrawingWindow(this);
        Draw();
        SetDrawingWindow(this);
        DrawAfterChildren();
    }

private:
    TRect rect_{0, 0, 1280, 768};
    std::uint32_t flags_ = 0;
};
