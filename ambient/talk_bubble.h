// CTalkBubble: the speech-bubble model (type "talk_bubble"). Until it is built, a model that loads nothing and draws nothing.
#pragma once

#include <string>

#include "animation/anim_model.h"

class CTalkBubble : public CAnimModel {
    ENGINE_TYPE(CTalkBubble, CAnimModel)
    CTalkBubble(CAnimator* animator, const std::string& id) : CAnimModel(animator, id) {}

    void LoadXml(TXmlNode&) override {}
    void Render() override {}
    void Update(float) override {}
};
