/*
 * Drives the demo from a clean first start into its opening quest by simulated typing and clicks,
 * waiting on the game's own state between steps. StartTheDemo comes first, then EnterTheGame,
 * which hands over to SkipTheFilm unless told to stop before the film. A failing step ends the
 * sequence at once with its message, and an empty string means success.
 */
#include "tests/support/demo_entry.h"

#include "foundation/settings.h"
#include "scene/tutorial.h"
#include "screens/logo.h"
#include "tests/support/test_environment.h"
#include "video/video_window.h"

namespace demo_testing {

std::filesystem::path DataFolder() { return testing_support::DataHome() / "Halvenor" / "Velmora"; }

IView* ActiveView() {
    CQuest* quest = CQuest::GetCurrent();
    return quest != nullptr ? quest->GetActiveView() : nullptr;
}

std::string ActiveViewName() {
    IView* view = ActiveView();
    return view != nullptr ? view->GetName() : std::string();
}

std::string StartTheDemo(testing_support::GameDriver& game) {
    if (!std::filesystem::exists(testing_support::BinaryPath("assets/strings.xml")))
        return "no demo data set: the build makes it";
    // Deleting the user data makes this a first run, so the name entry appears; it happens before
    // the start so that the game finds no earlier profile.
    std::filesystem::remove_all(DataFolder());
    return game.Start(testing_support::BinaryPath("")) ? "" : "the game did not start";
}

std::string EnterTheGame(testing_support::GameDriver& game, const std::string& name, const SGameEntry& entry) {
    if (!game.RunUntil([] { return FindOpen<Logo>() == nullptr; }, 20000)) return "the logo did not end";
    if (!game.RunUntil([] { return GetSettings() != nullptr && !GetSettings()->IsLocked(); }))
        return "the settings stayed locked";
    // Frames run between inputs so the windows can handle one before the next arrives.
    game.RunFrames(10);
    game.TypeText(name);
    game.RunFrames(2);
    game.Click(kEnterOkX, kEnterOkY);
    game.RunFrames(20);
    // A prefix test: a current user whose name merely begins with the typed name is accepted too.
    if (GetSettings()->GetCurrentUser().rfind(name, 0) != 0) return "the name entry did not take " + name;
    game.Click(kPlayX, kPlayY);
    game.RunFrames(20);
    game.Click(entry.modeX, entry.modeY);
    if (!game.RunUntil([] { return ActiveView() != nullptr; })) return "the game did not begin";
    // Stops once a view is active, without waiting for the film.
    if (!entry.skipTheFilm) return "";
    if (std::string failed = SkipTheFilm(game); !failed.empty()) return failed;
    game.RunFrames(40);
    // With no tutorial open the click is left out, as it would land in the scene instead.
    if (entry.skipTutorial && CTutorWindow::GetCurrent() != nullptr) {
        game.Click(kTutorSkipX, kTutorSkipY);
        if (!game.RunUntil([] { return CTutorWindow::GetCurrent() == nullptr; })) return "the tutorial stayed";
    }
    return "";
}

std::string SkipTheFilm(testing_support::GameDriver& game) {
    // The film must be open, on top and have its decoder before the click, or the click could
    // reach another window or come too early.
    if (!game.RunUntil([] {
            TVideoWindow* film = FindOpen<TVideoWindow>();
            return film != nullptr && GetTopOpenWindow() == film && film->GetDecoder() != nullptr;
        }))
        return "the opening film did not play";
    game.Click(640, 20);
    // The null check matters: a missing quest would otherwise equal a null top window and pass as
    // success.
    if (!game.RunUntil([] { return CQuest::GetCurrent() != nullptr && GetTopOpenWindow() == CQuest::GetCurrent(); }))
        return "the quest did not come back after the film";
    return "";
}

}  // namespace demo_testing
