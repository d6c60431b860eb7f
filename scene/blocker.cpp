#include "scene/blocker.h"

CBlocker::CBlocker(TXmlNode& element, IView* view, IVisual* visual) : CEntity(element, view, visual) {
    type_ = "BLOCKER";
    CEntity::SetValue("pick", "false");
}

CBlocker::~CBlocker() = default;
