// ICollectPanel: the content of a panel window, and its inventory form CActivePanel: the items
// the player carries, each in a place of the strip, taken into the hand by a click, put back,
// added when picked and removed when used up. A place is a CEntityPlace (one item) or a
// CEntityCollector (an item gathered in parts, shown with a counter until complete). A place
// grows while the mouse is on it and shows the item's name (CItemHint) once the mouse has rested
// there for 0.3 s. The inventory is saved as the tree "PANEL" with one child per place that holds
// an item, in strip order, each in the entity's own save form.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"
#include "screens/panel.h"
#include "screens/panel_mover.h"
#include "screens/panel_task.h"

class CBaseEntity;
class CEntity;
class CItemHint;
class CQuest;
class IPanel;
class TXmlNode;
class CVisual;

// Whether a mini-game's rules box is on screen (CMiniHint::GetCurrent): while it is, the strip
// takes no click and the places count no hover time.
bool IsMiniHintOnScreen();

class ICollectPanel {
    ENGINE_ROOT_TYPE(ICollectPanel)
    explicit ICollectPanel(IPanel* panel) : panel_(panel) {}
    virtual ~ICollectPanel() = default;
    ICollectPanel(const ICollectPanel&) = delete;
    ICollectPanel& operator=(const ICollectPanel&) = delete;

    // The scale at which the entity's picture fits the content's height.
    virtual float GetItemScale(CBaseEntity* entity) = 0;
    // Where a picked item flies to.
    virtual TPoint GetDropTarget(CBaseEntity* entity) = 0;
    virtual bool Accepts(CBaseEntity* entity) = 0;
    // The item leaves its place for the hand: a place that owns it hands it over; one that only
    // shows it (its owner is elsewhere) lets it go and answers null, as does a content where no
    // place holds that item.
    [[nodiscard]] virtual std::unique_ptr<CBaseEntity> TakeOut(CBaseEntity* entity) = 0;
    // The item enters its place, which owns it from then on; an item that no place takes comes
    // back to the caller.
    [[nodiscard]] virtual std::unique_ptr<CBaseEntity> PutBack(std::unique_ptr<CBaseEntity> entity) = 0;
    // An item that another holder owns (a tool that both panels show, an item a list returns)
    // enters its place without being handed over; false when no place takes it.
    virtual bool PutBackShared(CBaseEntity* entity) = 0;
    virtual CBaseEntity* GetEntity(const std::string& name) = 0;
    virtual bool Remove(const std::string& name) = 0;
    // Makes the place for the entity, which it only reads (the item itself arrives through
    // PutBack).
    virtual bool Add(CBaseEntity* entity) = 0;
    virtual void Load(TXmlNode& tree) = 0;
    virtual void Save(TXmlNode& tree) = 0;
    virtual bool OnMouseDown(const TPoint& point) = 0;
    virtual bool OnMouseMove(const TPoint& point) = 0;
    virtual bool OnMouseUp(const TPoint& point) = 0;
    virtual void Draw() = 0;
    virtual void Update(float dt) = 0;
    virtual CQuest* GetQuest() const;
    virtual void SetRect(const TRect& rect) { rect_ = rect; }
    virtual IPanelTask* FindPlace(const std::string& name) = 0;
    virtual void GetItemNames(std::vector<std::string>& names) = 0;
    // The scroll offset of the content.
    virtual TPoint GetOrigin() const { return TPoint(0, 0); }
    virtual void ScrollToEnd() {}

    const TRect& GetRect() const { return rect_; }
    IPanel* GetPanel() const { return panel_; }

protected:
    TRect rect_{0, 0, 0, 0};
    IPanel* panel_;
};

class CActivePanel;

// One item place of the strip. The place owns the item it holds, or shows an item that another
// holder owns (a tool in both panels); while the item is in the hand or on its way the place is
// empty.
class CEntityPlace : public IPanelTask {
    ENGINE_TYPE(CEntityPlace, IPanelTask)
    // An empty place awaiting its first item, sized and placed for the entity's picture, with
    // the hover animations "on" (the picture grows to 1.3 times in 0.3 s) and "off" (back in
    // 0.2 s). The entity is only read.
    CEntityPlace(CActivePanel* content, CBaseEntity* entity);
    // Ends a shown name hint.
    ~CEntityPlace() override;

    // The picture's size plus the 10-pixel gap in width.
    TVec2 GetSize() const override { return TVec2(size_.x + 10.0f, size_.y); }
    // Also centres "item.pos" (and "pos.h" when the animator has it) on the place.
    void SetPosition(int x, int y) override;
    // The hover count and the name hint: the hint shows once the mouse has rested 0.3 s on the
    // place and ends when the mouse leaves it.
    void Update(float dt) override;
    // The picture while the place holds its item.
    void Draw() override;
    bool HitTest(const TPoint& point) override;
    bool OnMouseDown(const TPoint&) override { return true; }
    bool OnMouseUp(const TPoint&) override { return true; }
    // Inside: the picture grows ("on") and the hover count restarts; outside: it shrinks back
    // ("off") and a shown hint ends. Always true.
    bool OnMouseMove(const TPoint& point) override;
    void Save(TXmlNode&) override {}
    void Restore(TXmlNode&) override {}
    bool IsTaken() const override { return GetEntity() == nullptr; }
    bool IsAnimating() const override { return false; }
    void Show() override {}
    void Hide() override {}
    bool IsOpen() const override { return true; }
    std::string Collect(const std::string&) override { return std::string(); }
    bool HasTarget(const std::string& name) const override { return name == name_; }

    // The item's caption: the string table's text of its value "panel_str", else of its name
    // followed by "_item".
    virtual std::string GetLabel() const;
    // The place empties: an item it owns is handed over, one it only shows is forgotten (null).
    [[nodiscard]] virtual std::unique_ptr<CBaseEntity> TakeEntity();
    // The place empties; an item it owns is disposed of.
    void ClearEntity() { DisposeEntity(); }
    // The place takes the item and owns it; an item it held before is disposed of.
    virtual void SetEntity(std::unique_ptr<CBaseEntity> entity);
    // The place shows an item that another holder owns.
    virtual void SetSharedEntity(CBaseEntity* entity);

    CBaseEntity* GetEntity() const { return owned_ != nullptr ? owned_.get() : shared_.Get(); }
    bool OwnsEntity(const CBaseEntity* entity) const { return entity != nullptr && owned_.get() == entity; }
    bool IsAwaitingFirstArrival() const { return awaitingFirstArrival_; }
    float GetScale() const { return scale_; }
    TVec2 GetPictureSize() const { return size_; }
    bool IsHovering() const { return hovering_; }
    float GetHoverTime() const { return hoverTime_; }
    // The name hint on screen, or null.
    CItemHint* GetHint() const { return hint_.Get(); }

protected:
    // For a collector, which builds its own animator.
    CEntityPlace(CActivePanel* content, const std::string& name);
    // Whether a hover shows the picture grown: a place with an item, a collector always.
    virtual bool CanHover() const { return GetEntity() != nullptr; }
    // Ends and forgets a shown hint.
    void EndHint();
    // Plays "on" or "off" from the current size: the first key takes the multiplier's value,
    // the last key's time follows from it.
    void PlayHover(const std::string& name);
    // Empties the place and gives an item it owned to the quest to delete at its next update
    // (deleted here without a quest).
    void DisposeEntity();

    CActivePanel* content_;
    // The item: owned, or shown while another holder owns it.
    std::unique_ptr<CBaseEntity> owned_;
    TSafePointer<CBaseEntity*> shared_;
    TVec2 size_;
    float scale_ = 1.0f;
    float hoverTime_ = 0.0f;
    bool hovering_ = false;
    bool awaitingFirstArrival_ = true;
    TSafePointer<CItemHint*> hint_;  // owned by the quest's effect list
};

// A place that gathers an item in parts: it counts the parts of its group as they arrive
// ("cur" of "total"), shows the group's icon for the count with a counter line below it, and
// once complete holds the finished item (the result entity, value "collector_result" = "true")
// like a plain place. Its name is the group; it matches every name that contains the group.
class CEntityCollector : public CEntityPlace {
    ENGINE_TYPE(CEntityCollector, CEntityPlace)
    // For the first part of a group (its value "collector" names the group), which is only
    // read.
    CEntityCollector(CActivePanel* content, CBaseEntity* part);
    ~CEntityCollector() override;

    // Moves the place, its picture and its completed position by the change.
    void SetPosition(int x, int y) override;
    // The picture while complete with its item, or while some but not all parts are in.
    void Draw() override;
    bool HasTarget(const std::string& name) const override;
    // Writes "total_" + group, "cur" and "collector" into the saved entity (the result, else the
    // item) and saves it.
    void Save(TXmlNode& tree) override;
    // The result's (else the item's) "panel_str"; without one the text of cur + "_" + group +
    // "_item", else of group + "_item".
    std::string GetLabel() const override;
    // The item leaves, and the collector forgets its result.
    std::unique_ptr<CBaseEntity> TakeEntity() override;
    // A part raises the count, renews the icon and stays with the collector; the part that
    // completes the count makes the result the place's item. Complete, the collector takes an
    // item as a plain place does.
    void SetEntity(std::unique_ptr<CBaseEntity> part) override;
    // As SetEntity, but a part that another holder owns is counted and left to that holder.
    void SetSharedEntity(CBaseEntity* part) override;

    int GetCurrent() const { return current_; }
    int GetTotal() const { return total_; }
    // The finished item, until it first leaves the place as its item.
    CBaseEntity* GetResult() const {
        if (result_ != nullptr) return result_.get();
        return resultIsItem_ ? GetEntity() : nullptr;
    }
    const std::string& GetGroup() const { return name_; }
    // The entity that the inventory saves: the result, else the item.
    CBaseEntity* GetSavedEntity() const { return GetResult() != nullptr ? GetResult() : GetEntity(); }

protected:
    bool CanHover() const override { return true; }

private:
    // The group's icon for the count into the visual (and the sprite "item").
    void SetIcon(CVisual* visual);
    // The picture, the counter and the handles for the count.
    void Layout();
    // Counts a part that arrives while the collector is incomplete; the part that completes the
    // count makes the result the place's item.
    void CountPart(CBaseEntity* part);

    int current_ = 0;
    int total_ = 0;
    // The finished item while it is not the place's item.
    std::unique_ptr<CBaseEntity> result_;
    bool resultIsItem_ = false;
    // The parts gathered so far; they live as long as the collector, since the flight or load
    // that delivered one may still use it after the hand-over.
    std::vector<std::unique_ptr<CBaseEntity>> parts_;
    int counterHeight_ = 25;
    TPoint stored_{0, 0};
    float fullScale_ = 1.0f;
};

class CActivePanel : public ICollectPanel {
    ENGINE_TYPE(CActivePanel, ICollectPanel)
    explicit CActivePanel(IPanel* panel);
    ~CActivePanel() override;

    float GetItemScale(CBaseEntity* entity) override;
    // A part of a group flies to its collector; any other entity to the place it would get, its
    // x kept inside the content rectangle.
    TPoint GetDropTarget(CBaseEntity* entity) override;
    bool Accepts(CBaseEntity*) override { return true; }
    // Only from a place whose item is that entity.
    std::unique_ptr<CBaseEntity> TakeOut(CBaseEntity* entity) override;
    // Puts the entity into its place (the place owns it from then on); the first arrival in a
    // new place plays "item_in_panel4" unless a quest is loading. The entity comes back when it
    // has no place.
    std::unique_ptr<CBaseEntity> PutBack(std::unique_ptr<CBaseEntity> entity) override;
    bool PutBackShared(CBaseEntity* entity) override;
    // The item of the named place; when that place is empty, the hand's entity if it has the
    // name; null when no place matches.
    CBaseEntity* GetEntity(const std::string& name) override;
    // The place leaves the strip; an item it still owns goes to the quest to delete at its next
    // update.
    bool Remove(const std::string& name) override;
    // A new empty place for the entity unless one of its name (or its group's) exists: a
    // collector when the entity has a value "collector", else a plain place.
    bool Add(CBaseEntity* entity) override;
    void Load(TXmlNode&) override {}
    void Save(TXmlNode& tree) override;
    // A click in the strip: an item goes to the hand, or a click beside the items puts the
    // held item back. One click per frame.
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseUp(const TPoint&) override { return false; }
    void Draw() override { strip_.Draw(); }
    void Update(float dt) override;
    // Moving the rectangle moves the places with it.
    void SetRect(const TRect& rect) override;
    IPanelTask* FindPlace(const std::string& name) override;
    void GetItemNames(std::vector<std::string>& names) override;
    void ScrollToEnd() override { strip_.ScrollToEnd(); }

    void ScrollLeft() { strip_.Scroll(1); }
    void ScrollRight() { strip_.Scroll(-1); }
    int GetPlaceCount() const { return strip_.GetPlaceCount(); }
    // The top-left of the place the entity would get.
    TPoint GetPlaceOrigin(CBaseEntity* entity, bool lastVisible);
    // Scrolls until the named place is inside the content rectangle (as far as scrolling can
    // bring it there) and answers its centre; (0, 0) when no place has the name.
    TPoint GetTargetPoint(const std::string& name);
    TPanel& GetStrip() { return strip_; }
    bool IsBusy() const { return busy_; }

private:
    CEntityPlace* FindEntityPlace(const std::string& name, bool includeEmpty) const;
    // By the entity's name, then by its value "collector".
    CEntityPlace* FindPlaceOf(CBaseEntity* entity) const;
    TPoint PlacePoint(const std::string& name) const;
    // The place for an arriving item, whose first arrival plays its sound; null without one.
    CEntityPlace* ArrivalPlace(CBaseEntity* entity);

    TPanel strip_;
    bool busy_ = false;
};
