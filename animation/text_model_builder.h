// Text models built from values given in code. Stand-in until the builders that compose a MODEL
// element arrive: the values go straight into the model's style.
#pragma once

#include <string>

#include "foundation/color.h"

class CAnimator;
class CText;

CText* CreateTextModel(CAnimator* animator, const std::string& id, const std::string& text, const std::string& font,
                       float w, float h, float size, TColor color, const std::string& alignX,
                       const std::string& alignY, float linePadding);
// The same, with the texture named by the text ("auto").
CText* CreateTextModelEx(CAnimator* animator, const std::string& id, const std::string& text,
                         const std::string& font, float w, float h, float size, TColor color,
                         const std::string& alignX, const std::string& alignY, float linePadding);
