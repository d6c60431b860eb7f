// The picture buttons of the panels: CButton<IPanel>, the button family over the panel window.
// IPanel::AddButton creates them; a click calls the panel's OnButton with the button's name.
#pragma once

#include "screens/panel.h"
#include "ui/button.h"

// A panel button updates its own animator and also its hover and click sounds, dropping one
// finished sound per frame, so that the sounds of a long session do not pile up in the button.
template <>
inline void CButton<IPanel>::Update(float dt) {
    animator_.Update(dt);
    this->UpdateEffects(dt);
}
