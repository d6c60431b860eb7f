/*
 * Reads texts, whole numbers and the "entity" sprite model for the pieces, answering with a
 * fallback, zero or null when there is none.
 */
#include "minigames/piece_readers.h"

#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "scene/visual.h"

std::string AttributeOr(const TXmlNode& element, const char* name, const std::string& fallback) {
    const std::string value = element.GetAttribute(name);
    return value.empty() ? fallback : value;
}

int WholeAttribute(const TXmlNode& element, const char* name) {
    // The cast cuts toward zero, so "-1.5" gives -1.
    return static_cast<int>(StringToFloat(element.GetAttribute(name)));
}

CSpriteAnimModel* EntitySprite(IVisual* visual) {
    CAnimator* animator = visual != nullptr ? visual->GetAnimator() : nullptr;
    return animator != nullptr ? DynamicCast<CSpriteAnimModel>(animator->GetModel("entity")) : nullptr;
}
