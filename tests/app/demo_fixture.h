// The shared ground of the end-to-end tests on the demo data set that the build makes beside
// the game (build/assets): the game started in the test process on its test clock, the screen
// points of the demo's layouts, and the way from the logo into the hall.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/base_entity.h"
#include "scene/tutorial.h"
#include "screens/logo.h"
#include "screens/menu.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"
#include "video/video_window.h"

namespace demo_testing {

using testing_support::GameDriver;



inline std::filesystem::path DataFolder() { return testing_support::DataHome() / "Halvenor" / "Velmora"; }

inline std::string ReadLog() {
    const auto log = DataFolder() / "errors.txt";
    return std::filesystem::exists(log) ? testing_support::ReadFile(log) : std::string();
}

// Screen points of the demo's layouts.
constexpr int kEnterOkX = 529, kEnterOkY = 461;   // the name entry's "ok"
constexpr int kPlayX = 640, kPlayY = 332;         // the main menu's "play"
constexpr int kCasualX = 800, kCasualY = 528;     // the mode dialog's "casual"
constexpr int kExpertX = 480, kExpertY = 528;     // the mode dialog's "expert"
constexpr int kTutorSkipX = 760, kTutorSkipY = 103;  // the skip text of the tutorial's note
constexpr int kKeyX = 600, kKeyY = 660;           // the hall's key
constexpr int kHallDoorX = 1000, kHallDoorY = 350;
constexpr int kStripFirstX = 345, kStripFirstY = 692;  // the first place of the inventory strip
constexpr int kChestX = 770, kChestY = 500;
constexpr int kPassageX = 1100, kPassageY = 450;
constexpr int kToolX = 995, kToolY = 685;         // the hidden-object panel's tool place
constexpr int kMenuX = 1215, kMenuY = 620;        // the HUD's menu button
constexpr int kSaveAndExitX = 640, kSaveAndExitY = 478;
constexpr int kQuitX = 640, kQuitY = 572;         // the main menu's "quit"
constexpr int kYesX = 500, kYesY = 488;           // the confirmation's "yes"

inline IView* ActiveView() {
    CQuest* quest = CQuest::GetCurrent();
    return quest != nullptr ? quest->GetActiveView() : nullptr;
}

inline std::string ActiveViewName() {
    IView* view = ActiveView();
    return view != nullptr ? view->GetName() : std::string();
}

template <typename T>
T* FindOpen() {
    for (TWindow* window : GetWindowManager()->OpenWindows())
        if (auto* found = DynamicCast<T>(window)) return found;
    return nullptr;
}

inline bool IsClose(std::uint32_t argb, std::uint32_t expected, int tolerance = 8) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((argb >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

// How EnterTheGameAs goes into the game.
struct SGameEntry {
    bool skipTheFilm = true;
    bool skipTutorial = true;
    int modeX = kCasualX, modeY = kCasualY;  // the mode dialog's button
};

class DemoGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(testing_support::BinaryPath("assets/strings.xml")))
            << "the build makes the demo data set";
        // A first run: no profile yet.
        std::filesystem::remove_all(DataFolder());
        ASSERT_TRUE(game_.Start(testing_support::BinaryPath("")));
    }

    // From the logo to the hall: the logo runs out, the first name entry takes a name, "play"
    // asks for the mode (casual unless told) and the game starts. The opening film is skipped as
    // a player does, unless asked to stop where the game has begun and the film is about to play.
    // The tutorial of a first game is skipped through its skip text unless asked to stay: once
    // skipped it never comes back for that player, and the hall is as if it had none.
    void EnterTheGameAs(const std::string& name, const SGameEntry& entry = SGameEntry()) {
        ASSERT_TRUE(game_.RunUntil([] { return FindOpen<Logo>() == nullptr; }, 20000));
        ASSERT_TRUE(game_.RunUntil([] { return GetSettings() != nullptr && !GetSettings()->IsLocked(); }));
        game_.RunFrames(10);
        game_.TypeText(name);
        game_.RunFrames(2);
        game_.Click(kEnterOkX, kEnterOkY);
        game_.RunFrames(20);
        EXPECT_EQ(GetSettings()->GetCurrentUser().rfind(name, 0), 0u);
        game_.Click(kPlayX, kPlayY);
        game_.RunFrames(20);
        game_.Click(entry.modeX, entry.modeY);
        ASSERT_TRUE(game_.RunUntil([] { return CQuest::GetCurrent() != nullptr && CQuest::GetCurrent()->GetActiveView() != nullptr; }));
        if (!entry.skipTheFilm) return;
        SkipTheFilm();
        game_.RunFrames(40);
        if (entry.skipTutorial && CTutorWindow::GetCurrent() != nullptr) {
            game_.Click(kTutorSkipX, kTutorSkipY);
            ASSERT_TRUE(game_.RunUntil([] { return CTutorWindow::GetCurrent() == nullptr; }));
        }
    }

    // Once the film is on screen and started, a click in the band at the top skips it; the game
    // runs until the quest is back on top.
    void SkipTheFilm() {
        ASSERT_TRUE(game_.RunUntil([] {
            TVideoWindow* film = FindOpen<TVideoWindow>();
            return film != nullptr && GetTopOpenWindow() == film && film->GetDecoder() != nullptr;
        }));
        game_.Click(640, 20);
        ASSERT_TRUE(game_.RunUntil([] { return CQuest::GetCurrent() != nullptr && GetTopOpenWindow() == CQuest::GetCurrent(); }));
    }

    // Clicks and lets the game run until the condition holds.
    bool ClickUntil(int x, int y, const std::function<bool()>& condition, std::uint32_t timeoutMs = 10000) {
        game_.Click(x, y);
        return game_.RunUntil(condition, timeoutMs);
    }

    // Finds the cellar's four hidden items in turn by clicks on their places, each until the scene
    // takes it (gone or marked deleted).
    void FindTheCellarsItems() {
        const struct { const char* id; int x, y; } items[] = {
            {"cup", 266, 132}, {"book", 560, 146}, {"candle", 895, 320}, {"bell", 390, 330}};
        for (const auto& item : items) {
            ASSERT_TRUE(ClickUntil(item.x, item.y, [&item] {
                CBaseEntity* found = ActiveView() != nullptr ? ActiveView()->FindEntity(item.id) : nullptr;
                return found == nullptr || found->GetValue("del") == "true";
            })) << item.id;
            game_.RunFrames(30);
        }
    }

    GameDriver game_;
};

}  // namespace demo_testing
