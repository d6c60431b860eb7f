/*
 * Turns an ordinary entity into an unpickable one, overriding any "pick" from its element.
 */
#include "scene/blocker.h"

CBlocker::CBlocker(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual) : CEntity(element, view, std::move(visual)) {
    type_ = "BLOCKER";
    CEntity::SetValue("pick", "false");
}

CBlocker::~CBlocker() = default;
