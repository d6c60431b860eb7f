// CHiddenPanel: the bottom panel of hidden-object scenes. It shows the task list of the open
// hidden-object view (attached by the view, owned by it) and, at its right end, one tool place:
// a strip of room for one item, into which a scene's script hands a tool that waits there to
// be taken into the hand. It is an inventory panel that keeps the inventory panel's slide-in,
// drawing, cursor rule and buttons, but lays itself out from its own background
// "hog_panel_back" of "hog_panel_move.xml" without a scrolling strip, has no scroll buttons
// and never slides out by itself.
#pragma once

#include <string>

#include "foundation/rect.h"
#include "foundation/vector.h"
#include "screens/quest_panel.h"

class CHogContent;

class CHiddenPanel : public CQuestPanel {
public:
    ENGINE_TYPE(CHiddenPanel, CQuestPanel)
    // The tool strip at (800, 25)-(874, 112), the animator of the panel folder's atlas, the
    // size of its background; shown and laid out; then the plain slide between there and one
    // panel height lower (the inventory panel's Show rewrites "go" when it slides in).
    explicit CHiddenPanel(CQuest* quest);
    // The list is the view's: it is not deleted here.
    ~CHiddenPanel() override;

    // The inventory panel's drawing (the tool strip is clipped to nothing), then the attached
    // list.
    void Draw() override;
    // The slide and the strip, the layout when the screen size changed, then the attached list.
    // No hover rule and no timed slide-out.
    void Update(float dt) override;

    // Attaches the view's list (null detaches); drawing and updating follow at once.
    void SetHogList(CHogContent* list) { hogList_ = list; }
    CHogContent* GetHogList() const { return hogList_; }
    // Hands the named entity to the tool place, at once and without a flight; names that are no
    // entity do nothing. An entity taken from a view leaves the view's list (the place owns it);
    // any other stays with its owner (the inventory's place) and is only shown.
    void AddTool(const std::string& name);
    // "collect_" + name to every task of the attached list.
    void Collect(const std::string& name);
    // The screen point of the attached list's task that targets the named item; nothing is
    // collected. (0, 0) without a list.
    TVec2 GetTaskPoint(const std::string& name) const;

private:
    void Layout();

    CHogContent* hogList_ = nullptr;
};
