// The inventory content: places added once per name, filled, emptied for the hand, found,
// removed, saved as the PANEL tree in strip order, and a target point that ends its scrolling.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/xml_node.h"
#include "quest/quest.h"
#include "scene/entity.h"
#include "screens/collect_panel.h"
#include "screens/panel.h"

namespace {

class ActivePanelTest : public ::testing::Test {
protected:
    ActivePanelTest() {
        content_.SetRect(TRect(100, 600, 800, 680));
    }
    // A new entity put into a new place; the place owns it.
    CEntity* Carry(const std::string& id) {
        auto* entity = new CEntity(id, nullptr, nullptr);
        EXPECT_TRUE(content_.Add(entity));
        EXPECT_TRUE(content_.PutBack(entity));
        return entity;
    }

    IPanel panel_{nullptr};
    CActivePanel content_{&panel_};
};

TEST_F(ActivePanelTest, AnEntityOfAKnownNameAddsNoPlaceAndUnknownOnesAreRefused) {
    CEntity* key = Carry("key");
    CEntity twin("key", nullptr, nullptr);
    content_.Add(&twin);
    EXPECT_EQ(content_.GetPlaceCount(), 1);
    CEntity stranger("stranger", nullptr, nullptr);
    EXPECT_FALSE(content_.PutBack(&stranger));
    EXPECT_FALSE(content_.TakeOut(&stranger));
    EXPECT_EQ(content_.GetEntity("key"), key);
    EXPECT_EQ(content_.GetEntity("stranger"), nullptr);
}

TEST_F(ActivePanelTest, TakingOutEmptiesThePlaceAndPuttingBackFillsIt) {
    CEntity* key = Carry("key");
    auto* place = DynamicCast<CEntityPlace>(content_.FindPlace("key"));
    ASSERT_NE(place, nullptr);
    EXPECT_FALSE(place->IsAwaitingFirstArrival());
    EXPECT_TRUE(content_.TakeOut(key));
    EXPECT_TRUE(place->IsTaken());
    EXPECT_FALSE(content_.TakeOut(key));  // an empty place has nothing to give
    // No hand: the empty place answers no entity.
    EXPECT_EQ(content_.GetEntity("key"), nullptr);
    EXPECT_TRUE(content_.PutBack(key));
    EXPECT_EQ(place->GetEntity(), key);
}

TEST_F(ActivePanelTest, TheInventoryIsSavedInStripOrderSkippingEmptyPlaces) {
    Carry("key");
    CEntity* lamp = Carry("lamp");
    Carry("rope");
    content_.TakeOut(lamp);
    TXmlNode tree("PANEL");
    content_.Save(tree);
    tree.Finalize();
    std::vector<std::string> ids;
    TXmlNode* child = nullptr;
    while (tree.NextChild(child)) ids.push_back(child->GetName() + ":" + child->GetAttribute("id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"ENTITY:key", "ENTITY:rope"}));
    content_.PutBack(lamp);
}

TEST_F(ActivePanelTest, RemovingAPlaceClosesTheGapAndItLeavesOnTheNextUpdate) {
    Carry("key");
    Carry("lamp");
    Carry("rope");
    const int ropeX = content_.FindPlace("rope")->GetPosition().x;
    EXPECT_TRUE(content_.Remove("lamp"));
    EXPECT_EQ(content_.FindPlace("rope")->GetPosition().x, ropeX - 100);
    EXPECT_EQ(content_.FindPlace("lamp"), nullptr);
    content_.Update(0.0f);
    EXPECT_EQ(content_.GetPlaceCount(), 2);
    std::vector<std::string> names;
    content_.GetItemNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"key", "rope"}));
}

TEST_F(ActivePanelTest, TheTargetPointScrollsAHiddenPlaceIntoViewAndEndsWhenItCannot) {
    for (int i = 0; i < 9; ++i) Carry("item" + std::to_string(i));
    EXPECT_EQ(content_.GetStrip().GetHiddenRight(), 2);
    const TPoint point = content_.GetTargetPoint("item8");
    EXPECT_TRUE(content_.GetRect().Contains(point.x, point.y));
    EXPECT_EQ(content_.GetStrip().GetHiddenRight(), 0);
    EXPECT_EQ(content_.GetTargetPoint("none").x, 0);
    // Moving the rectangle moves the places with it.
    const int x = content_.FindPlace("item8")->GetPosition().x;
    content_.SetRect(TRect(150, 600, 850, 680));
    EXPECT_EQ(content_.FindPlace("item8")->GetPosition().x, x + 50);
}

TEST_F(ActivePanelTest, AClickTakesAtMostOneItemPerFrame) {
    Carry("key");
    const TPoint p = content_.FindPlace("key")->GetPosition();
    EXPECT_FALSE(content_.OnMouseDown(TPoint(50, 50)));  // outside the content
    EXPECT_TRUE(content_.OnMouseDown(p));
    EXPECT_TRUE(content_.IsBusy());
    EXPECT_FALSE(content_.OnMouseDown(p));
    content_.Update(0.0f);
    EXPECT_FALSE(content_.IsBusy());
}

}  // namespace
