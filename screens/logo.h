// Logo: the start-up logo window shown above the main menu. The least the start-up needs until
// the game screens are built: it shows no picture, so its sequence ends at its first update,
// when it closes itself and releases the settings lock that the engine start took.
#pragma once

#include "ui/window.h"

class Logo : public TWindow {
public:
    ENGINE_TYPE(Logo, TWindow)
    Logo();

    void Update(float seconds) override;

private:
    bool finished_ = false;
};
