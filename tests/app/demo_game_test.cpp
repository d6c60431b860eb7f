// The game on the demo data set that the build makes beside it (build/assets), played through
// the platform's input path: the logo, the first name entry, the mode, the location.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>

#include "foundation/settings.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "screens/logo.h"
#include "screens/main_menu.h"
#include "screens/menu.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"

namespace {

using testing_support::GameDriver;

std::filesystem::path DataFolder() { return testing_support::DataHome() / "Halvenor" / "Velmora"; }

std::string ReadLog() {
    const auto log = DataFolder() / "errors.txt";
    return std::filesystem::exists(log) ? testing_support::ReadFile(log) : std::string();
}

// Screen points of the demo's layouts.
constexpr int kEnterOkX = 529, kEnterOkY = 461;   // the name entry's "ok"
constexpr int kPlayX = 640, kPlayY = 332;         // the main menu's "play"
constexpr int kCasualX = 800, kCasualY = 528;     // the mode dialog's "casual"

template <typename T>
T* FindOpen() {
    for (TWindow* window : GetWindowManager()->OpenWindows())
        if (auto* found = DynamicCast<T>(window)) return found;
    return nullptr;
}

bool IsClose(std::uint32_t argb, std::uint32_t expected, int tolerance = 8) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((argb >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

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
    // asks for the mode and the game starts.
    void EnterTheGameAs(const std::string& name) {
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
        game_.Click(kCasualX, kCasualY);
        ASSERT_TRUE(game_.RunUntil([] { return CQuest::GetCurrent() != nullptr && CQuest::GetCurrent()->GetActiveView() != nullptr; }));
        game_.RunFrames(40);
    }

    GameDriver game_;
};

}  // namespace

TEST_F(DemoGameTest, AFirstRunGoesFromTheLogoThroughTheNameAndTheModeIntoTheHallWithoutAnError) {
    const std::string before = ReadLog();
    // The logo's first picture, then the main menu behind it.
    game_.RunFrames(30);
    ASSERT_NE(FindOpen<Logo>(), nullptr);
    ASSERT_NE(FindOpen<Menu>(), nullptr);

    EnterTheGameAs("Ann");
    CQuest* quest = CQuest::GetCurrent();
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->GetActiveView()->GetName(), "hall");
    EXPECT_EQ(GetSettings()->GetString("game_mode_" + GetSettings()->GetCurrentUser(), ""), "relax");
    // The hall is drawn: the key's gold lies on its floor and the hint button glows on the HUD.
    EXPECT_TRUE(IsClose(game_.PixelAt(566, 660), 0xFFD8B050u)) << std::hex << game_.PixelAt(566, 660);
    EXPECT_TRUE(IsClose(game_.PixelAt(1205, 690), 0xFFE0B040u, 40)) << std::hex << game_.PixelAt(1205, 690);

    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
    // The profile on disk holds the player, and a second run finds them.
    ASSERT_TRUE(game_.Start(testing_support::BinaryPath("")));
    game_.RunFrames(5);
    EXPECT_NE(GetSettings()->GetString("users", "").find("Ann"), std::string::npos);
}
