// CViewEffect: the base of the effects that can freeze the view they play in. While the current
// view effect answers false to AllowsViewActivity, views neither draw nor update their entities
// and take no mouse input.
#pragma once

#include "media/base_effect.h"

class CViewEffect : public CBaseEffect {
    ENGINE_TYPE(CViewEffect, CBaseEffect)
    // Becomes the current view effect.
    CViewEffect();
    // Leaves no current view effect, whether or not this one was it.
    ~CViewEffect() override;

    virtual bool AllowsViewActivity() { return true; }

    // The view effect constructed last, or null once any view effect has been destroyed.
    static CViewEffect* GetCurrent();
};
