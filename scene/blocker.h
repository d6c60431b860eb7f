// CBlocker (BLOCKER): an entity that shields what lies under it. The view stops passing presses
// and mouse moves to the entities below one that the point hits, and the hint logic does not
// point at entities it covers. It is never picked, so a click never runs its script.
#pragma once

#include "scene/entity.h"

class CBlocker : public CEntity {
    ENGINE_TYPE(CBlocker, CEntity)
    // The element's values; type "BLOCKER"; "pick" := "false".
    CBlocker(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);
    ~CBlocker() override;
};
