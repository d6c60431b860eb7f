// CSoundEffect: plays one sound once and reports itself finished when it has ended.
//
// Until sound playback exists this is the least its users need: it remembers the sound's name and
// reports itself finished at once, as a sound of no length would, so that the effect lists that
// hold it (buttons, faded dialogs) stay short.
#pragma once

#include <string>

#include "scene/base_effect.h"

class CSoundEffect : public CBaseEffect {
    ENGINE_TYPE(CSoundEffect, CBaseEffect)
    explicit CSoundEffect(const std::string& name) : name_(name) { SetFinished(true); }

    const std::string& GetSoundName() const { return name_; }

private:
    std::string name_;
};
