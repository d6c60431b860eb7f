// CBaseEntity: the root of every clickable scene object: its id and kind, a map of string
// values, its Lua script, attached effects, a hit area, the hovered state and the registry of
// the weak pointers that refer to it (cleared when it dies).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "animation/attached_entity.h"
#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "foundation/type_identity.h"
#include "scene/effect_list.h"

class IScript;
class IView;
class IVisual;
class TXmlNode;

// The id of the entity whose script function Apply was called last.
extern std::string LastAppliedEntityId;

// Raised while the view loader reads the children of a MINI block of a view definition: the
// entities built meanwhile are not saved, hint-searched or applied to.
void SetReadingMiniBlock(bool reading);
bool IsReadingMiniBlock();

class CBaseEntity : public IAttachedEntity {
    ENGINE_ROOT_TYPE(CBaseEntity)
    // No id, no values, no script; the saved flag is the negation of the MINI-block flag.
    CBaseEntity();
    // Deletes the attached effects and the script, clears the values, then every weak pointer
    // to the entity.
    virtual ~CBaseEntity();
    CBaseEntity(const CBaseEntity&) = delete;
    CBaseEntity& operator=(const CBaseEntity&) = delete;

    // A click on the entity (point in its view's coordinates); nothing at the root.
    virtual bool Click(const TPoint& point);
    virtual bool OnMouseUp(const TPoint& point);
    // The previous and the current mouse point; true at the root.
    virtual bool OnMouseMove(const TPoint& previous, const TPoint& point);
    // Calls the script function with the non-empty arguments when the script defines it;
    // answers whether the result is "true".
    virtual bool RunScript(const std::string& name, const std::string& argument1,
                           const std::string& argument2);
    void Draw() override {}
    void Update(float) override {}
    virtual int GetLevel() const { return 0; }
    virtual int GetSubLevel() const { return 0; }
    // Inserts the pair or replaces the value of the key.
    virtual void SetValue(const std::string& key, const std::string& value);
    // The value, "" when the key is absent; never inserts.
    virtual std::string GetValue(const std::string& key) const;
    virtual void Save(TXmlNode&) {}
    virtual IVisual* GetVisual() const { return nullptr; }
    virtual IView* GetView() const { return nullptr; }

    std::string GetName() const { return id_; }
    std::string GetType() const { return type_; }
    bool IsSaved() const { return saved_; }
    bool TracksMouse() const { return tracksMouse_; }
    void SetTracksMouse(bool tracks) { tracksMouse_ = tracks; }
    bool IsHovered() const { return hovered_; }
    void SetHovered(bool hovered) { hovered_ = hovered; }
    const TRect& GetArea() const { return area_; }
    void SetArea(const TRect& area) { area_ = area; }
    const std::map<std::string, std::string>& GetValues() const { return values_; }
    // Inserts every value into the other entity; keys it has keep their values.
    void CopyValuesTo(CBaseEntity& other) const;

    // With a non-empty text, its first position in the script text, else -1 (also without a
    // script); with an empty text, 1 when the entity has a non-empty script text, else -1.
    int FindInScript(const std::string& text) const;
    const std::string* GetScriptText() const { return scriptText_.get(); }
    IScript* GetScript() const { return script_.get(); }

    // Attached effects, owned; updated and drawn with the entity.
    TEffectList& GetEffects() { return effects_; }
    void AddEffect(std::unique_ptr<CBaseEffect> effect) { effects_.push_back(std::move(effect)); }

    TSafePointerInterface<CBaseEntity*>& GetSafePointerInterface() { return registry_; }

protected:
    // The script call that both RunScript versions end in: the non-empty arguments are queued,
    // Apply records the id, and the function is called for a result.
    bool CallScriptFunction(const std::string& name, const std::string& argument1,
                            const std::string& argument2);
    // Whether the script text holds "function <name>(" and the script's states define a
    // function of that name (a definition inside a comment is not one).
    bool DefinesFunction(const std::string& name) const;

    std::string id_;
    std::string type_;
    bool saved_ = true;
    std::map<std::string, std::string> values_;
    // The text is declared before the script, so the script (which points at it) dies first.
    std::unique_ptr<std::string> scriptText_;
    std::unique_ptr<IScript> script_;
    bool tracksMouse_ = true;
    TEffectList effects_;
    TRect area_;
    bool hovered_ = false;

private:
    TSafePointerInterface<CBaseEntity*> registry_;
};
