// IView: a scene view window that owns its entities, a name-to-string value map and its own
// effect list, and knows its quest and its layout atlas.
//
// So far the least that entities and effects need of a view: its quest and the hand, its atlas
// and size, its values, its entities (found by name, updated and drawn in list order) and its
// effect list. The scene-view issue adds loading, sorting, the mouse, saving and the view script.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/safe_pointer.h"
#include "scene/effect_list.h"
#include "ui/window.h"

class CBaseEntity;
class CQuest;
class TAtlas;

class IView : public TWindow {
public:
    ENGINE_TYPE(IView, TWindow)
    // A view of the full 1280 x 768 screen, named name, in that quest (may be null), laid out
    // by that atlas (not owned, may be null).
    IView(CQuest* quest, const std::string& name, TAtlas* atlas);
    // Deletes the effects, then the entities; then every weak pointer to the view is cleared.
    ~IView() override;

    CQuest* GetQuest() const { return quest_; }
    TAtlas* GetAtlas() const { return atlas_; }
    void SetAtlas(TAtlas* atlas) { atlas_ = atlas; }
    // The entity the quest holds in the hand, or null (also without a quest).
    CBaseEntity* GetHandEntity() const;

    void SetValue(const std::string& key, const std::string& value) { values_[key] = value; }
    // The value, "" when the key is absent; never inserts.
    std::string GetValue(const std::string& key) const;

    // Takes ownership of the entity and appends it (drawn last).
    CBaseEntity* AddEntity(std::unique_ptr<CBaseEntity> entity);
    // The first entity of that name, or null.
    CBaseEntity* FindEntity(const std::string& name) const;
    const std::vector<std::unique_ptr<CBaseEntity>>& GetEntities() const { return entities_; }

    TEffectList& GetEffects() { return effects_; }
    // The view's own effects, drawn after its entities.
    void DrawEffects();

    // Every entity in list order, then the effect list's walk.
    void Update(float seconds) override;
    // Every entity in list order, then the effects.
    void Draw() override;

    TSafePointerInterface<IView*>& GetSafePointerInterface() { return registry_; }

private:
    CQuest* quest_ = nullptr;
    TAtlas* atlas_ = nullptr;
    std::map<std::string, std::string> values_;
    std::vector<std::unique_ptr<CBaseEntity>> entities_;
    TEffectList effects_;
    TSafePointerInterface<IView*> registry_;
};
