// The item movers: each kind's flight from its start through its path to its arrival, and what
// arrives where; the live-mover count; the end action that runs once.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/anim_function.h"
#include "media/atlas.h"
#include "quest/quest_event.h"
#include "scene/item_movers.h"
#include "tests/scene/item_fixture.h"

namespace {

using ItemMoverTest = ItemTest;

// Effects start 0.01 s into their animation.
constexpr float kHeadStart = 0.01f;

::testing::AssertionResult Near(const TVec2& actual, const TVec2& expected) {
    if (std::fabs(actual.x - expected.x) < 0.01f && std::fabs(actual.y - expected.y) < 0.01f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}
// The key points of the flight.
TVec2 FlightStart(CScriptEffect* mover) {
    CAnimator::CAnim* move = mover->GetAnimator()->FindAnimation("move");
    auto* moving = move != nullptr ? DynamicCast<CAnimFunction2D>(move->FindFunction("moving")) : nullptr;
    return moving != nullptr ? moving->GetPoints().GetKeys().front().value : TVec2(-1, -1);
}
TVec2 FlightEnd(CScriptEffect* mover) {
    CAnimator::CAnim* move = mover->GetAnimator()->FindAnimation("move");
    auto* moving = move != nullptr ? DynamicCast<CAnimFunction2D>(move->FindFunction("moving")) : nullptr;
    return moving != nullptr ? moving->GetPoints().GetKeys().back().value : TVec2(-1, -1);
}
float StartScale(CScriptEffect* mover) {
    CAnimator::CAnim* move = mover->GetAnimator()->FindAnimation("move");
    auto* scaling = move != nullptr ? DynamicCast<CAnimFunction1D>(move->FindFunction("scaling")) : nullptr;
    return scaling != nullptr ? scaling->GetPoints().GetKeys().front().value : -1.0f;
}

TVec2 Along(const TVec2& from, const TVec2& to, float t) {
    return TVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
}

// Frames of the quest's effect walk.
void Frames(CQuest& quest, float seconds, int frames = 1) {
    for (int i = 0; i < frames; ++i) quest.Update(seconds);
}

TEST_F(ItemMoverTest, APickedItemFliesFromTheSceneIntoItsPlaceAndIsHandedOver) {
    // 160 x 40 in a strip 80 high: the strip's scale is 0.5, the place is 80 x 20.
    CEntity* key = AddItem("key", 300, 200, 160, 40,
                           "function OnPicked() SetValue(myId, 'heard', GetValue(myId, 'draw') .. GetValue(myId, 'pick')) end");
    key->SetValue("acquire", "story");
    key->SetValue("pick", "false");
    SetMousePosition(TPoint(310, 205));
    quest_->PickObj("key", "", "");

    auto* mover = FindEffect<CEntityMover>(quest_->GetEffects());
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(CEntityMover::GetLiveCount(), 1);
    EXPECT_EQ(view_->FindEntity("key"), nullptr);  // out of the scene during the flight
    EXPECT_EQ(quest_->FindEntity("key"), key);     // found in the mover
    // The place waits empty; the flight ends at its centre on the screen.
    auto* place = DynamicCast<CEntityPlace>(Strip()->FindPlace("key"));
    ASSERT_NE(place, nullptr);
    EXPECT_TRUE(place->IsTaken());
    const TPoint corner = place->GetPosition();
    const TVec2 end(static_cast<float>(corner.x + 40), static_cast<float>(corner.y + 10 + 668));

    EXPECT_EQ(Str(FlightStart(mover)), V(300, 200));
    EXPECT_EQ(Str(FlightEnd(mover)), Str(end));
    EXPECT_TRUE(Near(SpritePos(mover), Along(TVec2(300, 200), end, kHeadStart)));
    Frames(*quest_, 0.05f, 10);
    EXPECT_TRUE(Near(SpritePos(mover), Along(TVec2(300, 200), end, 0.5f + kHeadStart)));
    EXPECT_NEAR(SpriteScale(mover), 1.0f - 0.5f * (0.5f + kHeadStart), 1e-5);
    EXPECT_EQ(key->GetValue("heard"), "");
    Frames(*quest_, 0.1f, 4);
    // The last step outside the quest's frame, so that the posted event stays in its queue.
    mover->Update(0.1f);

    // Arrived: in its place, drawn and pickable, told, and the "acquire" event posted.
    EXPECT_TRUE(Near(SpritePos(mover), end));
    EXPECT_FALSE(place->IsTaken());
    EXPECT_EQ(place->GetEntity(), key);
    EXPECT_EQ(key->GetValue("heard"), "truetrue");
    EXPECT_EQ(mover->GetAnimator()->GetFloat("entity.trans"), 0.0f);
    const std::vector<SQuestEvent> events = quest_->PendingEvents(2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "acquire");
    EXPECT_EQ(events[0].params, std::vector<std::string>{"key"});
    // The finished mover leaves the list and the count.
    Frames(*quest_, 0.1f, 2);
    EXPECT_EQ(FindEffect<CEntityMover>(quest_->GetEffects()), nullptr);
    EXPECT_EQ(CEntityMover::GetLiveCount(), 0);
    EXPECT_EQ(quest_->FindEntity("key"), key);  // found in the strip
}

TEST_F(ItemMoverTest, TheFlightStartsAtTheEntityOrAtTheMouseAtItsStartScale) {
    struct Case {
        const char* scaleEffect;
        TPoint mouse;
        TVec2 start;
        float startScale;
    };
    // The entity is 40 x 20 at (300, 200).
    const Case cases[] = {
        {"0.5", TPoint(900, 600), TVec2(300, 200), 0.5f},  // its own start, wherever the mouse is
        {"", TPoint(321, 200), TVec2(321, 200), 1.0f},     // more than half the width away
        {"", TPoint(300, 211), TVec2(300, 211), 1.0f},     // more than half the height away
        {"", TPoint(320, 210), TVec2(300, 200), 1.0f},     // close enough: the entity's place
    };
    for (const Case& c : cases) {
        CEntity* item = AddItem("coin", 300, 200, 40, 20);
        item->SetValue("scale_effect", c.scaleEffect);
        SetMousePosition(c.mouse);
        CEntityMover mover(quest_.get(), item, 40.0f, 20.0f);
        EXPECT_EQ(Str(FlightStart(&mover)), Str(c.start)) << c.scaleEffect << " " << c.mouse.x;
        EXPECT_FLOAT_EQ(StartScale(&mover), c.startScale);
        view_->DeleteEntity(item);
        view_->Update(0.0f);
    }
}

TEST_F(ItemMoverTest, ATallPictureLandsOffsetByItsLargerSide) {
    CEntity* wide = AddItem("wide", 300, 200, 60, 20);
    CEntity* tall = AddItem("tall", 300, 200, 20, 60);
    const TPoint wideDrop = Strip()->GetDropTarget(wide);
    const TPoint drop = Strip()->GetDropTarget(tall);
    CEntityMover toWide(quest_.get(), wide, 60.0f, 20.0f);
    CEntityMover toTall(quest_.get(), tall, 20.0f, 60.0f);
    toWide.Update(1.0f);
    toTall.Update(1.0f);
    // Half of 60 across in both cases; down by half the height.
    EXPECT_EQ(Str(FlightEnd(&toWide)), V(wideDrop.x + 30, wideDrop.y + 668 + 10));
    EXPECT_EQ(Str(FlightEnd(&toTall)), V(drop.x + 30, drop.y + 668 + 30));
    EXPECT_EQ(Str(SpritePos(&toTall)), V(drop.x + 30, drop.y + 668 + 30));
}

TEST_F(ItemMoverTest, AFlushedMoverHandsOverOnceAndAnEntityGoneDuringTheFlightIsSkipped) {
    CEntity* ring = AddItem("ring", 300, 200, 40, 20, "function OnPicked() SetValue(myId, 'n', GetValue(myId, 'n') .. 'x') end");
    CEntity* cup = AddItem("cup", 500, 200, 40, 20);
    quest_->PickObj("ring", "", "");
    quest_->PickObj("cup", "", "");
    EXPECT_EQ(CEntityMover::GetLiveCount(), 2);
    quest_->DeleteObj("cup");
    Frames(*quest_, 0.0f);  // the deletion takes effect
    quest_->FlushEffects();
    EXPECT_EQ(ring->GetValue("n"), "x");
    EXPECT_EQ(Strip()->GetEntity("ring"), ring);
    EXPECT_EQ(Strip()->FindPlace("cup"), nullptr);
    EXPECT_EQ(quest_->FindEntity("cup"), nullptr);
    // The movers are kept, finished, for one more pass; the next updates delete them.
    EXPECT_EQ(CEntityMover::GetLiveCount(), 2);
    for (const auto& effect : quest_->GetEffects()) EXPECT_TRUE(effect->IsFinished());
    for (int frame = 0; frame < 3; ++frame) Frames(*quest_, 0.0f);
    EXPECT_EQ(CEntityMover::GetLiveCount(), 0);
    EXPECT_EQ(ring->GetValue("n"), "x");
    (void)cup;
}

// A caught object of a hidden-object view and the view's layout.
class HogMoverTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        Write("assets/hall_layout/layers.xml",
              "<?xml version=\"1.0\"?>\n<LAYER tex=\"back\" x=\"0\" y=\"0\" w=\"1280\" h=\"768\"/>\n"
              "<LAYER tex=\"vase\" x=\"600\" y=\"100\" w=\"40\" h=\"60\"/>\n");
        atlas_.Load("assets/hall_layout/");
        view_->SetAtlas(&atlas_);
    }
    TAtlas atlas_;
};

TEST_F(HogMoverTest, ACaughtObjectFliesBackToItsLayoutPlaceAndIsPutIntoItsView) {
    CEntity* vase = AddItem("vase", 620, 130, 40, 60, "function OnPush() SetValue(myId, 'pushed', 'yes') end");
    vase->SetValue("defModel", "hall!vase");
    SetMousePosition(TPoint(100, 500));
    quest_->CatchObj("vase");
    ASSERT_EQ(quest_->GetHandEntity(), vase);
    EXPECT_EQ(view_->FindEntity("vase"), nullptr);
    EXPECT_EQ(vase->GetCVisual()->GetPos().x, 100);
    EXPECT_EQ(vase->GetCVisual()->GetPos().y, 500);

    // The view's catch rule: the hand lets go and the object flies home.
    auto owned = std::make_unique<CHogMover>(quest_.get(), vase);
    CHogMover* mover = owned.get();
    quest_->ClearHand();
    view_->AddEffect(std::move(owned), true);
    EXPECT_EQ(CEntityMover::GetLiveCount(), 1);
    EXPECT_EQ(mover->GetViewName(), "hall");
    EXPECT_EQ(Str(FlightStart(mover)), V(100, 500));
    EXPECT_EQ(Str(FlightEnd(mover)), V(620, 130));
    view_->Update(0.25f);
    // Half way to the layout item's centre (620, 130).
    EXPECT_TRUE(Near(SpritePos(mover), Along(TVec2(100, 500), TVec2(620, 130), (0.25f + kHeadStart) / 0.5f)));
    view_->Update(0.3f);
    EXPECT_EQ(Str(SpritePos(mover)), V(620, 130));
    EXPECT_EQ(view_->FindEntity("vase"), vase);
    EXPECT_EQ(vase->GetView(), view_);
    EXPECT_EQ(vase->GetValue("pushed"), "yes");
    // The end action ran once although the mover stays in the list until its next update.
    vase->SetValue("pushed", "");
    mover->OnFinish();
    EXPECT_EQ(vase->GetValue("pushed"), "");
}

TEST_F(HogMoverTest, WithoutALayoutItemTheObjectLandsWhereItStarted) {
    CEntity* cup = AddItem("cup", 620, 130, 40, 60);
    SetMousePosition(TPoint(100, 500));
    quest_->CatchObj("cup");
    quest_->ClearHand();
    CHogMover mover(quest_.get(), cup);
    EXPECT_EQ(Str(FlightEnd(&mover)), V(100, 500));
    mover.Update(1.0f);
    EXPECT_EQ(Str(SpritePos(&mover)), V(100, 500));
    EXPECT_EQ(view_->FindEntity("cup"), cup);
}

TEST_F(ItemMoverTest, ADiaryMoverFadesTheEntityInPlaceThenDeletesIt) {
    CEntity* note = AddItem("note", 500, 300, 40, 20);
    TSafePointer<CBaseEntity*> watch(note);
    quest_->ToDiary("note", "page3");
    EXPECT_EQ(note->GetValue("pick"), "false");
    auto* mover = FindEffect<CDiaryMover>(quest_->GetEffects());
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->GetPage(), "page3");
    EXPECT_EQ(CEntityMover::GetLiveCount(), 1);
    EXPECT_EQ(Str(mover->GetAnimator()->GetVector("pos.h")), V(500, 300));
    Frames(*quest_, 0.05f, 10);
    EXPECT_NEAR(note->GetCVisual()->GetFloat("entity.trans"), 0.5f - kHeadStart, 1e-5);
    EXPECT_EQ(view_->FindEntity("note"), note);  // still in its view while it fades
    EXPECT_TRUE(DiaryPages().empty());
    Frames(*quest_, 0.1f, 6);
    EXPECT_EQ(view_->FindEntity("note"), nullptr);
    EXPECT_EQ(watch.Get(), nullptr);
    EXPECT_EQ(DiaryPages(), std::vector<std::string>{"page3"});
    Frames(*quest_, 0.1f, 2);
    EXPECT_EQ(CEntityMover::GetLiveCount(), 0);
}

TEST_F(ItemMoverTest, ADiaryMoverWhoseEntityIsDeletedDuringTheFlightStillAddsItsPage) {
    AddItem("note", 500, 300, 40, 20);
    quest_->ToDiary("note", "page3");
    Frames(*quest_, 0.05f, 4);
    quest_->DeleteObj("note");
    Frames(*quest_, 0.1f, 12);
    EXPECT_EQ(FindEffect<CDiaryMover>(quest_->GetEffects()), nullptr);
    EXPECT_EQ(CEntityMover::GetLiveCount(), 0);
    // The page is the player's progress: it comes once, without the entity.
    EXPECT_EQ(DiaryPages(), std::vector<std::string>{"page3"});
}

TEST_F(ItemMoverTest, AnExtendedMoverFliesToItsScreenPointUncountedThenCallsBack) {
    CEntity* book = AddItem("book", 300, 200, 40, 20,
                            "function OnAcquireItem(name) SetValue(myId, 'acquired', name) end");
    CEntity* held = AddItem("held", 10, 10, 10, 10);
    quest_->SetHandEntity(held);
    auto mover = std::make_unique<CEntityMoverExt>(quest_.get(), book, TPoint(300, 200), TPoint(1200, 40));
    mover->SetCompletionCallback(&CQuest::ClearHand);
    CEntityMoverExt* flight = mover.get();
    EXPECT_EQ(CEntityMover::GetLiveCount(), 0);
    quest_->AddEffect(std::move(mover));
    EXPECT_EQ(Str(FlightStart(flight)), V(300, 200));
    Frames(*quest_, 0.1f, 5);
    EXPECT_TRUE(Near(SpritePos(flight), Along(TVec2(300, 200), TVec2(1200, 40), 0.5f + kHeadStart)));
    EXPECT_EQ(quest_->GetHandEntity(), held);
    Frames(*quest_, 0.1f, 5);
    EXPECT_EQ(Str(SpritePos(flight)), V(1200, 40));
    EXPECT_EQ(book->GetValue("acquired"), "book");
    EXPECT_EQ(quest_->GetHandEntity(), nullptr);  // the callback ran on the quest
}

}  // namespace
