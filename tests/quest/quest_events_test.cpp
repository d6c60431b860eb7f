// The event manager's queues, its bounded drain and saved form, and the quest's handling of the
// event types it knows.
#include <gtest/gtest.h>

#include "foundation/xml_node.h"
#include "quest/quest_event.h"
#include "tests/scene/scene_fixture.h"

namespace {

// Builds an event with its parameters in one expression; the list is taken by value and moved in,
// and leaving it out gives an event without parameters.
SQuestEvent Event(const std::string& type, std::vector<std::string> params = {}) {
    SQuestEvent event(type);
    event.params = std::move(params);
    return event;
}

// Reduces a queue to its type names in queue order, so one comparison checks content, count and
// order together.
std::vector<std::string> Types(const CEventManager& manager, int queue) {
    std::vector<std::string> types;
    for (const SQuestEvent& event : manager.GetEvents(queue)) types.push_back(event.type);
    return types;
}

TEST(EventManager, PostRemoveAndABoundedDrain) {
    CEventManager manager(nullptr);
    std::vector<std::string> handled;
    // The handler captures the manager by reference and posts into the queue being drained, so the
    // drain has to cope with a queue that grows under it.
    manager.SetHandler([&](const SQuestEvent& event) {
        handled.push_back(event.type);
        // An event that re-posts itself waits for the next drain.
        if (event.type == "again") manager.Post(event, 0);
    });
    // The numbers -1 and 3 lie outside the queues 0 to 2. Those two posts are dropped and not
    // moved to a neighbouring queue, since each valid queue ends up with just its own event.
    for (int queue : {-1, 0, 1, 2, 3}) manager.Post(Event("q" + std::to_string(queue)), queue);
    EXPECT_EQ(Types(manager, 0), std::vector<std::string>{"q0"});
    EXPECT_EQ(Types(manager, 1), std::vector<std::string>{"q1"});
    EXPECT_EQ(Types(manager, 2), std::vector<std::string>{"q2"});

    manager.Post(Event("menu"), 2);
    manager.Post(Event("menu"), 2);
    // Remove takes out one matching event per call, so one of the two equal posts remains.
    manager.Remove("menu", 2);
    EXPECT_EQ(Types(manager, 2), (std::vector<std::string>{"q2", "menu"}));

    manager.Post(Event("again"), 0);
    // Handles "q0" and "again", then stops although the handler has posted "again" once more. A
    // drain that ran until the queue was empty would never return here.
    manager.Drain(0);
    EXPECT_EQ(handled, (std::vector<std::string>{"q0", "again"}));
    EXPECT_EQ(Types(manager, 0), std::vector<std::string>{"again"});
    manager.Drain(0);
    // Two events from the first drain and the re-posted one from the second make three.
    EXPECT_EQ(handled.size(), 3u);
}

TEST(EventManager, SavedFormRoundTripsAndLoadAppends) {
    CEventManager saved(nullptr);
    // The empty second parameter checks that saving keeps blank values and their position.
    saved.Post(Event("acquire", {"key", ""}), 0);
    saved.Post(Event("closer"), 1);
    saved.Post(Event("frame"), 2);
    TXmlNode root("EVENT_MANAGER");
    saved.Save(root);
    root.Finalize();
    EXPECT_EQ(root.GetDataSize() > 0, true);

    CEventManager loaded(nullptr);
    // Posted before the load, so the result shows whether loading replaces the queue or adds
    // behind it.
    loaded.Post(Event("waiting"), 0);
    loaded.Load(root);
    EXPECT_EQ(Types(loaded, 0), (std::vector<std::string>{"waiting", "acquire"}));
    EXPECT_EQ(loaded.GetEvents(0)[1].params, (std::vector<std::string>{"key", ""}));
    EXPECT_EQ(Types(loaded, 1), std::vector<std::string>{"closer"});
    // Queue 2 held "frame" when saved, yet it comes back empty: only queues 0 and 1 go into the
    // saved form.
    EXPECT_TRUE(loaded.GetEvents(2).empty());

    // Empty queues write empty lists; loading them adds nothing.
    CEventManager empty(nullptr);
    TXmlNode none("EVENT_MANAGER");
    empty.Save(none);
    none.Finalize();
    loaded.Load(none);
    EXPECT_EQ(loaded.GetCount(0), 2u);
}

TEST_F(SceneTest, TheQuestHandlesItsEventTypes) {
    // The script stores the name it receives in the lamp, which outlives the key and can be asked
    // afterwards.
    CEntity* key = AddEntity("key", "function OnAcquireItem(item) SetValue('lamp', 'got', item) end");
    CEntity* lamp = AddEntity("lamp", "");
    (void)key;
    quest_->PostEvent(Event("acquire", {"key"}), 2);
    quest_->PostEvent(Event("unknown"), 2);
    // One update empties queue 2 even with no time passed; the unknown type is consumed without
    // effect and does not block the queue.
    quest_->Update(0.0f);
    // The acquired entity left its view after its script ran.
    EXPECT_EQ(lamp->GetValue("got"), "key");
    EXPECT_EQ(view_->FindEntity("key"), nullptr);
    EXPECT_TRUE(quest_->PendingEvents(2).empty());

    // Not on top: a next film waits in the openers queue as a film event.
    quest_->PostEvent(Event("video_next_event", {"film", "", "a", "b"}), 2);
    quest_->Update(0.0f);
    ASSERT_EQ(quest_->PendingEvents(0).size(), 1u);
    EXPECT_EQ(quest_->PendingEvents(0)[0].type, "video_event");
    EXPECT_EQ(quest_->PendingEvents(0)[0].params.size(), 4u);
    // Coming back to the quest drains the openers, so the waiting film event leaves queue 0.
    quest_->OnReturnToQuest();
    EXPECT_TRUE(quest_->PendingEvents(0).empty());

    quest_->PostEvent(Event("open_questmenu"), 2);
    quest_->PostEvent(Event("open_questmenu"), 2);
    // Cancels one of the two equal events, as Remove does on the manager.
    quest_->CancelQuestMenuEvent();
    EXPECT_EQ(quest_->PendingEvents(2).size(), 1u);
}

TEST_F(SceneTest, TheQuestsKeysEffectRuleAndLookups) {
    // The key checks below depend on this starting state: 0x76 is refused now and accepted after
    // the toggle.
    ASSERT_FALSE(IsDeveloperMode());
    EXPECT_FALSE(quest_->OnKeyDown(0x76));
    EXPECT_TRUE(quest_->OnKeyDown(0x1B));
    EXPECT_FALSE(quest_->OnKeyDown(0x7B));  // F12 without Shift and Ctrl
    EXPECT_FALSE(IsDeveloperMode());
    EXPECT_FALSE(ToggleDeveloperMode());
    EXPECT_TRUE(quest_->OnKeyDown(0x76));
    // The toggle answers the state before the switch: false above, true here. This second call
    // also turns the mode off again for the tests that follow.
    EXPECT_TRUE(ToggleDeveloperMode());
    EXPECT_TRUE(quest_->OnChar(0x1B));
    EXPECT_TRUE(quest_->OnChar('p'));
    EXPECT_FALSE(quest_->OnChar('q'));

    struct SNop : CBaseEffect {
        void Update(float) override {}
    };
    // While this flag is set, AddEffect refuses and keeps nothing. The flag is global, so it must
    // be cleared before the next call and for later tests.
    QuestLoadingFlag = 1;
    EXPECT_FALSE(quest_->AddEffect(std::make_unique<SNop>()));
    QuestLoadingFlag = 0;
    EXPECT_TRUE(quest_->GetEffects().empty());
    EXPECT_TRUE(quest_->AddEffect(std::make_unique<SNop>()));

    // The hand before the views; the out view names where the entity was found.
    CEntity* cup = AddEntity("cup", "");
    auto other = quest_->AddView(MakeView("yard"));
    other->AddEntity(std::make_unique<CEntity>("bone", other, std::make_unique<CVisual>()));
    IView* where = nullptr;
    EXPECT_EQ(quest_->FindEntityOrVisual("bone", where), other->FindEntity("bone"));
    EXPECT_EQ(where, other);
    // The variable still points to the yard from the previous search, so the null below proves
    // that a find in the hand overwrites it.
    quest_->SetHandEntity(cup);
    EXPECT_EQ(quest_->FindEntityOrVisual("cup", where), cup);
    EXPECT_EQ(where, nullptr);
    quest_->ClearHand();
    EXPECT_EQ(quest_->FindView("nowhere"), nullptr);
}

}  // namespace
