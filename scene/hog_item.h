// CHogItem: the thing the player looks for in a hidden-object scene (type "HOG"). It belongs to
// one task of the scene's task list (its value "hog"), answers clicks and script calls only
// while that task is the quest's current one and the list has made it active, writes its own
// Pick or Apply script when its definition gives none, and once found draws only its picture,
// hands itself to the found effect and, when its "done" animation has ended, flies to its task.
#pragma once

#include <memory>
#include <string>

#include "foundation/safe_pointer.h"
#include "foundation/vector.h"
#include "scene/entity.h"

class TTexture;

class CHogItem : public CEntity {
    ENGINE_TYPE(CHogItem, CEntity)
    // The entity of a HOG element, not found and inactive; with "effect" = "hide" the visual
    // plays the effects folder's "hog.xml", and a view whose "click_mode" is "full" gives the
    // item the same value.
    CHogItem(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);

    // Only while active: the entity's click. An item that waits for a tool ("tool" set, "pick"
    // = "false") takes no click with an empty hand and hands a held item to its Apply.
    bool Click(const TPoint& point) override;
    // Runs only while the quest's current hidden-object task is the item's "hog", "go" is not
    // "true" and the item is active; otherwise false and nothing runs.
    bool RunScript(const std::string& name, const std::string& argument1,
                   const std::string& argument2) override;
    // Not found: the entity's drawing. Found: only the picture model "entity".
    void Draw() override;
    // The entity's update; then, once the "done" animation has ended and the picture has
    // started to split (state 2), the flight to the task list starts (state 3, once).
    void Update(float seconds) override;
    // The text and script given; without a text, the item's own Pick, or with a "tool" value
    // its own Apply (and "pick" = "false").
    void SetScript(std::unique_ptr<std::string> text, std::unique_ptr<IScript> script) override;

    // The sparkle models "part5" then "part4", drawn by the found effect above the scene.
    void DrawParts();
    // Found; counted in the scene's task list; the found effect and the click sound go to the
    // view (its own list in a close-up, else the quest's).
    void MarkFound();
    // The picture of the entity the item replaces: the texture's source rectangle becomes the
    // "entity" texture under "<view>!<id>", and the visual moves to the position (truncated).
    void SetRenderTexture(const TSafePointer<TTexture*>& texture, const TRect& source, const TVec2& position);

    bool IsFound() const { return found_; }
    // Cleared by the flight when it ends.
    void SetFound(bool found) { found_ = found; }
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }

private:
    // An item that waits for a tool: the held item's Apply reaches it although "pick" is "false".
    bool WaitsForTool() const;
    // Whether the quest's current task, "go" and the activity let the item run a script.
    bool Answers() const;

    bool found_ = false;
    bool active_ = false;
};
