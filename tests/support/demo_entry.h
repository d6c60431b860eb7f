// The way into the demo data set's game (the build makes it beside the game, build/assets) that
// the end-to-end tests and the game benchmark share: the screen points of the demo's layouts,
// and the steps from a first start through the logo into the hall. The steps answer what did
// not happen, so a test asserts on it and a benchmark reports it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "quest/quest.h"
#include "quest/view.h"
#include "tests/support/game_driver.h"
#include "ui/window_manager.h"

namespace demo_testing {

// Screen points of the demo's layouts.
constexpr int kEnterOkX = 529, kEnterOkY = 461;   // the name entry's "ok"
constexpr int kPlayX = 640, kPlayY = 332;         // the main menu's "play"
constexpr int kCasualX = 800, kCasualY = 528;     // the mode dialog's "casual"
constexpr int kExpertX = 480, kExpertY = 528;     // the mode dialog's "expert"
constexpr int kTutorSkipX = 760, kTutorSkipY = 103;  // the skip text of the tutorial's note

// The game's user-data folder (under the tests' private XDG_DATA_HOME).
std::filesystem::path DataFolder();

IView* ActiveView();
std::string ActiveViewName();

template <typename T>
T* FindOpen() {
    for (TWindow* window : GetWindowManager()->OpenWindows())
        if (auto* found = DynamicCast<T>(window)) return found;
    return nullptr;
}

// How EnterTheGame goes into the game.
struct SGameEntry {
    bool skipTheFilm = true;
    bool skipTutorial = true;
    int modeX = kCasualX, modeY = kCasualY;  // the mode dialog's button
};

// A first run (no profile yet) of the demo, started by the driver. "" when it started, else why
// not.
std::string StartTheDemo(testing_support::GameDriver& game);

// From the logo to the hall: the logo runs out, the first name entry takes the name, "play" asks
// for the mode (casual unless told) and the game starts. The opening film is skipped as a player
// does, unless asked to stop where the game has begun and the film is about to play. The
// tutorial of a first game is skipped through its skip text unless asked to stay: once skipped
// it never comes back for that player, and the hall is as if it had none. "" when every step
// happened, else the step that did not.
std::string EnterTheGame(testing_support::GameDriver& game, const std::string& name,
                         const SGameEntry& entry = SGameEntry());

// Once the film is on screen and started, a click in the band at the top skips it; the game runs
// until the quest is back on top. "" when it is, else what did not happen.
std::string SkipTheFilm(testing_support::GameDriver& game);

}  // namespace demo_testing
