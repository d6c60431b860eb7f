// The layer-model builder: turns a layout (an atlas's layer list from "layers.xml") into the
// models of an animator, one sprite, text or progress model per layer, with a rig of common
// handle models that moves, scales, turns and fades the whole layout about its centre through
// four root handles ("pos.h", "scale.h", "angle.h", "trans.h"), while each layer L keeps its own
// offset ("L_pos.shift"), scale ("L_scale.mult") and transparency ("L_trans.mult").
//
// Layer names choose the model: "#..." none (the layer is skipped), "?$..." a text, "!!..." a
// vertical progress bar, "!..." a horizontal one, anything else a picture. A name beginning with
// "_" stays out of the layout bounds and keeps its model's texture. A model of the layer's name
// that the animator already holds is used as it is.
#pragma once

#include <string>
#include <vector>

#include "foundation/rect.h"
#include "foundation/vector.h"

class CAnimator;
struct TAtlasLayer;

// The layout bounds: the first layer's rectangle extended over every layer whose name does not
// begin with "#" or "_"; (0, 0, 0, 0) for no layers. With offsets, appends for every layer not
// beginning with "#", in file order, its centre's offset from the bounds' centre (halves
// truncated to whole pixels).
TRect ComputeLayerBounds(const std::vector<TAtlasLayer>& layers, std::vector<TVec2>* offsets);

// Builds the roots (those the animator lacks), then, unless the bounds are empty, the layer models
// and their rigs, orders the roots first and the pictures by layer, and updates the animator with
// 0. Returns the layout bounds. The suffix is accepted for the callers' sake and not used.
TRect BuildLayerModels(CAnimator* animator, const std::vector<TAtlasLayer>& layers, std::string suffix);
