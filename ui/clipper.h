// TClipper: a window used only for its rectangle, which clips what is drawn inside it (a progress
// text reveals itself through one). It takes no mouse input and does not pass it on.
#pragma once

#include "ui/window.h"

class TClipper : public TWindow {
public:
    ENGINE_TYPE(TClipper, TWindow)
    TClipper() = default;

    // Not handled, and not passed to children.
    bool OnMouseDown(const TPoint&) override { return false; }
    bool OnMouseUp(const TPoint&) override { return false; }
    bool OnMouseMove(const TPoint&) override { return false; }
};
