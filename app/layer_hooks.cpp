// The answers of the window tree and the quest that lower layers ask for through hooks they
// declare, registered as the program loads so that the game and every test program have them.
#include "media/texture.h"
#include "media/texture_ref.h"
#include "quest/quest.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "ui/cursor_manager.h"
#include "ui/window.h"

namespace {

bool DrawingWindowIsCameraTransformed() {
    const TWindow* window = GetDrawingWindow();
    return window != nullptr && window->IsCameraTransformed();
}

// The "apply" cursor shows the picture of the visual of the entity the quest holds in the hand.
void ShowQuestHandItem() {
    CQuest* quest = CQuest::GetCurrent();
    CBaseEntity* entity = quest != nullptr ? quest->GetHandEntity() : nullptr;
    auto* held = DynamicCast<CEntity>(entity);
    auto* visual = held != nullptr ? DynamicCast<CVisual>(held->GetVisual()) : nullptr;
    if (visual == nullptr) return;
    const TTextureRef* picture = visual->GetEntityTexture();
    ShowHandItemPicture(visual->GetSize(), picture != nullptr ? *picture : TTextureRef(),
                        entity->GetValue("cursor") == "none");
}

const bool registered = (SetCameraTransformQuery(&DrawingWindowIsCameraTransformed),
                         SetHandItemHook(&ShowQuestHandItem), true);

}  // namespace
