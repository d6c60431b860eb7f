// CSoundModel: plays one sound of the animator, driven by its "state" handle (type "sound"). Until it is built, a model that loads nothing and draws nothing.
#pragma once

#include <string>

#include "animation/anim_model.h"

class CSoundModel : public CAnimModel {
    ENGINE_TYPE(CSoundModel, CAnimModel)
    CSoundModel(CAnimator* animator, const std::string& id) : CAnimModel(animator, id) {}

    void LoadXml(TXmlNode&) override {}
    void Render() override {}
    void Update(float) override {}
};
