// TWindowFader and TDialogFader: the windows that fade other windows in and out. The least the
// shell needs until faders are built: their type identity.
#pragma once

#include "ui/window.h"

class TWindowFader : public TWindow {
public:
    ENGINE_TYPE(TWindowFader, TWindow)
    bool IsHideFinished() const { return hideFinished_; }

private:
    bool hideFinished_ = false;
};

class TDialogFader : public TWindowFader {
public:
    ENGINE_TYPE(TDialogFader, TWindowFader)
};

// The topmost open window when it is a window fader, or null.
TWindowFader* GetTopWindowFader();
bool IsFaderHideFinished(TWindowFader* fader);
