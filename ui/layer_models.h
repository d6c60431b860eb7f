// The models of a layout's layers. Stand-in until the layer-model builder arrives: one sprite or
// text model per layer, moved as one piece by the root "pos".
#pragma once

#include <string>
#include <vector>

#include "foundation/rect.h"
#include "foundation/vector.h"

class CAnimator;
struct TAtlasLayer;

TRect ComputeLayerBounds(const std::vector<TAtlasLayer>& layers, std::vector<TVec2>* offsets);
TRect BuildLayerModels(CAnimator* animator, const std::vector<TAtlasLayer>& layers, std::string suffix);
