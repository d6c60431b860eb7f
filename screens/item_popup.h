// CGetItem: the popup that announces an acquired inventory item. It shows the item's icon (from
// the quest's icons atlas, else from the layout of the view the item lies in) and its localised
// name, and plays "take_item1". A click anywhere asks its dialog fader to hide; when the hide
// begins the icon leaves the popup as a new entity that goes into the inventory strip, and the
// quest learns that the item was acquired.
//
// The acquisition is never lost: a popup hidden without a click ("ok", a view change that hides
// the menu) acquires the item in the same way, and so does a popup that is deleted before it was
// hidden (a view change deletes the open menu at once). Only when the quest itself goes does the
// popup instead leave a "show_acquire" event behind (PostPendingAcquire), which is saved with the
// quest and shows the popup again at the next load.
#pragma once

#include <string>

#include "foundation/safe_pointer.h"
#include "media/atlas.h"
#include "ui/dialog.h"

class CBaseEntity;
class CQuest;

// The dialog folder of the popup.
extern const char* const kItemPopupFolder;

class CGetItem : public TDialog {
    ENGINE_TYPE(CGetItem, TDialog)
    // Builds the popup for the item (an entity id) and the optional collector name: hides the
    // item's entity in its scene, picks the icon and its layout rectangle, fits the icon into
    // 150 x 150, fills the label with the string-table text item + "_item", plays "take_item1".
    CGetItem(CQuest* quest, const std::string& item, const std::string& collector);
    // An item still pending is acquired now (see above), unless its quest is no longer the
    // current quest.
    ~CGetItem() override;

    // Every press, wherever it falls, asks the fader to hide and marks the popup clicked.
    bool OnMouseDown(const TPoint& point) override;
    // The cursor "default".
    bool OnMouseMove(const TPoint& point) override;
    // "ok" asks the fader to hide.
    void OnCommand(const std::string& name) override;
    void OnFilmEnd() override {}
    // The fader begins to hide the popup: a pending item flies into the inventory.
    void OnShow() override;

    // Called by the quest's destructor: a pending item is recorded as a "show_acquire" event
    // (item, then the collector when there is one) in the quest's openers queue, and is no
    // longer pending here.
    void PostPendingAcquire();

    // The icon id: item + "_ico", cut to 31 characters.
    static std::string IconId(const std::string& item);

    const std::string& GetItemName() const { return itemName_; }
    const std::string& GetCollectorName() const { return collectorName_; }
    bool IsClicked() const { return clicked_; }
    CBaseEntity* GetItemEntity() const { return itemEntity_.Get(); }
    const TAtlasItem& GetIconPicture() const { return iconPicture_; }
    const TAtlasLayer& GetIconLayer() const { return iconLayer_; }

private:
    // The flight: the new entity with the icon's picture, handed to the inventory, and the
    // acquisition; then the item is no longer pending.
    void Fly();
    // The parent window when it is a window fader, asked to hide.
    void RequestFaderHide();

    CQuest* quest_;  // not owned
    TSafePointer<CBaseEntity*> itemEntity_;
    std::string itemName_;
    std::string collectorName_;
    TAtlasLayer iconLayer_;
    TAtlasItem iconPicture_;
    bool clicked_ = false;
};
