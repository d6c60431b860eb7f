// The saved quest state: save, quit and load give back view values, entity states, messages,
// activations, events and the current view; golden profile trees; deleted views; a locked store
// and damaged entries.
#include "tests/quest/quest_fixture.h"

namespace {

using Names = std::vector<std::string>;

TEST_F(QuestTest, SaveQuitAndLoadGiveBackTheLocationsState) {
    CopyQuestFiles();
    CQuest* quest = LoadQuest();
    quest->SetValue("lamp", "state", "on");
    quest->SetViewValue("kitchen", "door", "open");
    quest->PushMessage("attic", "SetViewValue('attic', 'visited', 'yes')");
    quest->Activise("garden");
    SQuestEvent opener("later");
    opener.params = {"a", "b"};
    quest->PostEvent(opener, 0);
    quest->PostEvent(SQuestEvent("closing"), 1);
    quest->PostEvent(SQuestEvent("frame"), 2);
    quest->SetCurrentView(nullptr);
    quest->LoadViewWithLinks("kitchen");
    quest->SetCurrentView(quest->FindView("kitchen"));

    quest = RestartQuest();
    EXPECT_EQ(Current(), "kitchen");
    EXPECT_EQ(LoadedViews(), (Names{"kitchen", "hall", "cellar"}));
    EXPECT_EQ(quest->GetValue("lamp", "state"), "on");
    EXPECT_EQ(quest->FindView("kitchen")->GetValue("door"), "open");
    // The opener was handled at the end of the load; the closer stays; per-frame events are not
    // saved.
    EXPECT_TRUE(quest->PendingEvents(0).empty());
    ASSERT_EQ(quest->PendingEvents(1).size(), 1u);
    EXPECT_EQ(quest->PendingEvents(1)[0].type, "closing");
    EXPECT_TRUE(quest->PendingEvents(2).empty());
    EXPECT_EQ(quest->GetActivations(), (Names{"garden"}));
    ASSERT_EQ(quest->GetMessages().size(), 1u);

    // The message runs when the attic is created, and then is gone.
    quest->LoadViewWithLinks("attic");
    EXPECT_EQ(quest->FindView("attic")->GetValue("visited"), "yes");
    EXPECT_TRUE(quest->GetMessages().empty());
}

TEST_F(QuestTest, TheProfileHoldsTheGoldenTreesOfOneSmallCase) {
    CopyQuestFiles();
    CQuest* quest = LoadQuest();
    quest->PushMessage("attic", "RunGlobal('Greet')");
    quest->Activise("garden");
    SQuestEvent opener("show_acquire");
    opener.params = {"key", "box"};
    quest->PostEvent(opener, 1);
    quest->SaveState();
    EXPECT_EQ(ProfileTree("messages"), "MESSAGES{MSG view=attic content=RunGlobal('Greet');}");
    EXPECT_EQ(ProfileTree("activates"), "ACTIVATES{VIEW name=garden;}");
    EXPECT_EQ(ProfileTree("events"),
              "EVENT_MANAGER{OPENERS;CLOSERS{EVENT type=show_acquire{PARAM value=key;PARAM value=box;};};}");
    EXPECT_EQ(ProfileTree("panel"), "PANEL");
    EXPECT_EQ(ProfileString("cur_view"), "hall");
    // Loaded views are saved with "loaded" = "true"; a definition never loaded is not written.
    EXPECT_NE(ProfileTree("hall").find("loaded=true"), std::string::npos);
    EXPECT_EQ(ProfileTree("attic"), "<none>");
}

TEST_F(QuestTest, ADeletedViewLeavesAMarkerAndItsValuesUnlessAMessageWaitsForIt) {
    CopyQuestFiles();
    CQuest* quest = LoadQuest();
    IView* kitchen = quest->FindView("kitchen");
    kitchen->SetValue("deleted", "true");
    kitchen->SetValue("open", "yes");
    quest->PushMessage("kitchen", "SetViewValue('kitchen', 'told', 'yes')");
    quest->SaveState();
    EXPECT_NE(quest->FindDefinition("kitchen"), nullptr);
    EXPECT_EQ(ProfileTree("kitchen_values"), "<none>");

    // Delivered once the kitchen is created again; the next save deletes it.
    quest->SetCurrentView(nullptr);
    quest->LoadViewWithLinks("attic");
    quest->LoadViewWithLinks("kitchen");
    quest->SetCurrentView(quest->FindView("kitchen"));
    EXPECT_EQ(quest->FindView("kitchen")->GetValue("told"), "yes");
    quest->SaveState();
    EXPECT_EQ(ProfileTree("kitchen"), "<1 bytes:0>");
    EXPECT_EQ(quest->FindDefinition("kitchen"), nullptr);
    EXPECT_TRUE(quest->IsViewDeleted("kitchen"));
    EXPECT_NE(ProfileTree("kitchen_values").find("open=yes"), std::string::npos);

    // It was current: the next load falls back to loc.xml's view, which no longer links it, and
    // its values stay readable.
    quest = RestartQuest();
    EXPECT_EQ(Current(), "hall");
    EXPECT_EQ(LoadedViews(), (Names{"hall"}));
    EXPECT_EQ(quest->GetViewValue("kitchen", "open"), "yes");
    EXPECT_TRUE(quest->IsViewDeleted("kitchen"));
}

TEST_F(QuestTest, ALockedStoreSavesNothingAndDamagedEntriesCountAsNotSaved) {
    CopyQuestFiles();
    CQuest* quest = LoadQuest();
    quest->PushMessage("attic", "SetViewValue('attic', 'x', '1')");
    ASSERT_TRUE(GetSettings()->TryLock());
    quest->SaveState();
    EXPECT_EQ(ProfileTree("messages"), "<none>");
    GetSettings()->Unlock();

    // Garbage under a view's name and under "events": the file's hall is used, nothing is read
    // past the value.
    quest_.reset();
    const std::string junk("\x05\x00\xff\xff\xff\x7f", 6);
    GetSettings()->SetBinary("hall", junk.data(), static_cast<std::uint32_t>(junk.size()), User());
    GetSettings()->SetBinary("events", junk.data(), static_cast<std::uint32_t>(junk.size()), User());
    GetSettings()->SetString("cur_view", "", User());
    quest = LoadQuest();
    EXPECT_EQ(Current(), "hall");
    EXPECT_NE(quest->FindEntity("lamp"), nullptr);
    EXPECT_TRUE(quest->PendingEvents(1).empty());
}

}  // namespace
