// The shared ground of the end-to-end tests on the demo data set that the build makes beside
// the game (build/assets): the game started in the test process on its test clock, the screen
// points of the demo's layouts, and the way from the logo into the hall (tests/support's, which
// the game benchmark takes too).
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
#include "tests/support/demo_entry.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"
#include "video/video_window.h"

namespace demo_testing {

using testing_support::GameDriver;

inline std::string ReadLog() {
    const auto log = DataFolder() / "errors.txt";
    return std::filesystem::exists(log) ? testing_support::ReadFile(log) : std::string();
}

// More screen points of the demo's layouts.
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

inline bool IsClose(std::uint32_t argb, std::uint32_t expected, int tolerance = 8) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((argb >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

class DemoGameTest : public ::testing::Test {
protected:
    // A first run: no profile yet.
    void SetUp() override { ASSERT_EQ(StartTheDemo(game_), ""); }

    // The way from the logo into the hall that EnterTheGame takes, as this player.
    void EnterTheGameAs(const std::string& name, const SGameEntry& entry = SGameEntry()) {
        ASSERT_EQ(EnterTheGame(game_, name, entry), "");
    }

    void SkipTheFilm() { ASSERT_EQ(demo_testing::SkipTheFilm(game_), ""); }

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
