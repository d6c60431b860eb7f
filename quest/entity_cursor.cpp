// The cursor the player sees over an entity: the entity's own "cursor_over", or what a dry run
// of its Pick shows the script would do (open a close-up or a hidden-object scene: "lupa"; go
// to another full scene: "away"; take or give something: "hand"), else "six" when the entity
// asks for it, else none.
#include "foundation/xml_node.h"
#include "quest/quest.h"
#include "screens/quest_hud.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/tutorial.h"

std::string CQuest::GetEntityCursor(CBaseEntity* entity) {
    if (entity == nullptr || IsBlockedByTutorial(entity->GetName())) return std::string();
    IView* view = entity->GetView();
    if (view == nullptr || view->HasPlayingClips() || view->HasPlayingAnimations()) return std::string();
    if (hud_ != nullptr && hud_->IsTalkDialogRunning()) return std::string();
    const std::string cursorOver = entity->GetValue("cursor_over");
    if (!cursorOver.empty()) return cursorOver;

    ClearScriptCallContext();
    CEntity* target = DynamicCast<CEntity>(entity);
    if (target == nullptr) return std::string();

    // The entity may die in its own script: it is only touched while the weak pointer holds.
    TSafePointer<CBaseEntity*> guard(entity);
    auto dryRun = ScopedDryRun(this);
    const std::string type = target->GetType();
    if (target->GetValue("pick") != "false" && (type == "ENTITY" || type == "ANIM"))
        target->RunScript("Pick", std::string(), std::string());
    if (guard.Get() == nullptr) return std::string();

    const bool blocked = IsBlockedByTutorial(target->GetName());
    // The answer with its shine and its "auto_cursor"; the dry run ends first, so neither is
    // refused as a change made during it.
    auto choose = [&](const std::string& cursor, bool shine) {
        dryRun.Restore();
        target->ShowShine(shine);
        target->SetValue("auto_cursor", cursor);
        return cursor;
    };
    if (!lastOpenedView_.empty()) {
        if (const TXmlNode* definition = FindDefinition(lastOpenedView_)) {
            const bool fullScene = definition->GetAttribute("type") == "base" && !definition->IsName("HOG");
            if (fullScene) {
                if (definition->GetAttribute("name") == "micro") return choose("lupa", true);
                return choose("away", false);
            }
            if (!blocked) return choose("lupa", true);
        }
    } else if (!blocked && (!pickMarker_.empty() || !acquireMarker_.empty())) {
        dryRun.Restore();
        target->SetValue("auto_cursor", "hand");
        return "hand";
    }
    target->ShowShine(false);
    dryRun.Restore();
    return target->GetValue("cursor") == "six" ? "six" : std::string();
}
