// CQuestPanel: the inventory panel of ordinary scenes. It lays itself out at the bottom centre of
// the canvas from the size of its background "quest_panel_back" (of "quest_panel_move.xml" in
// the effects folder, pictures from the panel folder's atlas), slides up when the mouse reaches
// its 45-pixel lip and back down once the mouse is elsewhere and the panel has not been in use
// for two seconds, keeps the drop point where picked items fly in, keeps the cursor on "apply"
// with the held item's picture under the mouse, and clips the strip to a fixed window. Its
// content is the inventory strip (CActivePanel); the quest adds the scroll buttons
// "button_left" and "button_right".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/rect.h"
#include "foundation/vector.h"
#include "screens/panel.h"

class CActivePanel;
class TClipper;

class CQuestPanel : public IPanel {
public:
    ENGINE_TYPE(CQuestPanel, IPanel)
    static constexpr int kLip = 45;
    static constexpr std::uint32_t kIdleMs = 2000;
    static constexpr float kFullSlideSeconds = 0.65f;

    // Lays itself out once and builds its slide: the panel then stands shown at the bottom.
    explicit CQuestPanel(CQuest* quest);
    ~CQuestPanel() override;

    // The layers, the buttons, then the strip clipped to the clipper's rectangle.
    void Draw() override;
    // The scroll buttons by the number of places, the slide, the layout, then the rules of
    // showing and hiding.
    void Update(float dt) override;
    // The panel's cursor rule; with an item in the hand the cursor "apply" and the item's picture
    // at the mouse. Always true.
    bool OnMouseMove(const TPoint& point) override;
    // "go" from the lip to the shown position, "back" the other way; the panel counts as shown.
    void BuildMoveEffect() override;
    // Slides up from where the panel stands, in the share of 0.65 s that the distance is of the
    // whole height; nothing while showing is not allowed or the panel stands shown.
    void Show() override;
    // "button_left" and "button_right" scroll the strip.
    void OnButton(const std::string& name) override;

    // Where picked items enter the panel: its top-left in the shown position.
    TPoint GetDropPoint() const { return dropPoint_; }
    TPoint GetHiddenCorner() const { return hiddenCorner_; }
    // Counts the panel as in use now (a hint flight towards it keeps it up).
    void MarkActivity();
    std::uint32_t GetLastActivity() const { return lastActivity_; }
    TClipper* GetClipper() const { return clipper_.get(); }
    CActivePanel* GetStrip() const;

protected:
    // For a panel that lays itself out in its own way: the members only, with no clipper child
    // (its rectangle stays the whole canvas and clips nothing), no content, no layout and no
    // move file.
    struct SBareMembers {};
    CQuestPanel(CQuest* quest, SBareMembers);
    TVec2 GetLaidOutSize() const { return laidOutSize_; }
    void SetLaidOutSize(const TVec2& size) { laidOutSize_ = size; }
    void SetDropPoint(const TPoint& point) { dropPoint_ = point; }
    void SetHiddenCorner(const TPoint& point) { hiddenCorner_ = point; }

private:
    // Runs again only when the screen size has changed since the last layout.
    void Layout();

    std::uint32_t lastActivity_ = 0;
    TVec2 laidOutSize_{0.0f, 0.0f};
    TPoint dropPoint_{0, 0};
    TPoint hiddenCorner_{0, 0};
    std::unique_ptr<TClipper> clipper_;  // also a child window of the panel
};
