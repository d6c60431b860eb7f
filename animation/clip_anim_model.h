// CClipAnimModel: plays one clip, driven by its "state" handle (type "clip"). Until it is built, a model that loads nothing and draws nothing.
#pragma once

#include <string>

#include "animation/anim_model.h"

class CClipAnimModel : public CAnimModel {
    ENGINE_TYPE(CClipAnimModel, CAnimModel)
    CClipAnimModel(CAnimator* animator, const std::string& id) : CAnimModel(animator, id) {}

    void LoadXml(TXmlNode&) override {}
    void Render() override {}
    void Update(float) override {}
};
