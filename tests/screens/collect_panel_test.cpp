// The inventory content: places added once per name, filled, emptied for the hand, found,
// removed, saved as the PANEL tree in strip order, and a target point that ends its scrolling;
// collectors counting their parts, the hover growth of a place and its name hint.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/xml_node.h"
#include "quest/quest.h"
#include "scene/entity.h"
#include "screens/collect_panel.h"
#include "screens/item_hint.h"
#include "screens/panel.h"
#include "animation/animator.h"
#include "ui/window.h"

namespace {

class ActivePanelTest : public ::testing::Test {
protected:
    ActivePanelTest() {
        content_.SetRect(TRect(100, 600, 800, 680));
    }
    // A new entity put into a new place; the place owns it.
    CEntity* Carry(const std::string& id) {
        auto entity = std::make_unique<CEntity>(id, nullptr, nullptr);
        CEntity* carried = entity.get();
        EXPECT_TRUE(content_.Add(carried));
        EXPECT_EQ(content_.PutBack(std::move(entity)), nullptr);
        return carried;
    }

    IPanel panel_{nullptr};
    CActivePanel content_{&panel_};
};

TEST_F(ActivePanelTest, AnEntityOfAKnownNameAddsNoPlaceAndUnknownOnesAreRefused) {
    CEntity* key = Carry("key");
    CEntity twin("key", nullptr, nullptr);
    content_.Add(&twin);
    EXPECT_EQ(content_.GetPlaceCount(), 1);
    // A refused item comes back to the caller.
    auto stranger = std::make_unique<CEntity>("stranger", nullptr, nullptr);
    CEntity* offered = stranger.get();
    std::unique_ptr<CBaseEntity> back = content_.PutBack(std::move(stranger));
    EXPECT_EQ(back.get(), offered);
    EXPECT_FALSE(content_.PutBackShared(offered));
    EXPECT_EQ(content_.TakeOut(offered), nullptr);
    // Only the place's own item leaves it.
    EXPECT_EQ(content_.TakeOut(&twin), nullptr);
    EXPECT_EQ(content_.GetEntity("key"), key);
    EXPECT_EQ(content_.GetEntity("stranger"), nullptr);
}

TEST_F(ActivePanelTest, TakingOutEmptiesThePlaceAndPuttingBackFillsIt) {
    CEntity* key = Carry("key");
    auto* place = DynamicCast<CEntityPlace>(content_.FindPlace("key"));
    ASSERT_NE(place, nullptr);
    EXPECT_FALSE(place->IsAwaitingFirstArrival());
    std::unique_ptr<CBaseEntity> taken = content_.TakeOut(key);
    EXPECT_EQ(taken.get(), key);
    EXPECT_TRUE(place->IsTaken());
    EXPECT_EQ(content_.TakeOut(key), nullptr);  // an empty place has nothing to give
    // No hand: the empty place answers no entity.
    EXPECT_EQ(content_.GetEntity("key"), nullptr);
    EXPECT_EQ(content_.PutBack(std::move(taken)), nullptr);
    EXPECT_EQ(place->GetEntity(), key);
    EXPECT_TRUE(place->OwnsEntity(key));
}

// A place that only shows an item another holder owns lets it go without deleting it, also when
// the place leaves the strip, and forgets an item deleted under it.
TEST_F(ActivePanelTest, ASharedItemStaysWithItsOwner) {
    auto tool = std::make_unique<CEntity>("tool", nullptr, nullptr);
    content_.Add(tool.get());
    EXPECT_TRUE(content_.PutBackShared(tool.get()));
    auto* place = DynamicCast<CEntityPlace>(content_.FindPlace("tool"));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->GetEntity(), tool.get());
    EXPECT_FALSE(place->OwnsEntity(tool.get()));
    EXPECT_EQ(content_.TakeOut(tool.get()), nullptr);
    EXPECT_TRUE(place->IsTaken());
    EXPECT_TRUE(content_.PutBackShared(tool.get()));
    tool.reset();
    EXPECT_EQ(place->GetEntity(), nullptr);

    auto lamp = std::make_unique<CEntity>("lamp", nullptr, nullptr);
    content_.Add(lamp.get());
    content_.PutBackShared(lamp.get());
    EXPECT_TRUE(content_.Remove("lamp"));
    for (int frame = 0; frame < 30 && content_.GetPlaceCount() > 1; ++frame) content_.Update(0.1f);
    EXPECT_EQ(content_.GetPlaceCount(), 1);
    EXPECT_EQ(lamp->GetName(), "lamp");
}

TEST_F(ActivePanelTest, TheInventoryIsSavedInStripOrderSkippingEmptyPlaces) {
    Carry("key");
    CEntity* lamp = Carry("lamp");
    Carry("rope");
    std::unique_ptr<CBaseEntity> held = content_.TakeOut(lamp);
    TXmlNode tree("PANEL");
    content_.Save(tree);
    tree.Finalize();
    std::vector<std::string> ids;
    TXmlNode* child = nullptr;
    while (tree.NextChild(child)) ids.push_back(child->GetName() + ":" + child->GetAttribute("id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"ENTITY:key", "ENTITY:rope"}));
    EXPECT_EQ(content_.PutBack(std::move(held)), nullptr);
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

namespace {

// A collector of group "key" that needs three parts.
std::unique_ptr<CEntity> Part(const std::string& id) {
    auto part = std::make_unique<CEntity>(id, nullptr, nullptr);
    part->SetValue("collector", "key");
    part->SetValue("total_key", "3");
    return part;
}

TEST_F(ActivePanelTest, ACollectorCountsItsPartsAndHoldsTheResultOnceComplete) {
    std::unique_ptr<CEntity> firstPart = Part("key_part1");
    CEntity* first = firstPart.get();
    content_.Add(first);
    // Later parts of the group, and every name that contains it, find the same place.
    std::unique_ptr<CEntity> second = Part("key_part2");
    content_.Add(second.get());
    std::unique_ptr<CEntity> third = Part("monkey");
    content_.Add(third.get());
    EXPECT_EQ(content_.GetPlaceCount(), 1);
    auto* collector = DynamicCast<CEntityCollector>(content_.FindPlace("key"));
    ASSERT_NE(collector, nullptr);
    for (const char* name : {"key", "key_part2", "monkey"}) EXPECT_EQ(content_.FindPlace(name), collector) << name;
    EXPECT_EQ(content_.FindPlace("ke"), nullptr);
    EXPECT_EQ(collector->GetTotal(), 3);

    EXPECT_EQ(content_.PutBack(std::move(firstPart)), nullptr);
    EXPECT_EQ(collector->GetCurrent(), 1);
    EXPECT_EQ(first->GetValue("collector"), "");
    // Incomplete, the place counts as empty: nothing to take into the hand.
    EXPECT_TRUE(collector->IsTaken());
    EXPECT_EQ(content_.TakeOut(first), nullptr);
    // A part flies to the collector's own place.
    EXPECT_EQ(content_.GetDropTarget(second.get()).x, collector->GetPosition().x);

    // Saved while incomplete: the result carries the count.
    Carry("lamp");
    TXmlNode tree("PANEL");
    content_.Save(tree);
    tree.Finalize();
    std::vector<std::string> saved;
    TXmlNode* child = nullptr;
    while (tree.NextChild(child))
        saved.push_back(child->GetAttribute("id") + ":" + child->GetAttribute("cur") + ":" +
                        child->GetAttribute("collector") + ":" + child->GetAttribute("total_key"));
    EXPECT_EQ(saved, (std::vector<std::string>{"key:1:key:3", "lamp:::"}));

    EXPECT_EQ(content_.PutBack(std::move(second)), nullptr);
    EXPECT_EQ(content_.PutBack(std::move(third)), nullptr);
    EXPECT_EQ(collector->GetCurrent(), 3);
    ASSERT_NE(collector->GetEntity(), nullptr);
    EXPECT_EQ(collector->GetEntity(), collector->GetResult());
    EXPECT_EQ(collector->GetEntity()->GetName(), "key");
    EXPECT_EQ(collector->GetEntity()->GetValue("collector_result"), "true");
    EXPECT_EQ(content_.GetEntity("key"), collector->GetResult());
    // Complete, the result goes to the hand and comes back like a plain item.
    CBaseEntity* result = collector->GetEntity();
    std::unique_ptr<CBaseEntity> held = content_.TakeOut(result);
    EXPECT_EQ(held.get(), result);
    EXPECT_TRUE(collector->IsTaken());
    EXPECT_EQ(collector->GetResult(), nullptr);
    EXPECT_EQ(content_.PutBack(std::move(held)), nullptr);
    EXPECT_EQ(collector->GetEntity(), result);
    EXPECT_EQ(collector->GetCurrent(), 3);
}

TEST_F(ActivePanelTest, ASavedIncompleteCollectorComesBackWithItsCount) {
    std::unique_ptr<CEntity> first = Part("key_part1");
    content_.Add(first.get());
    EXPECT_EQ(content_.PutBack(std::move(first)), nullptr);
    TXmlNode tree("PANEL");
    content_.Save(tree);
    tree.Finalize();
    TXmlNode* child = nullptr;
    ASSERT_TRUE(tree.NextChild(child));

    // The restored entity is the result with the saved values; it rejoins without counting.
    IPanel panel(nullptr);
    CActivePanel restored(&panel);
    restored.SetRect(TRect(100, 600, 800, 680));
    auto entity = std::make_unique<CEntity>("key", nullptr, nullptr);
    for (const char* key : {"cur", "collector", "total_key", "collector_result"})
        entity->SetValue(key, child->GetAttribute(key));
    restored.Add(entity.get());
    EXPECT_EQ(restored.PutBack(std::move(entity)), nullptr);
    auto* collector = DynamicCast<CEntityCollector>(restored.FindPlace("key"));
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(collector->GetCurrent(), 1);
    EXPECT_EQ(collector->GetTotal(), 3);
    EXPECT_TRUE(collector->IsTaken());
}

TEST_F(ActivePanelTest, APlaceGrowsWhileTheMouseIsOnItAndShrinksWhenItLeaves) {
    Carry("key");
    auto* place = DynamicCast<CEntityPlace>(content_.FindPlace("key"));
    ASSERT_NE(place, nullptr);
    CAnimator* animator = place->GetAnimator();
    const TPoint inside = place->GetPosition();
    EXPECT_FLOAT_EQ(animator->GetFloat("scale.mult"), 1.0f);
    content_.OnMouseMove(inside);
    EXPECT_EQ(animator->GetCurrentAnimationName(), "on");
    EXPECT_TRUE(place->IsHovering());
    for (int i = 0; i < 5; ++i) place->Update(0.1f);
    EXPECT_FLOAT_EQ(animator->GetFloat("scale.mult"), 1.3f);
    content_.OnMouseMove(TPoint(inside.x - 50, inside.y));
    EXPECT_EQ(animator->GetCurrentAnimationName(), "off");
    EXPECT_FALSE(place->IsHovering());
    for (int i = 0; i < 5; ++i) place->Update(0.1f);
    EXPECT_FLOAT_EQ(animator->GetFloat("scale.mult"), 1.0f);
    // An empty place does not grow.
    std::unique_ptr<CBaseEntity> held = content_.TakeOut(place->GetEntity());
    content_.OnMouseMove(inside);
    EXPECT_EQ(animator->GetCurrentAnimationName(), "off");
    EXPECT_FALSE(place->IsHovering());
}

// The name hint of a place, in the effects of a real quest.
TEST(EntityPlaceHint, TheNameShowsAfterTheMouseRestsAndEndsWhenItLeaves) {
    CQuest quest;
    IPanel panel(&quest);
    panel.SetPosition(0, 0);
    CActivePanel content(&panel);
    content.SetRect(TRect(100, 600, 800, 680));
    auto key = std::make_unique<CEntity>("key", nullptr, nullptr);
    content.Add(key.get());
    EXPECT_EQ(content.PutBack(std::move(key)), nullptr);
    auto* place = DynamicCast<CEntityPlace>(content.FindPlace("key"));
    ASSERT_NE(place, nullptr);
    const std::size_t before = quest.GetEffects().size();
    const TPoint inside = place->GetPosition();
    SetMousePosition(inside);
    content.OnMouseMove(inside);
    place->Update(0.2f);
    EXPECT_EQ(place->GetHint(), nullptr);  // not rested long enough
    content.OnMouseMove(inside);           // each move restarts the count
    place->Update(0.2f);
    EXPECT_EQ(place->GetHint(), nullptr);
    place->Update(0.15f);
    CItemHint* hint = place->GetHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(quest.GetEffects().size(), before + 1);
    // No text for "key_item": the bubble says so.
    EXPECT_EQ(hint->GetText(), "name_missing");
    EXPECT_FALSE(hint->IsFinished());

    // The mouse leaves: the hint ends.
    SetMousePosition(TPoint(10, 10));
    place->Update(0.0f);
    EXPECT_EQ(place->GetHint(), nullptr);
    EXPECT_TRUE(hint->IsFinished());

    // A hint that the quest deletes first leaves the place with none.
    SetMousePosition(inside);
    content.OnMouseMove(inside);
    place->Update(0.35f);
    ASSERT_NE(place->GetHint(), nullptr);
    quest.FlushEffects();
    EXPECT_EQ(place->GetHint(), nullptr);
    SetMousePosition(TPoint(0, 0));
}

}  // namespace
