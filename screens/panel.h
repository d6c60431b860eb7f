// The bottom panel of a game scene and the inventory strip it lays out.
//
// IPanel is the panel window: it slides in ("go") and out ("back") through the handle "pos" of
// its own animator, carries its buttons and owns one content (ICollectPanel). TPanel is the
// horizontal strip of item places of the inventory content: it appends, removes, scrolls and
// finds places, each held by a TPanel::IPlaceMover that owns the place's position.
//
// One name per virtual slot across the panel family:
// - a content (ICollectPanel): GetDropTarget (where a picked item flies), Accepts, TakeOut (an
//   item leaves its place for the hand, handed over by a place that owned it), PutBack (an item
//   is handed to its place), PutBackShared (an item another holder owns is shown in its place),
//   GetEntity (the item of a named place), Remove, Add, FindPlace (the entry of a name),
//   GetOrigin (the scroll offset) and ScrollToEnd; each content keeps its own behaviour behind
//   the shared name (the task list answers FindPlace with the first task that targets the name,
//   also reachable as CStaticPanel::FindTask);
// - an entry (IPanelTask): GetSize, Restore, IsTaken (a strip place: it holds no item),
//   IsAnimating, Show, Hide, IsOpen, Collect and HasTarget (a strip place: its name matches);
// - a mover (TPanel::IPlaceMover, TSimpleMover, TPlaceMover in screens/panel_mover.h): MoveBy
//   (glide), ShiftBy (at once), Release (the place empties and is deleted),
//   SetPositionNow, GetSize, GetFrom, GetTo, GetTarget (the place or strip it owns), Matches,
//   IsTaken; the strip's own lookups are FindPlace (by name), PlaceAt (by point) and MoveAll
//   (shift every place).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"
#include "ui/window.h"

class CQuest;
class ICollectPanel;
class IButton;

class TPanel {
public:
    // A strip place together with the position it owns.
    class IPlaceMover {
        ENGINE_ROOT_TYPE(IPlaceMover)
        IPlaceMover() = default;
        virtual ~IPlaceMover() = default;
        IPlaceMover(const IPlaceMover&) = delete;
        IPlaceMover& operator=(const IPlaceMover&) = delete;

        virtual void Update(float dt) = 0;
        virtual void Draw() = 0;
        // A glide by (dx, dy).
        virtual void MoveBy(float dx, float dy) = 0;
        // An immediate shift by exactly (dx, dy).
        virtual void ShiftBy(float dx, float dy) = 0;
        virtual void SetPositionNow(float x, float y) = 0;
        virtual TVec2 GetSize() const { return size_; }
        virtual TVec2 GetFrom() const { return from_; }
        virtual TVec2 GetTo() const { return to_; }
        virtual TPoint GetPosition() const = 0;
        virtual void SetPosition(int x, int y) = 0;
        // The place empties and is deleted.
        virtual void Release() = 0;
        virtual bool Matches(const std::string&) const { return false; }
        virtual bool OnMouseDown(const TPoint&) { return true; }
        virtual bool OnMouseUp(const TPoint&) { return true; }
        virtual bool OnMouseMove(const TPoint&) { return true; }
        virtual bool HitTest(const TPoint&) const { return true; }
        // True while the place holds no item (in the hand or still on its way).
        virtual bool IsTaken() const { return true; }
        virtual std::string GetName() const { return name_; }
        virtual bool IsMoving() const { return false; }

        bool IsMarkedForRemoval() const { return marked_; }
        void MarkForRemoval() { marked_ = true; }

    protected:
        std::string name_;
        TVec2 from_;
        TVec2 to_;
        TVec2 size_;

    private:
        bool marked_ = false;
    };

    static constexpr int kVisiblePlaces = 7;

    // The strip starts empty, with its own mover over its scroll offset.
    TPanel();
    virtual ~TPanel();
    TPanel(const TPanel&) = delete;
    TPanel& operator=(const TPanel&) = delete;

    // Appends a place at the right end; past seven places the new one is hidden at the right.
    void AddPlace(std::unique_ptr<IPlaceMover> mover);
    // The first place in strip order that matches the name, skipping places marked for removal
    // (so that an item removed and added again in one frame finds its new place) and, unless
    // includeEmpty, places that hold no item.
    IPlaceMover* FindPlace(const std::string& name, bool includeEmpty) const;
    // Marks the first live place of that name for removal and closes the gap: the places after
    // it move left, or, when the strip is scrolled to its right end, the places before it move
    // right. A name that no live place has changes nothing.
    void RemovePlace(const std::string& name);
    // -1 moves the places left (the right end comes into view), +1 right; nothing when no place
    // is hidden on that side.
    void Scroll(int direction);
    void ScrollToEnd();
    // The first place under the point less the scroll offset.
    IPlaceMover* PlaceAt(const TPoint& point) const;
    // Every place gets the move; true when all answered true.
    bool OnMouseMove(const TPoint& point);
    // Every place, first to last, drawn moved by the scroll offset.
    void Draw();
    // Updates every place, except that the first marked place that has stopped moving is
    // released, deleted and taken out of the strip, which ends the walk for this frame; then
    // the strip's own mover.
    void Update(float dt);
    void MoveAll(float dx, float dy);
    // The x offset, from the strip's left edge, of a place about to be added.
    int GetNextPlaceOffset(bool lastVisible) const;
    TPoint GetPlaceSize() const { return TPoint(placeWidth_, placeHeight_); }
    int GetStep() const { return placeWidth_ + gap_; }
    const std::vector<std::unique_ptr<IPlaceMover>>& GetPlaces() const { return places_; }
    int GetPlaceCount() const { return static_cast<int>(places_.size()); }
    unsigned GetCount() const { return count_; }
    int GetHiddenLeft() const { return hiddenLeft_; }
    int GetHiddenRight() const { return hiddenRight_; }
    TPoint GetOffset() const { return offset_; }
    // The scroll offset changes only once a scroll has been asked for.
    void SetOffsetIfScrolling(int x, int y) {
        if (scrolling_) offset_ = TPoint(x, y);
    }
    IPlaceMover* GetStripMover() const { return stripMover_.get(); }

private:
    int placeWidth_ = 90;
    int placeHeight_ = 80;
    int gap_ = 10;
    unsigned count_ = 0;
    int hiddenRight_ = 0;
    int hiddenLeft_ = 0;
    std::vector<std::unique_ptr<IPlaceMover>> places_;
    TPoint offset_{0, 0};
    bool scrolling_ = false;
    // Its target is this strip, which it forgets before it is deleted.
    std::unique_ptr<IPlaceMover> stripMover_;
};

class IPanel : public TWindow {
public:
    ENGINE_TYPE(IPanel, TWindow)
    explicit IPanel(CQuest* quest);
    // The content, then the buttons, then the window.
    ~IPanel() override;

    // Nothing while drawing is disabled; else the layers, the buttons, the content.
    void Draw() override;
    // The slide, then the content and the buttons.
    void Update(float seconds) override;
    // The buttons, then the content, then the HUD; the panel takes every press.
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    // The HUD's cursor choice first, then the buttons, then the content, then the cursor: the
    // held item's "cursor" when it names one, else "default" unless the cursor already is
    // "default" or "arrow_down".
    bool OnMouseMove(const TPoint& point) override;

    // Writes the key points of "go" and "back" (function "move") between the current top-left
    // and the point one panel height lower.
    virtual void BuildMoveEffect();
    // Slides in; nothing while show is disallowed, a slide runs or the panel is shown.
    virtual void Show();
    // Slides out; nothing while a slide runs or the panel is hidden.
    virtual void Hide();
    // A panel button was clicked.
    virtual void OnButton(const std::string&) {}
    virtual bool CanAccept(const TPoint&) { return true; }

    ICollectPanel* GetContent() const { return content_.get(); }
    void SetContent(std::unique_ptr<ICollectPanel> content);
    TRect GetPanelRect() const { return panelRect_; }
    void SetPanelRect(const TRect& rect) { panelRect_ = rect; }
    TRect GetActiveRect() const { return activeRect_; }
    void SetActiveRect(const TRect& rect) { activeRect_ = rect; }
    CQuest* GetQuest() const { return quest_; }
    void AllowShow() { showAllowed_ = true; }
    void DisableShow() { showAllowed_ = false; }
    bool IsShowAllowed() const { return showAllowed_; }
    void EnableDraw() { drawEnabled_ = true; }
    void DisableDraw() { drawEnabled_ = false; }
    bool IsDrawEnabled() const { return drawEnabled_; }
    // A current animation that is still playing.
    bool IsMoving() const;
    bool IsShown() const { return shown_; }
    // min(H / width, H / height, 1), H the panel window's height.
    float GetItemScale(float width, float height) const;
    // Adds a picture button of the buttons folder's atlas whose click calls OnButton with its
    // name. Empty layout and image names mean the name; sound letters 'D', 'M' and 'U' give the
    // press, hover and release sounds of the same index.
    IButton* AddButton(const std::string& name, const std::string& layout, const std::string& image,
                       const std::string& soundLetters, const std::vector<std::string>& sounds);
    const std::vector<std::unique_ptr<IButton>>& GetButtons() const { return buttons_; }

protected:
    void SetShown(bool shown) { shown_ = shown; }

private:
    // Where the panel passes its mouse calls on to the quest's HUD, the point in the quest's
    // coordinates: CQuestHud::OnMouseDown, CQuestHud::OnMouseUp and CQuestHud::ChooseCursor.
    void PassMouseDownToHud(const TPoint& point);
    void PassMouseUpToHud(const TPoint& point);
    void PassMouseMoveToHud(const TPoint& point);

    bool showAllowed_ = true;
    bool drawEnabled_ = true;
    CQuest* quest_;
    std::unique_ptr<ICollectPanel> content_;
    std::vector<std::unique_ptr<IButton>> buttons_;
    TRect panelRect_{0, 0, 0, 0};
    TRect activeRect_{0, 0, 0, 0};
    bool shown_ = false;
};
