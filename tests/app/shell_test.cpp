/*
 * Feeds raw window messages straight into WindowProc and checks what comes out: input records
 * caught by a test sink, the resource manager's pause state, the quit question, events posted to a
 * quest, and the quit message. A fixture builds the singletons before each such test and takes
 * them down afterwards, together with the global script and view state. One test runs whole frames
 * under a fake clock to check the time step handed to windows, and a last one checks plain path
 * splitting without the fixture.
 */
#include "app/shell.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/application.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "media/music_player.h"
#include "media/resource_manager.h"
#include "platform/crt.h"
#include "platform/win32_window.h"
#include "quest/quest.h"
#include "screens/confirm_menu.h"
#include "screens/menu.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"
#include "video/video_window.h"
#include "tests/support/main_loop.h"

// Readable records in failure messages.
static void PrintTo(const SInputEvent& e, std::ostream* out) {
    *out << "{type " << e.type << ", x " << e.x << ", y " << e.y << ", key " << e.key << ", flags " << e.flags << "}";
}

namespace {

// Builds an expected record. For keys, x and y are the low and high words of lParam, so 0x001C0001
// gives x 1 and y 0x001C.
SInputEvent Record(int type, int x, int y, int key, unsigned flags) {
    SInputEvent record;
    record.type = type;
    record.x = x;
    record.y = y;
    record.key = key;
    record.flags = flags;
    return record;
}

using testing_support::QuitWasPosted;

// The singletons the window procedure consults, and a recorder of what reaches the windows.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateSettings();
        CreateResourceManager();
        CreateRenderer();
        CreateWindowManager();
        // The sink captures this fixture, so TearDown has to unset it before the fixture goes
        // away.
        SetInputSinkForTesting([this](const SInputEvent& e) { records.push_back(e); });
        QuitWasPosted();
    }
    void TearDown() override {
        SetInputSinkForTesting({});
        // Normally null by now, but an ASSERT that fails inside a loop leaves the test early with
        // the quest still allocated.
        delete quest;
        quest = nullptr;
        // A global that outlives the fixture: the last case of the close test leaves it at 1,
        // which would change how later tests handle a close.
        ScriptCallDepth = 0;
        ViewSwitchFlag = 0;
        DestroyWindowManager();
        DestroyRenderer();
        DestroyResourceManager();
        DestroyMusicPlayer();
        DestroySettings();
        QuitWasPosted();
    }
    bool Paused() const { return TResourceManager::Get()->IsPaused(); }

    std::vector<SInputEvent> records;
    CQuest* quest = nullptr;
};

// One message with the pause state set before it, and the records and pause state expected after
// it.
struct ProcRow {
    const char* name;
    bool paused;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<SInputEvent> records;
    bool pausedAfter;
};

}  // namespace

TEST_F(ShellTest, WindowProcTurnsMessagesIntoRecordsAndPauseActions) {
    // The modifier flags depend on the key's side: scan code 0x2A is the left shift (1), and the
    // extended bit 0x0100 in 0x011D marks the right ctrl (4). A character keeps only its low byte,
    // 0x1E9 becoming 0xE9. Mouse words are read unsigned, so 0xFFFF0010 gives x 16 and y 65535.
    // Alt+Enter appears here only as a repeat, with bit 30 of lParam set, because a first press is
    // swallowed.
    const std::vector<ProcRow> rows = {
        {"enter", false, WM_KEYDOWN, VK_RETURN, 0x001C0001, {Record(64, 1, 0x001C, 13, 0)}, false},
        {"alt+enter repeat", false, WM_SYSCHAR, 13, 0x601C0001, {Record(64, 1, 0x601C, 13, 0)}, false},
        {"right ctrl", false, WM_KEYDOWN, VK_CONTROL, 0x011D0001, {Record(64, 1, 0x011D, 17, 4)}, false},
        {"right ctrl repeat", false, WM_KEYDOWN, VK_CONTROL, 0x411D0001, {Record(64, 1, 0x411D, 17, 4)}, false},
        {"left shift", false, WM_KEYDOWN, VK_SHIFT, 0x002A0001, {Record(64, 1, 0x002A, 16, 1)}, false},
        {"left shift up", false, WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC02A0001u), {Record(1024, 1, 0xC02A, 16, 1)}, false},
        {"letter", false, WM_KEYDOWN, 'A', 0x001E0001, {Record(64, 1, 0x001E, 'A', 0)}, false},
        {"character", false, WM_CHAR, 0x1E9, 0x00120001, {Record(32, 1, 0x0012, 0xE9, 0)}, false},
        {"move with both buttons", false, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(200, 300), {Record(4, 200, 300, 0, 9)}, false},
        {"move, words unsigned", false, WM_MOUSEMOVE, 0, static_cast<LPARAM>(0xFFFF0010u), {Record(4, 16, 65535, 0, 0)}, false},
        {"left down", false, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6), {Record(1, 5, 6, 0, 0)}, false},
        {"left up", false, WM_LBUTTONUP, 0, MAKELPARAM(5, 6), {Record(2, 5, 6, 0, 0)}, false},
        {"right down", false, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 8), {Record(8, 7, 8, 0, 0)}, false},
        {"right up", false, WM_RBUTTONUP, 0, MAKELPARAM(7, 8), {Record(16, 7, 8, 0, 0)}, false},
        {"syskeydown is not translated", false, WM_SYSKEYDOWN, VK_RETURN, 0x201C0001, {}, false},
        {"minimise pauses", false, WM_SIZE, SIZE_MINIMIZED, 0, {}, true},
        {"focus lost pauses", false, WM_ACTIVATEAPP, 0, 0, {}, true},
        {"focus lost with another value", false, WM_ACTIVATEAPP, 2, 0, {}, true},
        {"paused: keys left to default", true, WM_KEYDOWN, 'A', 0x001E0001, {}, true},
        {"paused: buttons left to default", true, WM_LBUTTONDOWN, 0, 0, {}, true},
        {"paused: moves still pass", true, WM_MOUSEMOVE, 0, MAKELPARAM(1, 2), {Record(4, 1, 2, 0, 0)}, true},
        {"paused: size not handled", true, WM_SIZE, SIZE_RESTORED, 0, {}, true},
        {"paused: restore resumes", true, WM_SYSCOMMAND, SC_RESTORE, 0, {}, false},
        {"paused: focus gained resumes", true, WM_ACTIVATEAPP, 1, 0, {}, false},
    };
    for (const ProcRow& row : rows) {
        SCOPED_TRACE(row.name);
        records.clear();
        // Set the state on every row, since the row before may have left it the other way, as
        // "minimise pauses" does.
        if (row.paused) TResourceManager::Get()->Pause();
        else TResourceManager::Get()->Resume();
        WindowProc(nullptr, row.message, row.wParam, row.lParam);
        EXPECT_EQ(records, row.records);
        EXPECT_EQ(Paused(), row.pausedAfter);
    }
}

// In 0x201C0001 the Alt bit (29) is set and the repeat bit (30) is clear, unlike the 0x601C0001
// repeat in the table above, which does get through.
TEST_F(ShellTest, AltEnterIsConsumedByTheInputFilter) {
    WindowProc(nullptr, WM_SYSCHAR, 13, 0x201C0001);
    EXPECT_TRUE(records.empty());
    // Enter without Alt reaches the windows.
    WindowProc(nullptr, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    EXPECT_EQ(records.size(), 1u);
}

TEST_F(ShellTest, ResultsOfTheHandledMessages) {
    // TRUE tells Windows that the cursor has been dealt with and stops further processing of the
    // message.
    EXPECT_EQ(WindowProc(nullptr, WM_SETCURSOR, 0, 0), TRUE);
    EXPECT_EQ(WindowProc(nullptr, WM_SYSCOMMAND, SC_MAXIMIZE, 0), 0);
    EXPECT_EQ(WindowProc(nullptr, WM_CLOSE, 0, 0), 0);
}

// Only a quest and a running script together turn the close into a request on the quest; a script
// depth of 2 without a quest still asks.
TEST_F(ShellTest, CloseAsksFirstUnlessAScriptCallIsRunning) {
    struct Case {
        const char* name;
        bool withQuest;
        int scriptDepth;
        bool asks;
        bool closeRequested;
    };
    const Case cases[] = {
        {"no quest", false, 0, true, false},
        {"no quest, script running", false, 2, true, false},
        {"quest, no script", true, 0, true, false},
        {"quest, script running", true, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quest = c.withQuest ? new CQuest() : nullptr;
        ScriptCallDepth = c.scriptDepth;
        WindowProc(nullptr, WM_CLOSE, 0, 0);
        // A close never quits by itself: it opens the quit question, shown in its dialog fader.
        EXPECT_FALSE(QuitWasPosted());
        CConfirmMenu* question = GetOpenQuitConfirm();
        EXPECT_EQ(question != nullptr, c.asks);
        EXPECT_EQ(quest != nullptr && quest->IsCloseRequested(), c.closeRequested);
        if (question != nullptr) {
            EXPECT_EQ(question->GetPage(), "quitconfirm");
            ASSERT_NE(question->GetOwner(), nullptr);
            EXPECT_EQ(GetTopWindowFader(), question->GetOwner());
            // A second close adds no second question.
            const std::size_t open = GetWindowManager()->OpenWindows().size();
            WindowProc(nullptr, WM_CLOSE, 0, 0);
            EXPECT_EQ(GetWindowManager()->OpenWindows().size(), open);
            // The question has to be gone after this update of zero seconds, or the last case,
            // which expects none, would find this one.
            CloseTopWindow(question->GetOwner());
            GetWindowManager()->Update(0.0f);
            EXPECT_EQ(GetOpenQuitConfirm(), nullptr);
        }
        delete quest;
        quest = nullptr;
    }
}

TEST_F(ShellTest, DestroyPostsTheQuitMessage) {
    WindowProc(nullptr, WM_DESTROY, 0, 0);
    EXPECT_TRUE(QuitWasPosted());
}

// Every case must pause, but the menu event may be posted only when a quest exists and no main
// menu, dialog fader or film is in the way.
TEST_F(ShellTest, DeactivationOpensTheInGameMenuOnlyDuringPlay) {
    struct Case {
        const char* name;
        bool withQuest;
        bool menuOnTop;
        bool dialogFaderOnTop;
        bool film;
        bool opensMenu;
    };
    const Case cases[] = {
        {"during play", true, false, false, false, true},
        {"no game quest", false, false, false, false, false},
        {"main menu on top", true, true, false, false, false},
        {"dialog fader on top", true, false, true, false, false},
        {"film running", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended paused, so each one starts again from a running game.
        TResourceManager::Get()->Resume();
        quest = c.withQuest ? new CQuest() : nullptr;
        // Held in an optional so that the film exists only in the case that wants it and ends with
        // that pass of the loop.
        std::optional<TVideoWindow> film;
        if (c.film) film.emplace(nullptr, "film", "", "", "");
        if (c.menuOnTop) ShowTopWindow(new Menu());
        if (c.dialogFaderOnTop) new TDialogFader("", nullptr);  // opens itself as a top window
        WindowProc(nullptr, WM_ACTIVATEAPP, 0, 0);
        EXPECT_TRUE(Paused());
        // The null and empty checks come first because back() on an empty list is undefined.
        const bool posted = quest != nullptr && !quest->PendingEvents(2).empty() &&
                            quest->PendingEvents(2).back().type == "open_questmenu";
        EXPECT_EQ(posted, c.opensMenu);
        // Whatever is still on top is closed here, since a leftover menu or fader would decide the
        // next case.
        if (TWindow* top = GetWindowManager()->OpenWindows().empty() ? nullptr : GetWindowManager()->OpenWindows().back()) {
            CloseTopWindow(top);
            GetWindowManager()->Update(0.0f);
        }
        delete quest;
        quest = nullptr;
    }
}

TEST_F(ShellTest, MaximisingAWindowedGameSwitchesToFullScreen) {
    // Start windowed, so that the full-screen setting checked below can only come from the
    // message.
    GetSettings()->SetInt("fullscreen", 0, "default");
    WindowProc(nullptr, WM_SIZE, SIZE_MAXIMIZED, 0);
    EXPECT_TRUE(GetSettings()->IsFullscreen());
}

// Losing focus would pause the game and a close would ask, if a window manager existed. One is
// created again at the end because TearDown destroys it.
TEST_F(ShellTest, NoWindowManagerMeansDefaultProcessingOnly) {
    SetInputSinkForTesting({});
    DestroyWindowManager();
    WindowProc(nullptr, WM_ACTIVATEAPP, 0, 0);
    WindowProc(nullptr, WM_CLOSE, 0, 0);
    EXPECT_FALSE(Paused());
    CreateWindowManager();
}

namespace {
// A top window that remembers the steps it was updated with.
class StepRecorder : public TWindow {
public:
    explicit StepRecorder(std::vector<float>& steps) : steps_(steps) {}
    void Update(float seconds) override { steps_.push_back(seconds); }

private:
    // Refers to the test's own vector, so no frame may run once that vector is gone.
    std::vector<float>& steps_;
};
}  // namespace

TEST_F(ShellTest, FrameStepIsTheElapsedTimeCappedAtATenthOfASecond) {
    std::uint32_t now = 1000;
    SetProcessClockForTesting([&] { return now; });
    // The renderer is made again under the fake clock so that its last tick is 1000. The first
    // frame then measures 6000 - 1000 = 5000 ms, which is cut to 0.1 s.
    DestroyRenderer();
    CreateRenderer();  // its last tick is the time of its creation
    std::vector<float> steps;
    ShowTopWindow(new StepRecorder(steps));

    now = 6000;  // a stall of five seconds
    RunFrame();
    now = 6003;  // back-to-back ticks
    RunFrame();
    // The clock has not moved since the last frame, so this step is exactly zero.
    RunFrame();
    // 6083 - 6003 = 80 ms, below the cap, so it passes through as 0.08 s.
    now = 6083;
    RunFrame();
    // The clock refers to the local variable now, so it is removed before the ASSERT below can
    // leave the test early.
    SetProcessClockForTesting({});

    ASSERT_EQ(steps.size(), 4u);
    EXPECT_FLOAT_EQ(steps[0], 0.1f);
    EXPECT_FLOAT_EQ(steps[1], 0.003f);
    EXPECT_FLOAT_EQ(steps[2], 0.0f);
    EXPECT_FLOAT_EQ(steps[3], 0.08f);
}

// A name without a backslash and one whose only backslash comes first both give an empty folder:
// the first has nothing to cut at, the second has no text before the cut.
TEST(ExecutableFolder, IsTheTextBeforeTheLastBackslash) {
    EXPECT_EQ(GetExecutableFolder("\\home\\u\\game\\velmora"), "\\home\\u\\game");
    EXPECT_EQ(GetExecutableFolder("velmora"), "");
    EXPECT_EQ(GetExecutableFolder("\\velmora"), "");
}
