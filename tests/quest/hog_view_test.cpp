// A hidden-object scene played headless through the platform's input path
// (tests/data/quest/hog_cellar): clicks on the items find them, their flights end in Collect,
// which completes their text tasks in the hidden-object panel; the key handed over as a tool
// waits in the panel's tool place, is taken into the hand and opens the lock; the group ends
// with OnHogComplete. A game quit midway resumes with the found items found.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/application.h"
#include "app/engine.h"
#include "app/shell.h"
#include "foundation/settings.h"
#include "foundation/xml_node.h"
#include "platform/crt.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "quest/hog_view.h"
#include "quest/quest.h"
#include "scene/hog_item.h"
#include "screens/collect_panel.h"
#include "screens/hidden_panel.h"
#include "screens/hog_task_list.h"
#include "screens/text_task.h"
#include "tests/quest/quest_fixture.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"

namespace {

void WritePicture(const std::filesystem::path& path, int width, int height) {
    TextureTest::Pixels rgba(static_cast<std::size_t>(width) * height * 4, 255);
    testing_support::WriteFile(path, TextureTest::EncodePng(rgba, width, height));
}

class HogViewTest : public testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
        const std::filesystem::path data = testing_support::TestDataPath("quest/hog_cellar");
        const std::filesystem::path hog = testing_support::TestDataPath("screens/hog");
        for (const char* name : {"loc.xml", "quest.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/images/scenes" / name, testing_support::ReadFile(data / name));
        testing_support::WriteFile(dir_.Path() / "assets/images/effects/hog.xml", testing_support::ReadFile(data / "hog.xml"));
        testing_support::WriteFile(dir_.Path() / "assets/effects/hog_panel_move.xml",
                                   testing_support::ReadFile(data / "hog_panel_move.xml"));
        testing_support::WriteFile(dir_.Path() / "assets/effects/text_task.xml", testing_support::ReadFile(hog / "text_task.xml"));
        WritePicture(dir_.Path() / "assets/images/jar.png", 40, 40);
        WritePicture(dir_.Path() / "assets/images/key.png", 40, 40);
        WritePicture(dir_.Path() / "assets/images/panelback.png", 1000, 150);
        ClearNativePathCache();
        SetProcessClockForTesting([this] { return now_; });
        DEVMODEA mode{};
        mode.dmBitsPerPel = 32;
        mode.dmPelsWidth = 1280;
        mode.dmPelsHeight = 768;
        SetDisplayModesForTesting(mode, {mode});
    }
    void TearDown() override {
        ClearDisplayModesForTesting();
        SetProcessClockForTesting({});
        std::filesystem::current_path(previous_);
        ClearNativePathCache();
    }

    // The game starts in the cellar, with the hidden-object panel on top of it.
    CQuest* StartGame() {
        EngineStart("");
        GetSettings()->SetInt("fullscreen", 0, "default");
        EXPECT_TRUE(GetApplication()->CreateMainWindow());
        auto* quest = new CQuest();
        ShowTopWindow(quest);
        quest->Load("start");
        // The quest's choice of the current panel is not made here: the panel is put on top.
        quest->AddChild(quest->GetHiddenPanel());
        quest->GetHiddenPanel()->BringToFront();
        return quest;
    }
    void QuitGame(CQuest* quest) {
        delete quest;
        EngineStop();
        EngineDestroyWindow(GetApplication());
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            now_ += 100;
            RunFrame();
        }
    }
    void Click(int x, int y) {
        SDL_Window* sdl = SdlWindowFromHwnd(GetMainWindow());
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.windowID = SDL_GetWindowID(sdl);
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = x;
            event.button.y = y;
            SDL_PushEvent(&event);
        }
        Frames(1);
    }
    static CHogView* Cellar(CQuest* quest) { return DynamicCast<CHogView>(quest->FindView("cellar")); }
    // The text tasks of the list, "id:targets left" each, in list order.
    static std::string Tasks(CHogContent* list) {
        std::string text;
        for (const auto& task : list->GetShownTasks())
            if (auto* named = DynamicCast<CTextTask>(task.get()))
                text += named->GetName() + ":" + std::to_string(named->GetTargets().size()) + ";";
        return text;
    }

    testing_support::TempDir dir_;
    PrivateDataHome home_;
    std::filesystem::path previous_;
    std::uint32_t now_ = 1000;
};

TEST_F(HogViewTest, FindingTheItemsAndUsingTheToolCompletesTheGroup) {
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
    QuitGame(quest);
}

TEST_F(HogViewTest, AGameQuitMidwayResumesWithTheFoundItemsFoundAndTheGroupsAsTheyWere) {
    CQuest* quest = StartGame();
    Frames(2);
    Click(200, 200);
    Frames(10);
    ASSERT_EQ(Tasks(Cellar(quest)->GetHogContent()), "jars:1;chest:1;");
    QuitGame(quest);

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
    QuitGame(quest);
}

}  // namespace
