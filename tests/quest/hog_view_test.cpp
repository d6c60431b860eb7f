// A hidden-object scene played headless through the platform's input path
// (tests/data/quest/hog_cellar): clicks on the items find them, their flights end in Collect,
// which completes their text tasks in the hidden-object panel; the key handed over as a tool
// waits in the panel's tool place, is taken into the hand and opens the lock; the group ends
// with OnHogComplete. A game quit midway resumes with the found items found.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "scene/hint_effects.h"
#include "screens/quest_panel.h"
#include "tests/quest/hog_scene_fixture.h"

namespace {

TEST_F(HogSceneTest, FindingTheItemsAndUsingTheToolCompletesTheGroup) {
    CQuest* quest = StartGame();
    Frames(2);
    CHogView* cellar = Cellar(quest);
    ASSERT_NE(cellar, nullptr);
    ASSERT_EQ(quest->GetActiveView(), cellar);
    CHiddenPanel* panel = quest->GetHiddenPanel();
    EXPECT_EQ(panel->GetHogList(), cellar->GetHogContent());
    EXPECT_EQ(quest->GetCurHog(), "shelf");
    // Both tasks of "shelf" are open; the bell of "later" is hidden.
    EXPECT_EQ(Tasks(cellar->GetHogContent()), "jars:2;chest:1;");
    EXPECT_EQ(cellar->GetValue("opened"), "jars;");  // the chest has no script
    EXPECT_EQ(cellar->FindEntity("bell")->GetValue("draw"), "false");
    // The key waits in the tool place; it has left the store room.
    CBaseEntity* key = panel->GetContent()->GetEntity("key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(quest->FindView("store")->FindEntity("key"), nullptr);
    EXPECT_EQ(panel->GetPosition().x, 140);
    EXPECT_EQ(panel->GetPosition().y, 618);

    Click(200, 200);  // jar1
    EXPECT_EQ(cellar->FindEntity("jar1")->GetValue("go"), "true");
    Frames(10);
    EXPECT_EQ(cellar->FindEntity("jar1"), nullptr);  // collected and deleted
    EXPECT_EQ(cellar->GetValue("checked"), "jar1;");
    EXPECT_EQ(Tasks(cellar->GetHogContent()), "jars:1;chest:1;");

    Click(400, 200);  // jar2 finishes the jars
    Frames(10);
    EXPECT_EQ(cellar->GetValue("checked"), "jar1;jar2;");
    EXPECT_EQ(cellar->GetValue("closed"), "jars;");
    EXPECT_EQ(Tasks(cellar->GetHogContent()), "chest:1;");

    Click(600, 300);  // the lock without the key: nothing
    Frames(3);
    EXPECT_EQ(cellar->FindEntity("lock")->GetValue("go"), "");

    // The key from the tool place into the hand, then onto the lock.
    const TPoint place = panel->LocalToParent(static_cast<CActivePanel*>(panel->GetContent())->GetTargetPoint("key"));
    Click(place.x, place.y);
    EXPECT_EQ(quest->GetHandEntity(), key);
    Click(600, 300);
    EXPECT_EQ(cellar->FindEntity("lock")->GetValue("go"), "true");
    EXPECT_EQ(cellar->GetValue("completed"), "");
    Frames(10);
    EXPECT_EQ(cellar->FindEntity("lock"), nullptr);
    EXPECT_EQ(cellar->GetValue("completed"), "shelf;");
    EXPECT_EQ(cellar->GetValue("curTask"), "");
    EXPECT_EQ(quest->GetCurHog(), "");
    Frames(3);
    EXPECT_EQ(cellar->GetValue("completed"), "shelf;");  // once
    QuitQuest(quest);
}

TEST_F(HogSceneTest, AGameQuitMidwayResumesWithTheFoundItemsFoundAndTheGroupsAsTheyWere) {
    CQuest* quest = StartGame();
    Frames(2);
    Click(200, 200);
    Frames(10);
    ASSERT_EQ(Tasks(Cellar(quest)->GetHogContent()), "jars:1;chest:1;");
    QuitQuest(quest);

    quest = StartGame();
    Frames(2);
    CHogView* cellar = Cellar(quest);
    ASSERT_NE(cellar, nullptr);
    EXPECT_EQ(quest->GetCurHog(), "shelf");
    EXPECT_EQ(Tasks(cellar->GetHogContent()), "jars:1;chest:1;");
    EXPECT_EQ(cellar->FindEntity("jar1"), nullptr);
    ASSERT_NE(cellar->FindEntity("jar2"), nullptr);
    // The other group is kept as defined and still opens.
    quest->AddHogTask("later");
    EXPECT_EQ(quest->GetCurHog(), "later");
    EXPECT_EQ(Tasks(cellar->GetHogContent()), "jars:1;chest:1;bells:1;");
    // Outside the current group the items are hidden.
    EXPECT_EQ(cellar->FindEntity("jar2")->GetValue("draw"), "false");
    QuitQuest(quest);
}

}  // namespace

namespace {

// The drawer close-up of the cellar, built as the view factory builds it.
std::unique_ptr<CHogChildView> MakeDrawer(CQuest* quest, const std::filesystem::path& dir) {
    testing_support::WriteFile(dir / "assets/defs/drawer.xml",
                               testing_support::ReadFile(testing_support::TestDataPath("quest/hog_cellar/drawer.xml")));
    TXmlNode file;
    file.Load("defs/drawer.xml");
    TXmlNode* definition = nullptr;
    if (!file.NextChild(definition)) return nullptr;
    return std::make_unique<CHogChildView>(*definition, quest, nullptr);
}

TEST_F(HogSceneTest, ACloseUpFollowsItsSceneUntilItIsDestroyedAndIsForgottenThen) {
    CQuest* quest = StartGame();
    Frames(2);
    CHogView* cellar = Cellar(quest);
    ASSERT_NE(cellar, nullptr);
    std::unique_ptr<CHogChildView> drawer = MakeDrawer(quest, dir_.Path());
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->GetParentScene(), cellar);
    ASSERT_EQ(cellar->GetChildViews().count("drawer"), 1u);
    // The group "shelf" hides everything of the close-up outside it.
    EXPECT_EQ(drawer->FindEntity("coin")->GetValue("draw"), "false");
    EXPECT_EQ(drawer->FindEntity("box")->GetValue("draw"), "false");
    // Found items of the close-up's current group stay hidden when the group opens.
    drawer->FindEntity("coin")->SetValue("del", "true");
    drawer->FindEntity("coin")->SetValue("draw", "true");
    quest->AddHogTask("later");
    EXPECT_EQ(drawer->FindEntity("coin")->GetValue("draw"), "false");

    // Destroyed before its scene: the scene forgets it, and activating a group reaches only live
    // close-ups.
    drawer.reset();
    EXPECT_TRUE(cellar->GetChildViews().empty());
    quest->AddHogTask("shelf");
    EXPECT_EQ(quest->GetCurHog(), "shelf");
    QuitQuest(quest);
}

TEST_F(HogSceneTest, F11DeclaresTheGroupDoneOnlyWithTheCheatString) {
    struct Case {
        bool cheats;
        int key;
        const char* completed;
        const char* group;
    } cases[] = {
        {false, 0x7A, "", "shelf"},
        {true, 0x79, "", "shelf"},  // F10: nothing
        {true, 0x7A, "shelf;", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.cheats)
            testing_support::WriteFile(dir_.Path() / "assets/strings.xml",
                                       testing_support::ReadFile(testing_support::TestDataPath("quest/hog_cellar/cheats.xml")));
        CQuest* quest = StartGame();
        Frames(2);
        CHogView* cellar = Cellar(quest);
        ASSERT_NE(cellar, nullptr);
        ASSERT_EQ(quest->GetCurHog(), "shelf");
        // Every key is taken, whatever it does; the group ends at once, with its tasks still open.
        EXPECT_TRUE(cellar->OnKeyDown(c.key));
        EXPECT_EQ(cellar->GetValue("completed"), c.completed);
        EXPECT_EQ(cellar->GetValue("curTask"), c.group);
        EXPECT_EQ(Tasks(cellar->GetHogContent()), "jars:2;chest:1;");
        Frames(2);
        EXPECT_EQ(cellar->GetValue("completed"), c.completed);  // once
        // The next game starts from the same group.
        cellar->SetValue("curTask", "shelf");
        cellar->SetValue("completed", "");
        QuitQuest(quest);
    }
}

}  // namespace

namespace {

TEST_F(HogSceneTest, AnItemTheTaskScriptRefusesColoursTheTaskAndLeavesItsTargetOpen) {
    // The jars' OnCheck refuses jar1 with "red".
    const std::filesystem::path file = dir_.Path() / "assets/images/scenes/quest.xml";
    std::string text = testing_support::ReadFile(file);
    const std::string accept = "id .. ';') return 'true' end";
    ASSERT_NE(text.find(accept), std::string::npos);
    text.replace(text.find(accept), accept.size(), "id .. ';') if id == 'jar1' then return 'red' end return 'true' end");
    testing_support::WriteFile(file, text);

    CQuest* quest = StartGame();
    Frames(2);
    CHogView* cellar = Cellar(quest);
    ASSERT_NE(cellar, nullptr);
    auto* jars = DynamicCast<CTextTask>(cellar->GetHogContent()->FindShownTask("jars"));
    ASSERT_NE(jars, nullptr);
    EXPECT_EQ(jars->GetColorName(), "white");

    Click(200, 200);  // jar1: found, flown, refused at the task
    Frames(10);
    EXPECT_EQ(cellar->GetValue("checked"), "jar1;");
    EXPECT_EQ(jars->GetColorName(), "red");
    EXPECT_TRUE(jars->HasTarget("jar1"));
    EXPECT_EQ(jars->GetCurrent(), 0);
    EXPECT_EQ(Tasks(cellar->GetHogContent()), "jars:2;chest:1;");
    // The found item is gone from the scene all the same (the view's "not_delete" is not set).
    EXPECT_EQ(cellar->FindEntity("jar1"), nullptr);

    Click(400, 200);  // jar2 is accepted; the task stays open for jar1
    Frames(10);
    EXPECT_EQ(cellar->GetValue("checked"), "jar1;jar2;");
    EXPECT_EQ(Tasks(cellar->GetHogContent()), "jars:1;chest:1;");
    EXPECT_TRUE(jars->IsOpen());
    EXPECT_EQ(cellar->GetValue("closed"), "");
    QuitQuest(quest);
}

}  // namespace

TEST_F(HogSceneTest, TheHintForAnItemInTheStripFliesToWhereItIsUsedAndToItsPlaceInTheStrip) {
    CQuest* quest = StartGame();
    Frames(2);
    CHogView* cellar = Cellar(quest);
    ASSERT_NE(cellar, nullptr);
    CActivePanel* strip = quest->GetInventoryPanel()->GetStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(strip->GetEntity("key"), nullptr);
    auto flights = [quest] {
        std::vector<CHintEffect*> found;
        for (const auto& effect : quest->GetEffects())
            if (auto* flight = DynamicCast<CHintEffect>(effect.get())) found.push_back(flight);
        return found;
    };
    ASSERT_TRUE(flights().empty());
    quest->SetDryRun();
    EXPECT_TRUE(cellar->ApplyHand("key", false));
    quest->ClearDryRun();
    const std::vector<CHintEffect*> both = flights();
    ASSERT_EQ(both.size(), 2u);
    // The first to the chest's lock, which takes the key.
    EXPECT_EQ(both[0]->GetTarget().x, 600.0f);
    EXPECT_EQ(both[0]->GetTarget().y, 300.0f);
    const TPoint place = strip->GetTargetPoint("key");
    const TPoint drop = quest->GetInventoryPanel()->GetDropPoint();
    EXPECT_EQ(both[1]->GetTarget().x, static_cast<float>(place.x + drop.x));
    EXPECT_EQ(both[1]->GetTarget().y, static_cast<float>(place.y + drop.y));
    EXPECT_GT(both[1]->GetTarget().y, 600.0f);  // down in the panel
    QuitQuest(quest);
}
