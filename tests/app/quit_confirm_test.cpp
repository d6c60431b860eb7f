// Ending the game: closing the window asks first ("no" plays on with input working, "yes" ends
// through the normal shutdown with the settings written), and SIGTERM ends a running game at
// once with exit code 0 and its settings saved.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings.h"
#include "screens/confirm_menu.h"
#include "tests/screens/menus_fixture.h"
#include "tests/support/game_process.h"
#include "tests/support/test_environment.h"

namespace {

// A full-screen window under everything that counts the presses reaching it.
class Board : public TWindow {
public:
    bool OnMouseDown(const TPoint&) override {
        ++presses;
        return true;
    }
    int presses = 0;
};

const TPoint kYes = MenusTest::Screen(140, 320);
const TPoint kNo = MenusTest::Screen(460, 320);

}  // namespace

using QuitConfirmTest = MenusTest;

TEST_F(QuitConfirmTest, CloseAsksAndNoPlaysOnWithInputWorking) {
    auto* board = new Board();
    ShowTopWindow(board);
    Frames(1);
    PushWindowClose();
    CConfirmMenu* question = GetOpenQuitConfirm();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetPage(), "quitconfirm");
    TDialogFader* fader = question->GetOwner();
    ASSERT_NE(fader, nullptr);
    // A second close while the question is open asks nothing more.
    PushWindowClose();
    EXPECT_EQ(GetWindowManager()->OpenWindows().size(), 2u);
    Frames(4);
    ASSERT_TRUE(fader->HasChildren());

    Click(kNo);
    Frames(4);
    EXPECT_FALSE(quitSeen_);
    EXPECT_EQ(GetOpenQuitConfirm(), nullptr);
    EXPECT_EQ(GetWindowManager()->OpenWindows().size(), 1u);
    // The game runs on and takes clicks; a new close asks again.
    Click(TPoint(100, 100));
    EXPECT_EQ(board->presses, 1);
    Frames(2);
    PushWindowClose();
    EXPECT_NE(GetOpenQuitConfirm(), nullptr);
}

// A window shown over an open question (as a film's end once showed its quest) leaves it
// covered; the next close brings that question back on top, where it answers.
TEST_F(QuitConfirmTest, CloseBringsACoveredQuestionBackOnTop) {
    PushWindowClose();
    Frames(4);
    CConfirmMenu* question = GetOpenQuitConfirm();
    ASSERT_NE(question, nullptr);
    auto* board = new Board();
    ShowTopWindow(board);
    Frames(1);
    Click(kYes);
    EXPECT_EQ(board->presses, 1) << "the question is covered";

    PushWindowClose();
    EXPECT_EQ(GetOpenQuitConfirm(), question) << "no second question";
    EXPECT_EQ(GetWindowManager()->GetChildren().back(), question->GetOwner());
    Frames(1);
    Click(kYes);
    EXPECT_EQ(board->presses, 1);
    EXPECT_TRUE(quitSeen_);
}

TEST_F(QuitConfirmTest, CloseThenYesEndsThroughTheShutdownWithTheSettingsWritten) {
    GetSettings()->SetMusicLevel(0.25f);
    PushWindowClose();
    Frames(4);
    MoveTo(kYes);
    Press(kYes);
    EXPECT_FALSE(quitSeen_);
    PushMouse(SDL_MOUSEBUTTONUP, kYes);
    ASSERT_TRUE(quitSeen_);

    // What the main loop does with the quit message before WinMain returns 0.
    running_ = false;
    ShutdownGame();
    EngineDestroyWindow(GetApplication());
    ClearDisplayModesForTesting();
    CreateSettings();
    EXPECT_FLOAT_EQ(GetSettings()->GetMusicLevel("Ann@1"), 0.25f);
    EXPECT_EQ(GetSettings()->GetCurrentUser(), "Ann@1");
    DestroySettings();
}

TEST(QuitSignal, SigtermEndsTheGameAtOnceWithExitZeroAndTheSettingsSaved) {
    // A network namespace of the test's own keeps a running copy's single-instance lock away.
    if (unshare(CLONE_NEWNET) != 0) (void)unshare(CLONE_NEWUSER | CLONE_NEWNET);
    testing_support::TempDir data;
    // A copy of the game in a folder of its own, without the demo data beside the build's copy:
    // its start-up logo has no pictures and ends at once, which releases the settings.
    testing_support::TempDir gameFolder;
    const std::filesystem::path copy = gameFolder.Path() / "velmora";
    std::filesystem::copy_file(testing_support::BinaryPath("velmora"), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const pid_t child = testing_support::StartGameProcess(copy, data.Path());
    ASSERT_GT(child, 0);
    const std::filesystem::path folder = data.Path() / "Halvenor" / "Velmora";
    ASSERT_TRUE(testing_support::WaitForFile(folder / "errors.txt", std::chrono::seconds(20)));
    // Running, with nothing saved yet; then time for the device, the first screens and the
    // logo (which holds the settings until it ends) on a loaded machine.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_FALSE(std::filesystem::exists(folder / "0.set"));

    kill(child, SIGTERM);
    const int code = testing_support::WaitForExit(child, std::chrono::seconds(10));
    if (code == -1) kill(child, SIGKILL);
    EXPECT_EQ(code, 0);
    // The normal shutdown wrote the settings.
    EXPECT_TRUE(std::filesystem::exists(folder / "0.set"));
}
