// The tutorial: a view's TUTOR element becomes a CTutorEntity, an invisible entity whose value
// "state" names the step on screen. Setting "state" builds the step from the STATE element of
// that name: arrows (CTutorArrow), click areas with their own small Lua scripts (CTutorArea) and
// a text window with a skip text and a close button (CTutorWindow). While a tutorial window
// exists, values "blocked" under action keys hold those actions back (IsBlockedByTutorial).
//
// Step changes are gentle: a new "state" while a step is on screen first lets the window and
// the arrows play "hide", then clears the step and builds the new one (not while the diary is
// open). Skipping ends the tutorial for the player ("disable_tutor" = "true" in the player's
// profile); so does saving the view that holds it. In the game mode "expert" the tutorial
// entity takes no value at all and shows nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "scene/base_entity.h"
#include "scene/tutorial_arrow.h"
#include "ui/dialog.h"

class CLuaStatePool;
class CQuest;
class CSpriteAnimModel;
class CText;
class CTutorWindow;
class IView;
class TXmlNode;

// Whether the running tutorial step blocks the action of that key (an entity's id, "panel",
// "diary", "medalion", "hint"): a tutorial window exists and its entity's value of the key is
// "blocked". False without a tutorial window, whatever the values say.
bool IsBlockedByTutorial(const std::string& key);

// One click area of a step: a HUD model's picture, else a screen rectangle, and the area's own
// one-state script whose OnClick runs when a click lands in it.
struct CTutorArea {
    CTutorArea();
    ~CTutorArea();
    CTutorArea(const CTutorArea&) = delete;
    CTutorArea& operator=(const CTutorArea&) = delete;

    TRect rect;
    std::unique_ptr<CLuaStatePool> script;
    CSpriteAnimModel* sprite = nullptr;  // the HUD's, not owned
};

class CTutorEntity : public CBaseEntity {
public:
    // The dialogs folder of the tutorial window and the arrow.
    static constexpr const char* kFolder = "assets/dialogs/tutorial/";

    // Keeps a copy of the element; every attribute but "id" becomes a value in document order
    // (a "state" attribute starts that step at once); the last SCRIPT child is the script.
    CTutorEntity(TXmlNode& element, IView* view);
    // Clears the step, then the element, then the base.
    ~CTutorEntity() override;

    bool Click(const TPoint&) override { return false; }
    void Draw() override {}
    // Area clicks, arrows finding their entities, and the step change once all is hidden.
    void Update(float seconds) override;
    int GetLevel() const override { return 1000; }
    int GetSubLevel() const override { return 0; }
    // Nothing in the game mode "expert". "state" builds a step (at once when none is on
    // screen, else after the hide); a skipped tutorial takes only the empty state. A non-empty
    // value under an arrow's id hides that arrow.
    void SetValue(const std::string& key, const std::string& value) override;
    // "state" reads empty while no tutorial window exists.
    std::string GetValue(const std::string& key) const override;
    // Ends the tutorial for the player (Close) and writes nothing.
    void Save(TXmlNode& element) override;
    IView* GetView() const override { return view_; }

    // Builds the step of that name from the kept element.
    void ActivateState(const std::string& name);
    // The arrows and the window start "hide".
    void HideAll();
    // Empties the "hide" values, forgets the arrows (deleting those no entity took), deletes the
    // areas and the window.
    void Clear();
    // The window's mouse-down point, tested against the areas on the second update after it.
    void StoreClick(int x, int y);
    // The skip: state empty, "disable_tutor" = "true" in the player's profile, "disabled" =
    // "true".
    void Close();
    // The window draws the overall arrows last.
    void DrawOverallArrows();

    CTutorWindow* GetWindow() const { return window_.get(); }
    const std::vector<CTutorArrow*>& GetArrows() const { return arrows_; }
    const std::vector<std::unique_ptr<CTutorArea>>& GetAreas() const { return areas_; }
    const std::string& GetPendingState() const { return pendingState_; }

    // Called by an arrow that dies (its entity deleted it).
    void ForgetArrow(CTutorArrow* arrow);

private:
    void BuildArrow(TXmlNode& element);
    void BuildArea(TXmlNode& element);
    CQuest* GetQuest() const;
    // Whether a step (window or arrows) is still kept.
    bool HasStep() const { return window_ != nullptr || !arrows_.empty(); }

    IView* view_ = nullptr;
    bool loading_ = false;
    std::unique_ptr<CTutorWindow> window_;
    // Every arrow of the step; those no entity took yet are also in ownArrows_.
    std::vector<CTutorArrow*> arrows_;
    std::vector<std::unique_ptr<CTutorArrow>> ownArrows_;
    std::unique_ptr<TXmlNode> element_;
    std::string pendingState_;
    TPoint clickPoint_{0, 0};
    bool delay_ = false;
    std::vector<std::unique_ptr<CTutorArea>> areas_;
};

// The text window of a step: a full-screen dialog of the folder "tutorial/" with the text
// "_$text", the skip text "_$skip" and the close button on its panel "podlogka". Presses pass
// through it to the windows below; moves over its panel take the "default" cursor.
class CTutorWindow : public TDialog {
public:
    // The panel's top-left at the position; plays "show" and becomes the current window.
    CTutorWindow(CTutorEntity* entity, const std::string& label, const TPoint& position);
    // No longer current; the entity forgets it when it did not delete it itself.
    ~CTutorWindow() override;

    static CTutorWindow* GetCurrent();

    // The layers, the buttons, then the entity's overall arrows.
    void Draw() override;
    // The dialog's update, then the window goes to the front of its parent.
    void Update(float seconds) override;
    // The buttons; the point is stored for the areas; the skip text skips unless "hide" plays.
    // Always false: the press goes on to the windows below.
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    // The buttons, the skip text's hover colour, and over the panel the "default" cursor (true).
    bool OnMouseMove(const TPoint& point) override;
    // "close" skips.
    void OnCommand(const std::string& name) override;

    // Starts the animation unless it is current.
    void SetAnimation(const std::string& name);
    // "hide" is current and no longer plays (or the folder has no "hide" and it was asked for).
    bool IsHidden();

    CTutorEntity* GetEntity() const { return entity_; }
    CText* GetSkipText() const { return skipText_; }
    const TRect& GetSkipRect() const { return skipRect_; }
    const TRect& GetPanelRect() const { return panelRect_; }
    bool IsSkipHovered() const { return skipHovered_; }

private:
    friend class CTutorEntity;
    CTutorEntity* entity_;
    CText* skipText_ = nullptr;  // a model of the layers
    bool skipHovered_ = false;
    bool hideAsked_ = false;
    TRect skipRect_;
    TRect panelRect_;
};
