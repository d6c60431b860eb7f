// The walk that every owner of an effect list makes once a frame, and the list's drawing.
#pragma once

#include <memory>
#include <vector>

#include "media/base_effect.h"

using TEffectList = std::vector<std::unique_ptr<CBaseEffect>>;

// Walks the list from the front: the first effect found finished is deleted and removed and the
// walk ends there, so at most one finished effect leaves the list per frame and the effects
// behind it wait for the next frame; any other effect is updated with dt, and the walk also ends
// when that update changed the number of effects in the list (effects it added or removed are
// first seen on the next frame). With keepFinished (a render-to-texture pass is running) no
// effect is removed and finished ones are updated like the others.
void UpdateEffectList(TEffectList& effects, float dt, bool keepFinished = false);

// Draws every effect in list order. Indexed, so an effect's drawing that appends to the list
// cannot invalidate the walk.
void DrawEffectList(const TEffectList& effects);
