/*
 * Gives a camera's handles their place in the tree and their start values: the constructor hangs
 * five of them under the camera so that paths can reach them, and LoadXml sets each from the
 * element or from its fallback.
 */
#include "animation/camera.h"

#include "foundation/utilities.h"
#include "foundation/xml_node.h"

namespace {

// The pair of attributes as whole numbers when both are given, else the fallback.
TVec2 WholePair(const TXmlNode& node, const char* x, const char* y, const TVec2& fallback) {
    const std::string textX = node.GetAttribute(x);
    const std::string textY = node.GetAttribute(y);
    // One attribute alone counts for nothing: x of 100 without y gives the whole fallback (640,
    // 384), not (100, 384).
    if (textX.empty() || textY.empty()) return fallback;
    return TVec2(static_cast<float>(StringToInt(textX)), static_cast<float>(StringToInt(textY)));
}

float FloatOr(const TXmlNode& node, const char* name, float fallback) {
    const std::string text = node.GetAttribute(name);
    return text.empty() ? fallback : StringToFloat(text);
}

}  // namespace

CCamera::CCamera(const std::string& id) : CHandle(id) {
    AddChild(&size_);
    AddChild(&pos_);
    AddChild(&shift_);
    AddChild(&scale_);
    AddChild(&angle_);
}

void CCamera::LoadXml(TXmlNode& node) {
    const TVec2 screenCentre(640.0f, 384.0f);
    size_.SetValue(WholePair(node, "size_x", "size_y", screenCentre));
    pos_.SetValue(WholePair(node, "x", "y", screenCentre));
    shift_.SetValue(WholePair(node, "shift_x", "shift_y", TVec2()));
    scale_.Set(FloatOr(node, "scale", 1.0f));
    angle_.Set(FloatOr(node, "angle", 0.0f));
}
