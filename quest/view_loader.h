// The entity-kind hook of the view loader: the function that makes the entity of an ENTITY-like
// element (ENTITY, HOG, BUTTONMAIN, PLANT, BLOCKER, ENLIGHT) and of the ANIM, TUTOR, TEXT,
// SCROLLTEXT and CLIP elements, by element name. The loader reads the element's visual, script,
// level and the values it acts on around the call; the kind reads the rest of the element.
//
// Each element name makes its own class (ENTITY a CEntity, HOG a CHogItem, ENLIGHT a CLightEntity
// ...); a registered factory answers first. A name that no class answers gets a plain entity of
// its element's type, which stands, draws, answers clicks and saves back under that name.
#pragma once

#include <memory>
#include <string>

class CEntity;
class IView;
class IVisual;
class TXmlNode;

using TEntityKindFactory = std::unique_ptr<CEntity> (*)(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);

// The kind's factory replaces the plain entity for that element name from now on.
void RegisterEntityKind(const std::string& elementName, TEntityKindFactory factory);
// The entity of the element, holding the visual (which may be null).
std::unique_ptr<CEntity> CreateEntityOfKind(const std::string& elementName, TXmlNode& element, IView* view,
                                            std::unique_ptr<IVisual> visual);
