// CFog: the scene fog model (type "fog"). Until it is built, a model that loads nothing and draws nothing.
#pragma once

#include <string>

#include "animation/anim_model.h"

class CFog : public CAnimModel {
    ENGINE_TYPE(CFog, CAnimModel)
    CFog(CAnimator* animator, const std::string& id) : CAnimModel(animator, id) {}

    void LoadXml(TXmlNode&) override {}
    void Render() override {}
    void Update(float) override {}
};
