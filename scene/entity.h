// CEntity: the entity that the views hold: it owns its visual and its Lua script, knows its
// view, turns clicks into the script calls Pick and Apply, reports the end of its animations to
// its script (OnComplete), updates and draws its attached effects, and saves itself as an
// element of the form it was loaded from. Every entity kind derives from it.
#pragma once

#include <memory>
#include <string>

#include "scene/base_entity.h"
#include "scene/visual.h"

// The Lua text of an entity's script as its entity runs it: the text unchanged when it already
// assigns myId, else with the prefix myId='<id>';myView='<view>'; in front. The names are
// written as Lua string literals, so a quote, a backslash or a line break in a name neither
// breaks the text nor changes what it does; an ordinary name gives exactly the quoted name.
std::string MakeEntityScriptText(const std::string& text, const std::string& id, const std::string& viewName);

class CEntity : public CBaseEntity {
    ENGINE_TYPE(CEntity, CBaseEntity)
    // The view loader's constructor: id from the element's "id", type "ENTITY", every other
    // attribute set as a value in document order (with the side effects of CEntity::SetValue),
    // then the "cent_x"/"cent_y" pivot applied so that the picture stays in place. The
    // element's children are the loader's. The visual may be null.
    CEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);
    // An entity no definition describes: id, type "ENTITY", no values.
    CEntity(const std::string& id, IView* view, std::unique_ptr<IVisual> visual);
    // The visual, then the script, then its text; then the base.
    ~CEntity() override;

    // Tutorial gate, hit test, value "pick"; then Pick with an empty hand, else Apply with the
    // held item's id.
    bool Click(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    // Hovered := the hit test at the point; the hover highlight follows it.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    // The entity's script call: the quest's script-call context is emptied and this entity
    // becomes the current script entity; Apply without its own function on a pickable entity
    // becomes Pick; without a script, "no_talk" or a pickable Apply picks the entity up.
    bool RunScript(const std::string& name, const std::string& argument1,
                   const std::string& argument2) override;
    // The visual when the draw flag is set, then the attached effects.
    void Draw() override;
    // The visual, the OnComplete report of an animation that stopped, then the effects' walk.
    void Update(float seconds) override;
    int GetLevel() const override;
    int GetSubLevel() const override;
    // The base's set, then the side effects of "draw" and "area".
    void SetValue(const std::string& key, const std::string& value) override;
    // "id", the values in key order, a SCRIPT child with the whole text, a VISUAL child.
    void Save(TXmlNode& element) override;
    IVisual* GetVisual() const override { return visual_.get(); }
    IView* GetView() const override { return view_; }

    // "entity.center" of the visual.
    virtual void SetCenter(float x, float y);
    // Either may be null; the current ones are deleted, text first.
    virtual void SetScript(std::unique_ptr<std::string> text, std::unique_ptr<IScript> script);
    // The hover highlight of close-up entrances and interesting entities (nothing in the
    // "expert" game mode): off deletes the attached shine; on re-reads the area of an attached
    // one (when "shine" is not the id) or attaches a new one when the view's atlas has the
    // layout item "shine" + the area name ("area", else "shine", else the id).
    virtual void ShowShine(bool on);

    void SetView(IView* view) { view_ = view; }
    // Area first, then the visual's bounds ("click_mode" "full") or its precise test.
    bool HitTest(const TPoint& point);
    // Shows or hides every attached shine.
    void UpdateHoverHighlight(bool hovered);
    // Deletes every attached effect.
    void ClearEffects() { effects_.clear(); }
    bool IsDrawn() const { return draw_; }
    // The visual as a CVisual, or null.
    CVisual* GetCVisual() const;

private:
    void ApplyArea(const std::string& value);

    std::unique_ptr<IVisual> visual_;
    IView* view_ = nullptr;
    bool draw_ = true;
};
