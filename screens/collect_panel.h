// ICollectPanel: the content of a panel window, and its inventory form CActivePanel: the items
// the player carries, each in a place (CEntityPlace) of the strip, taken into the hand by a
// click, put back, added when picked and removed when used up. The inventory is saved as the
// tree "PANEL" with one child per place that holds an item, in strip order, each in the
// entity's own save form.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"
#include "screens/panel.h"
#include "screens/panel_mover.h"
#include "screens/panel_task.h"

class CBaseEntity;
class CEntity;
class CQuest;
class IPanel;
class TXmlNode;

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
    // The item leaves its place for the hand.
    virtual bool TakeOut(CBaseEntity* entity) = 0;
    // The item enters its place.
    virtual bool PutBack(CBaseEntity* entity) = 0;
    virtual CBaseEntity* GetEntity(const std::string& name) = 0;
    virtual bool Remove(const std::string& name) = 0;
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

// One item place of the strip. The place owns the item it holds; while the item is in the hand
// or on its way the place is empty (and the hand's rules keep the item).
class CEntityPlace : public IPanelTask {
    ENGINE_TYPE(CEntityPlace, IPanelTask)
    // An empty place awaiting its first item, sized and placed for the entity's picture.
    CEntityPlace(CActivePanel* content, CBaseEntity* entity);
    // Deletes the item unless it is the one in the quest's hand.
    ~CEntityPlace() override;

    // The picture's size plus the 10-pixel gap in width.
    TVec2 GetSize() const override { return TVec2(size_.x + 10.0f, size_.y); }
    void SetPosition(int x, int y) override;
    void Update(float dt) override;
    // The picture while the place holds its item.
    void Draw() override;
    bool HitTest(const TPoint& point) override;
    bool OnMouseDown(const TPoint&) override { return true; }
    bool OnMouseUp(const TPoint&) override { return true; }
    bool OnMouseMove(const TPoint&) override { return true; }
    void Save(TXmlNode&) override {}
    void Restore(TXmlNode&) override {}
    bool IsTaken() const override { return entity_ == nullptr; }
    bool IsAnimating() const override { return false; }
    void Show() override {}
    void Hide() override {}
    bool IsOpen() const override { return true; }
    std::string Collect(const std::string&) override { return std::string(); }
    bool HasTarget(const std::string& name) const override { return name == name_; }

    // The item's caption: the string table's text of its value "panel_str", else of its name
    // followed by "_item".
    virtual std::string GetLabel() const;
    // The place lets its item go (the item itself is not deleted).
    virtual void ClearEntity() { entity_ = nullptr; }
    virtual void SetEntity(CBaseEntity* entity);

    CBaseEntity* GetEntity() const { return entity_; }
    bool IsAwaitingFirstArrival() const { return awaitingFirstArrival_; }
    float GetScale() const { return scale_; }
    TVec2 GetPictureSize() const { return size_; }

private:
    CActivePanel* content_;
    CBaseEntity* entity_ = nullptr;  // owned while set (see the destructor)
    TVec2 size_;
    float scale_ = 1.0f;
    bool awaitingFirstArrival_ = true;
};

class CActivePanel : public ICollectPanel {
    ENGINE_TYPE(CActivePanel, ICollectPanel)
    explicit CActivePanel(IPanel* panel);
    ~CActivePanel() override;

    float GetItemScale(CBaseEntity* entity) override;
    // The place the entity would get, its x kept inside the content rectangle.
    TPoint GetDropTarget(CBaseEntity* entity) override;
    bool Accepts(CBaseEntity*) override { return true; }
    bool TakeOut(CBaseEntity* entity) override;
    // Puts the entity into its place (the place owns it from then on); the first arrival in a
    // new place plays "item_in_panel4" unless a quest is loading. False when it has no place.
    bool PutBack(CBaseEntity* entity) override;
    // The item of the named place; when that place is empty, the hand's entity if it has the
    // name; null when no place matches.
    CBaseEntity* GetEntity(const std::string& name) override;
    bool Remove(const std::string& name) override;
    // A new empty place for the entity unless one of its name exists.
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

    TPanel strip_;
    bool busy_ = false;
};
