// The cellar of tests/data/quest/hog_cellar as a game started headless: the quest loaded from
// "start" with the hidden-object panel on top, frames driven through the platform's message
// loop on a test clock, clicks through SDL events.
#pragma once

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
#include "quest/lua_state_pool.h"
#include "quest/quest.h"
#include "scene/hog_item.h"
#include "screens/collect_panel.h"
#include "screens/hidden_panel.h"
#include "screens/hog_task_list.h"
#include "screens/text_task.h"
#include "tests/quest/quest_fixture.h"
#include "tests/support/headless_game_test.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"


inline void WritePicture(const std::filesystem::path& path, int width, int height) {
    TextureTest::Pixels rgba(static_cast<std::size_t>(width) * height * 4, 255);
    testing_support::WriteFile(path, TextureTest::EncodePng(rgba, width, height));
}

class HogSceneTest : public testing_support::HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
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
    }

    // The game starts in the cellar, with the hidden-object panel on top of it.
    CQuest* StartGame() {
        CQuest* quest = StartQuest();
        // The quest's choice of the current panel is not made here: the panel is put on top.
        quest->AttachChild(quest->GetHiddenPanel());
        quest->GetHiddenPanel()->BringToFront();
        return quest;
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

    PrivateDataHome home_;
};

