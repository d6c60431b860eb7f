/*
 * Keeps the current view effect in one unowned pointer, shared by all instances.
 */
#include "scene/view_effect.h"

namespace {
CViewEffect* currentViewEffect = nullptr;
}

CViewEffect::CViewEffect() { currentViewEffect = this; }

CViewEffect::~CViewEffect() { currentViewEffect = nullptr; }

CViewEffect* CViewEffect::GetCurrent() { return currentViewEffect; }
