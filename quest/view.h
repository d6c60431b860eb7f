// IView: a scene view window: the scene's entities in draw order, a name-to-string value map,
// its own effect list and Lua script, the counts of playing clips and animations that block
// input, and the drawing of the entities around the layer animator.
// CView: the view every definition produces: its kind and type, the background picture, the
// mouse handling (hover, cursor, click, the hand), the LINKS data, saving as a definition node
// and the questions the hint search asks a view. Hidden-object views and mini-game views derive
// from it. Reading a definition (the constructor, LoadExtra, Load, LoadLinks) lives in
// quest/view_loader.cpp.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/safe_pointer.h"
#include "scene/effect_list.h"
#include "ui/window.h"

class CBaseEntity;
class CQuest;
class CVisual;
class IScript;
class TAtlas;
class TXmlNode;
struct SHintAnswer;

// The inner rectangle lies inside the outer one (each edge within it or on its edge).
bool RectContains(const TRect& outer, const TRect& inner);

// Draw order of entities: by level, then by sub-level; a null entry never comes first.
bool CompareEntityDrawOrder(const CBaseEntity* a, const CBaseEntity* b);

class IView : public TWindow {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&IView::TypeId); }
    // Answers only for its own id: a view does not answer as a plain window.
    bool IsKindOf(TTypeId id) const override { return id == &IView::TypeId; }

    // Empty lists and map, no script, counts and flags 0; the value "loaded" = "true".
    IView();
    // Deletes the pending deletions and every entity, then the script; then every weak pointer
    // to the view is cleared.
    ~IView() override;

    // Draws the entities.
    void Draw() override;
    // Draws the effects when the view's "type" is "base" (a close-up's frame draws them).
    void DrawAfterChildren() override;
    // Layers, input blocking, entities (unless frozen), then at most one finished effect leaves.
    void Update(float seconds) override;
    bool OnMouseDown(const TPoint& point) override = 0;
    bool OnMouseMove(const TPoint& point) override = 0;
    // Taken.
    bool OnMouseUp(const TPoint& point) override;

    virtual bool IsBusy() { return false; }
    // The view's open sub-window and open popup: nothing opens either, so both answer false.
    virtual bool HasOpenChild() { return false; }
    virtual bool HasOpenPopup() { return false; }
    // Called by a close-up's frame when it starts hiding the view.
    virtual void Prewarm() {}
    virtual bool HasPlayingClips() { return playingClips_ > 0; }
    virtual bool HasPlayingAnimations() { return playingAnimations_ > 0; }
    // Takes ownership, appends and re-sorts; answers the entity.
    virtual CBaseEntity* AddEntity(std::unique_ptr<CBaseEntity> entity);
    // The first entity of that id, or null.
    virtual CBaseEntity* FindEntity(const std::string& name) const;
    // Into the view's own list when toView, else to the quest.
    virtual void AddEffect(std::unique_ptr<CBaseEffect> effect, bool toView) = 0;
    virtual CQuest* GetQuest() const = 0;
    // Calls the view script's global function when the text mentions its name and the script
    // defines it; true when it answers "true".
    virtual bool RunScript(const std::string& name, const std::string& argument1,
                           const std::string& argument2);
    virtual void Load(TXmlNode& element) = 0;
    virtual void LoadExtra(TXmlNode& definition) = 0;
    // Puts entities whose value "finished" is "true" into their final state.
    virtual void CheckFinished();
    virtual void DrawEffects();
    // Entities in list order, the layer animator just before the first entity above the
    // background level; nothing while the scene is frozen.
    virtual void DrawEntities();
    // The entities whose "outofborder" is "true".
    virtual void DrawOutOfBorder();
    virtual void SetValue(const std::string& name, const std::string& value);
    virtual std::string GetKind() const = 0;
    virtual void Save(TXmlNode& element) = 0;
    // Every value as an attribute, in key order.
    virtual void SaveValues(TXmlNode& element);
    virtual CBaseEntity* GetHandEntity() const = 0;
    virtual void OnOpen();
    virtual void OnClose();
    virtual bool OnHintPick(bool perform) = 0;
    virtual bool ApplyHand(const std::string& itemId, bool markAll) = 0;

    // The value, "" when absent; never inserts.
    std::string GetValue(const std::string& name) const;
    const std::map<std::string, std::string>& GetValues() const { return values_; }

    // Out of the list without deleting (the caller owns it from then on); null when it is not
    // in the list.
    std::unique_ptr<CBaseEntity> RemoveEntity(CBaseEntity* entity);
    // Out of the list and deleted at the start of the next update.
    void DeleteEntity(CBaseEntity* entity);
    // The hand is emptied instead when the entity is the held one.
    std::unique_ptr<CBaseEntity> RemoveEntityOrHand(CBaseEntity* entity);
    void DeleteEntityOrHand(CBaseEntity* entity);
    // Stable sort by draw order.
    void SortEntities();
    const std::vector<std::unique_ptr<CBaseEntity>>& GetEntities() const { return entities_; }

    void BeginClip() { ++playingClips_; }
    void EndClip() { if (playingClips_ > 0) --playingClips_; }
    void BeginAnimation() { ++playingAnimations_; }
    void EndAnimation() { if (playingAnimations_ > 0) --playingAnimations_; }
    bool IsInputBlocked() const { return inputBlocked_; }
    bool IsMouseHeld() const { return mouseHeld_; }

    int GetBackgroundLevel() const { return backgroundLevel_; }
    TAtlas* GetAtlas() const { return atlas_; }
    void SetAtlas(TAtlas* atlas) { atlas_ = atlas; }
    const std::string& GetScriptText() const { return scriptText_; }
    IScript* GetScript() const { return script_.get(); }

    TEffectList& GetEffects() { return effects_; }

    TSafePointerInterface<IView*>& GetSafePointerInterface() { return registry_; }

    // True while the current view effect forbids view activity.
    static bool IsSceneFrozen();

protected:
    // Replaces the script text and builds the view script from it (two states).
    void SetScript(const std::string& text, CQuest* quest);

    std::vector<std::unique_ptr<CBaseEntity>> pendingDeletions_;
    TPoint lastMousePoint_;
    bool mouseHeld_ = false;
    bool entityListChanged_ = false;
    // The text is declared before the script, so the script (which points at it) dies first.
    std::string scriptText_;
    std::unique_ptr<IScript> script_;
    std::map<std::string, std::string> values_;
    bool inputBlocked_ = false;
    int playingClips_ = 0;
    int playingAnimations_ = 0;
    int backgroundLevel_ = 0;
    TEffectList effects_;
    std::vector<std::unique_ptr<CBaseEntity>> entities_;
    TAtlas* atlas_ = nullptr;

private:
    TSafePointerInterface<IView*> registry_;
};

class CView : public IView {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CView::TypeId || IView::IsKindOf(id); }

    // Builds the view from its definition: name, type, geometry, values, children, background.
    // The quest's atlas registered under the view's name is the layout; atlas is the one the
    // quest loaded for it (used when the quest has none registered).
    CView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    // The blank scratch view "load_icon": type "base", kind "VIEW", no script.
    CView(CQuest* quest, TAtlas* atlas);
    ~CView() override;

    // After the base: the hover follows the mouse, and the camera of a finished start animation
    // is dropped with every layer model but the background.
    void Update(float seconds) override;
    bool OnRightMouseDown(const TPoint& point) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    void AddEffect(std::unique_ptr<CBaseEffect> effect, bool toView) override;
    CQuest* GetQuest() const override { return quest_; }
    void Load(TXmlNode& element) override;
    void LoadExtra(TXmlNode& definition) override;
    void CheckFinished() override { IView::CheckFinished(); }
    void DrawEntities() override { IView::DrawEntities(); }
    std::string GetKind() const override { return kind_; }
    // The view's state as a definition element (E named by GetKind), with the hint attributes.
    void Save(TXmlNode& element) override;
    CBaseEntity* GetHandEntity() const override;
    void OnOpen() override;
    void OnClose() override;
    bool OnHintPick(bool perform) override;
    bool ApplyHand(const std::string& itemId, bool markAll) override;
    // One VIEW child with "name" per linked view.
    virtual void SaveLinks(TXmlNode& element);
    // Reads a LINKS element; any other element is ignored.
    virtual void LoadLinks(TXmlNode& element);
    // The hint queries: whether the view has something to pick, or a place for the item, and why.
    virtual SHintAnswer HasHintTarget();
    virtual SHintAnswer ExplainApply(const std::string& itemId);
    // The hint's mark on an entity: a sparkle into this view's effects while the automatic hint
    // runs, else a hint flight into the quest's effects.
    void MarkHintTarget(CBaseEntity* entity);

    // Places a visual on a layout layer: its picture (unless the layer name begins with "_"),
    // draw level, position and size. "view!layer" takes the layer of another view's atlas.
    void AttachEntityTo(const std::string& layerReference, CVisual* visual, const std::string& model);
    // The layer animator's "background.pos" := (width / 2, height / 2), then an update by 0.
    void CenterBackground(int width, int height);
    // The camera swirl of the script command SetViewEffect: the view's window tree, updated
    // first, is captured into the 1024 x 768 render targets "view_effect1" and "view_effect2",
    // and a CCameraDizzyEffect over them at the background's position joins the view's own
    // effects, which freezes the view for its first 2.3 seconds.
    // It takes the command's two strings and a flag, and uses none of them.
    void StartDizzyEffect(const std::string& first, const std::string& second, bool toView);
    // Whether no blocker of a higher level covers the entity's whole rectangle.
    bool IsEntityUncovered(CBaseEntity* entity, const std::vector<CBaseEntity*>& blockers) const;

    const std::string& GetType() const { return type_; }
    const std::vector<std::string>& GetLinkedViews() const { return linkedViews_; }
    const std::vector<std::string>& GetApplyIds() const { return applyIds_; }
    const std::vector<std::pair<std::string, std::string>>& GetPaths() const { return paths_; }
    CBaseEntity* GetHoveredEntity() const { return hovered_.Get(); }
    CHandle* GetBackgroundModel() const { return backgroundModel_; }

protected:
    // For the view classes that set their own kind.
    void SetKind(const std::string& kind) { kind_ = kind; }
    // The hovered entity loses its hovered flag and the pointer is cleared.
    void DropHover();
    // The view's blockers in list order.
    std::vector<CBaseEntity*> CollectBlockers() const;

    std::string type_;
    std::string kind_ = "VIEW";
    CQuest* quest_ = nullptr;
    std::vector<std::string> linkedViews_;
    std::vector<std::string> applyIds_;
    std::vector<std::pair<std::string, std::string>> paths_;
    CHandle* backgroundModel_ = nullptr;
    TSafePointer<CBaseEntity*> hovered_;

private:
    // Builds the background model from the "back" item(s) and puts it first among the layers.
    void CreateBackground();
    // Creates the scene object of an ENTITY-like element.
    void LoadEntityElement(TXmlNode& element, const std::string& id);
    // Reads the VISUAL element's ANIMATOR and ATTR children into the visual.
    void LoadVisualElement(TXmlNode& element, CVisual* visual);
    // The prefixed script text and a new one-state script for an entity.
    std::pair<std::unique_ptr<std::string>, std::unique_ptr<IScript>> MakeEntityScript(const std::string& text,
                                                                                       const std::string& id);
    // The element's "level" and "sub_level" for a visual the element produced.
    void ApplyLevel(TXmlNode& element, CVisual* visual);
};
