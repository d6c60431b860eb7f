// The hidden-object commands as the cellar's scripts call them: what each call changes, and that
// a dry run changes nothing while the reading command still answers; HogReplace turning an
// animated object of a scene into a found hidden object with the object's picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/hog_item.h"
#include "tests/quest/hog_scene_fixture.h"
#include "tests/scene/anim_fixture.h"

namespace {

class HogCommandsTest : public HogSceneTest {
protected:
    // The names in a strip, in place order.
    static std::string Places(ICollectPanel* content) {
        std::string text;
        if (auto* strip = DynamicCast<CActivePanel>(content))
            for (const auto& place : strip->GetStrip().GetPlaces())
                if (!place->IsMarkedForRemoval()) text += place->GetName() + " ";
        return text;
    }
    // Everything a hidden-object command could change.
    static std::string State(CQuest* quest) {
        CHogView* cellar = Cellar(quest);
        CHogContent* list = cellar->GetHogContent();
        std::string text = "group " + cellar->GetValue("curTask") + " | tasks " + Tasks(list);
        if (auto* jars = DynamicCast<CTextTask>(list->FindShownTask("jars"))) text += " | jars " + jars->GetColorName();
        text += " | tools " + Places(quest->GetHiddenPanel()->GetContent());
        text += "| inventory " + Places(quest->GetInventoryPanel()->GetContent());
        text += "| scene";
        for (const auto& entity : cellar->GetEntities()) text += " " + entity->GetName();
        return text;
    }
    static std::string Answer(CQuest* quest, const std::string& expression) {
        quest->SetScriptText("function Probe() return " + expression + " end");
        return quest->GetScript()->GetState()->CallFunction("Probe", true);
    }
};

TEST_F(HogCommandsTest, EachCommandChangesWhatItIsForAndADryRunChangesNothing) {
    CQuest* quest = StartGame();
    Frames(2);
    ASSERT_NE(Cellar(quest), nullptr);
    const std::string start = State(quest);
    EXPECT_EQ(start,
              "group shelf | tasks jars:2;chest:1; | jars white | tools key | inventory key | scene jar1 jar2 lock bell");

    struct Case {
        const char* script;
        const char* after;
    } cases[] = {
        {"SetHogTextTaskColor('jars', 'red')",
         "group shelf | tasks jars:2;chest:1; | jars red | tools key | inventory key | scene jar1 jar2 lock bell"},
        {"SetHogTextTaskColor('chest', '') SetHogTextTaskColor('nothing', 'blue')",
         "group shelf | tasks jars:2;chest:1; | jars red | tools key | inventory key | scene jar1 jar2 lock bell"},
        {"Collect('jar1')",
         "group shelf | tasks jars:1;chest:1; | jars red | tools key | inventory key | scene jar1 jar2 lock bell"},
        {"Collect('bell')",  // a target of no shown task
         "group shelf | tasks jars:1;chest:1; | jars red | tools key | inventory key | scene jar1 jar2 lock bell"},
        // The inventory takes the bell; the tool place, room for one, keeps the key.
        {"AddHogTool('bell')",
         "group shelf | tasks jars:1;chest:1; | jars red | tools key | inventory key bell | scene jar1 jar2 lock"},
        {"AddHogTool('key') AddHogTool('nothing')",  // handed over again: no second place
         "group shelf | tasks jars:1;chest:1; | jars red | tools key | inventory key bell | scene jar1 jar2 lock"},
        {"AddHogTask('later')",
         "group later | tasks jars:1;chest:1;bells:1; | jars red | tools key | inventory key bell | scene jar1 jar2 lock"},
        {"HogReplace('nothing') HogReplace('jar2')",  // a name of no animated entity
         "group later | tasks jars:1;chest:1;bells:1; | jars red | tools key | inventory key bell | scene jar1 jar2 lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string before = State(quest);
        const std::string group = Answer(quest, "GetCurHog()");
        quest->SetDryRun();
        quest->CreateScript(c.script);
        EXPECT_EQ(State(quest), before);
        EXPECT_EQ(Answer(quest, "GetCurHog()"), group);  // a reading command answers in a dry run
        quest->ClearDryRun();
        quest->CreateScript(c.script);
        EXPECT_EQ(State(quest), c.after);
    }
    EXPECT_EQ(Cellar(quest)->FindEntity("jar2")->GetValue("go"), "");
    QuitQuest(quest);
}

// The key is a tool of both panels: one place owns it, the other only shows it, and it is
// deleted once when the quest ends while it is in the hand, wherever the hand took it from.
class HogToolTest : public HogCommandsTest {
protected:
    // The game ends with the key in the hand, taken from the current panel of the view: the
    // tool place or the inventory.
    void EndWithTheToolInTheHand(const std::string& view, bool fromTools) {
        CQuest* quest = StartGame();
        Frames(2);
        ICollectPanel* tools = quest->GetHiddenPanel()->GetContent();
        ICollectPanel* inventory = quest->GetInventoryPanel()->GetContent();
        CBaseEntity* key = tools->GetEntity("key");
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(inventory->GetEntity("key"), key);
        auto* toolPlace = DynamicCast<CEntityPlace>(tools->FindPlace("key"));
        auto* inventoryPlace = DynamicCast<CEntityPlace>(inventory->FindPlace("key"));
        ASSERT_NE(toolPlace, nullptr);
        ASSERT_NE(inventoryPlace, nullptr);
        EXPECT_NE(toolPlace->OwnsEntity(key), inventoryPlace->OwnsEntity(key));
        TSafePointer<CBaseEntity*> alive(key);
        quest->SetCurrentView(quest->FindView(view));
        ICollectPanel* current = quest->GetCurrentContent();
        ASSERT_EQ(current, fromTools ? tools : inventory);
        quest->TakeToHand(key);
        EXPECT_EQ(quest->GetHandEntity(), key);
        EXPECT_TRUE((current == tools ? toolPlace : inventoryPlace)->IsTaken());
        EXPECT_EQ((current == tools ? inventory : tools)->GetEntity("key"), key);
        QuitQuest(quest);
        EXPECT_EQ(alive.Get(), nullptr);
    }
};

TEST_F(HogToolTest, TakenFromTheToolPlace) { EndWithTheToolInTheHand("cellar", true); }

TEST_F(HogToolTest, TakenFromTheInventory) { EndWithTheToolInTheHand("store", false); }

TEST_F(HogCommandsTest, GetCurHogIsEmptyOutsideAHiddenObjectScene) {
    CQuest* quest = StartGame();
    Frames(2);
    EXPECT_EQ(Answer(quest, "GetCurHog()"), "shelf");
    quest->SetCurrentView(quest->FindView("store"));
    ASSERT_EQ(quest->GetActiveView(), quest->FindView("store"));
    EXPECT_EQ(Answer(quest, "GetCurHog()"), "");
    // Nothing to activate outside a hidden-object scene.
    quest->CreateScript("AddHogTask('later')");
    EXPECT_EQ(Cellar(quest)->GetValue("curTask"), "shelf");
    QuitQuest(quest);
}

}  // namespace

namespace {

class HogReplaceTest : public AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        // The hidden-object effect that the new item loads.
        Write("assets/images/effects/hog.xml",
              testing_support::ReadFile(testing_support::TestDataPath("quest/hog_cellar/hog.xml")));
        lab_ = LoadScene("anim_lab.xml", "lab");
        ASSERT_NE(lab_, nullptr);
    }
    std::vector<DWORD> DrawLab() {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        lab_->RenderTree();
        return TargetPixels();
    }
};

TEST_F(HogReplaceTest, AnAnimatedObjectBecomesAFoundItemWithItsCurrentPicture) {
    CComplexAnimEntity* door = Anim("door");
    ASSERT_NE(door, nullptr);
    const int level = door->GetLevel();
    // A dry run, a name of no animated entity and a view's name change nothing.
    quest_->SetDryRun();
    quest_->HogReplace("door");
    quest_->ClearDryRun();
    for (const char* name : {"nothing", "lab", "coin"}) quest_->HogReplace(name);
    EXPECT_EQ(Anim("door"), door);

    quest_->HogReplace("door");
    EXPECT_EQ(Anim("door"), nullptr);
    auto* item = DynamicCast<CHogItem>(lab_->FindEntity("door"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetType(), "HOG");
    EXPECT_EQ(item->GetValue("effect"), "hide");
    EXPECT_EQ(item->GetLevel(), level);
    // Its own Pick ran at once: it is found.
    EXPECT_TRUE(item->IsFound());
    // The door's red picture, drawn where the door stood.
    CVisual* visual = item->GetCVisual();
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->GetPos().x, 108);
    EXPECT_EQ(visual->GetPos().y, 108);
    ASSERT_NE(visual->GetEntityTexture(), nullptr);
    const std::vector<DWORD> pixels = DrawLab();
    EXPECT_EQ(Pixel(pixels, 108, 108), kRed);
    EXPECT_EQ(Pixel(pixels, 130, 108), kBlack);
}

}  // namespace
