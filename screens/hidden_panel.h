// CHiddenPanel: the bottom panel of hidden-object scenes. It shows the task list of the open
// hidden-object view (attached by the view, owned by it) and, at its right end, one tool place:
// a strip of room for one item, into which a scene's script hands a tool that waits there to
// be taken into the hand. It lays itself out at the bottom centre from its background
// "hog_panel_back" of "hog_panel_move.xml", slides in with "go" and out with "back", and never
// slides out by itself.
#pragma once

#include <string>

#include "foundation/rect.h"
#include "foundation/vector.h"
#include "screens/panel.h"

class CHogContent;

class CHiddenPanel : public IPanel {
public:
    ENGINE_TYPE(CHiddenPanel, IPanel)
    // The tool strip at (800, 25)-(874, 112), the animator of the panel folder's atlas, the
    // size of its background, the slide between here and one panel height lower; shown, then
    // laid out.
    explicit CHiddenPanel(CQuest* quest);
    // The list is the view's: it is not deleted here.
    ~CHiddenPanel() override;

    // The background, the buttons and the tool strip, then the attached list.
    void Draw() override;
    // The slide and the strip, the layout when the screen size changed, then the attached list.
    void Update(float dt) override;
    // The buttons and the strip; with an item in the hand the cursor "apply" and the item's
    // picture under the mouse.
    bool OnMouseMove(const TPoint& point) override;
    // Slides in from where the panel stands when it stands lower than its shown place; the time
    // is 0.65 seconds for the full height.
    void Show() override;

    // Attaches the view's list (null detaches); drawing and updating follow at once.
    void SetHogList(CHogContent* list) { hogList_ = list; }
    CHogContent* GetHogList() const { return hogList_; }
    // Hands the named entity to the tool place, at once and without a flight; names that are no
    // entity do nothing. An entity taken from a view leaves the view's list (the place owns it).
    void AddTool(const std::string& name);
    // "collect_" + name to every task of the attached list.
    void Collect(const std::string& name);
    // The screen point of the attached list's task that targets the named item; nothing is
    // collected. (0, 0) without a list.
    TVec2 GetTaskPoint(const std::string& name) const;

    TPoint GetDropPoint() const { return dropPoint_; }
    TPoint GetHiddenCorner() const { return hiddenCorner_; }

private:
    void Layout();

    CHogContent* hogList_ = nullptr;
    TPoint dropPoint_{0, 0};
    TPoint hiddenCorner_{0, 0};
    TVec2 laidOut_;
    bool layoutDone_ = false;
};
