/*
 * Writes a piece as its id, its values and any script, in place of the entity's own save, which is
 * not called.
 */
#include "scene/mini_game_entity.h"

#include "foundation/xml_node.h"

CMiniGameEntity::~CMiniGameEntity() = default;

void CMiniGameEntity::Save(TXmlNode& element) {
    element.SetAttribute("id", id_);
    for (const auto& [key, value] : values_) element.SetAttribute(key, value);
    if (scriptText_ != nullptr)
        if (TXmlNode* script = element.AddChild("SCRIPT")) script->SetContent(*scriptText_);
}
