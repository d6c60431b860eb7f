// TWindow: the base of every screen element. The least the shell needs until the window
// framework is built: type identity, a virtual destructor, drawing and updating.
#pragma once

#include "foundation/type_identity.h"

class TWindow {
public:
    virtual ~TWindow() = default;
    ENGINE_ROOT_TYPE(TWindow)
    virtual void Draw() {}
    virtual void Update(float seconds) { (void)seconds; }
};
