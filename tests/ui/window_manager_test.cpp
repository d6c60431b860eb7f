// The window manager without a device: top windows opening, closing and hiding with deferred
// deletion, activation and the modal rules, the input state and dispatch, and windows deleted
// or closed while the manager is using them.
#include "ui/window_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "ui/cursor_manager.h"
#include "ui/window_fader.h"

namespace {

std::vector<std::string> journal;

// A top window that journals what reaches it, counts its deletion and can run an action from
// its update or its press handler.
class Top : public TWindow {
public:
    Top(const std::string& name, int x = 0, int y = 0, int w = 1280, int h = 768, int* deleted = nullptr)
        : deleted_(deleted) {
        SetName(name);
        SetPosition(x, y);
        SetSize(w, h);
    }
    ~Top() override {
        if (deleted_ != nullptr) ++*deleted_;
    }
    void Update(float) override {
        journal.push_back(GetName() + " update");
        if (onUpdate) onUpdate();
    }
    bool OnMouseDown(const TPoint& p) override {
        journal.push_back(GetName() + " down " + std::to_string(p.x) + " " + std::to_string(p.y));
        if (onDown) onDown();
        return takes;
    }
    bool OnMouseUp(const TPoint&) override {
        journal.push_back(GetName() + " up");
        return takes;
    }
    bool OnKeyDown(int key) override {
        journal.push_back(GetName() + " key " + std::to_string(key));
        return takes;
    }

    bool takes = true;
    std::function<void()> onUpdate;
    std::function<void()> onDown;

private:
    int* deleted_;
};

SInputEvent Event(int type, int x = 0, int y = 0, int key = 0, unsigned flags = 0) {
    SInputEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.key = key;
    e.flags = flags;
    return e;
}

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        CreateSettings();
        CreateWindowManager();
        manager = GetWindowManager();
    }
    void TearDown() override {
        DestroyWindowManager();
        DestroySettings();
    }
    void Send(const SInputEvent& e) { manager->DispatchInput(&e); }

    TWindowManager* manager = nullptr;
};

}  // namespace

TEST_F(WindowManagerTest, ClosedWindowsLeaveAtOnceAndAreDeletedAtTheNextUpdate) {
    int deleted = 0;
    auto* first = new Top("first", 0, 0, 10, 10, &deleted);
    auto* second = new Top("second", 0, 0, 10, 10, &deleted);
    ShowTopWindow(first);
    ShowTopWindow(second);
    EXPECT_EQ(manager->GetChildren(), (std::vector<TWindow*>{first, second}));
    EXPECT_EQ(first->GetParent(), manager);
    EXPECT_EQ(GetTopOpenWindow(), second);

    CloseTopWindow(second);
    CloseTopWindow(second);  // twice before the update: deleted once
    EXPECT_EQ(manager->GetChildren(), std::vector<TWindow*>{first});
    EXPECT_EQ(GetTopOpenWindow(), first);
    EXPECT_FALSE(second->HasFlags(TWindow::kActive));
    EXPECT_EQ(deleted, 0);
    manager->Update(0.0f);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(journal, std::vector<std::string>{"first update"});

    // Hidden: out of the tree, kept by the caller, and shown again later.
    HideTopWindow(first);
    manager->Update(0.0f);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(GetTopOpenWindow(), nullptr);
    ShowTopWindow(first);
    EXPECT_EQ(GetTopOpenWindow(), first);

    // A window that was never open is deleted too; null is ignored.
    CloseTopWindow(new Top("stray", 0, 0, 1, 1, &deleted));
    CloseTopWindow(nullptr);
    HideTopWindow(nullptr);
    manager->Update(0.0f);
    EXPECT_EQ(deleted, 2);

    // Switching: the new window opens, the old one is closed or only hidden.
    auto* third = new Top("third", 0, 0, 1, 1, &deleted);
    SwitchTopWindow(first, third, false);
    EXPECT_EQ(GetTopOpenWindow(), third);
    EXPECT_EQ(first->GetParent(), nullptr);
    SwitchTopWindow(third, first, true);
    manager->Update(0.0f);
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(GetTopOpenWindow(), first);
}

TEST_F(WindowManagerTest, AWindowClosingItselfInItsUpdateStopsTheUpdateForThatFrame) {
    int deleted = 0;
    auto* closer = new Top("closer", 0, 0, 10, 10, &deleted);
    auto* after = new Top("after");
    ShowTopWindow(closer);
    ShowTopWindow(after);
    closer->onUpdate = [closer] { CloseTopWindow(closer); };
    manager->Update(0.0f);
    EXPECT_EQ(journal, std::vector<std::string>{"closer update"});
    EXPECT_EQ(deleted, 0);  // still alive until the next frame
    journal.clear();
    manager->Update(0.0f);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(journal, std::vector<std::string>{"after update"});
}

TEST_F(WindowManagerTest, AModalWindowTakesUpdatesAndInputUntilAFullUpdateIsAsked) {
    auto* quest = new Top("quest");
    auto* dialog = new Top("dialog", 400, 300, 200, 100);
    ShowTopWindow(quest);
    ShowTopWindow(dialog);
    dialog->SetFlags(TWindow::kModal);

    manager->Update(0.0f);
    EXPECT_EQ(journal, std::vector<std::string>{"dialog update"});

    // Input reaches only the active modal window, without a hit test, whatever it answers.
    journal.clear();
    dialog->takes = false;
    Send(Event(SInputEvent::LeftDown, 10, 10));
    Send(Event(SInputEvent::KeyDown, 0, 0, 27));
    EXPECT_EQ(journal, (std::vector<std::string>{"dialog down -390 -290", "dialog key 27"}));

    // Flag 8 (set after a device reset) updates every window once.
    journal.clear();
    manager->SetFlags(TWindow::kUpdateAllOnce);
    manager->Update(0.0f);
    manager->Update(0.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"quest update", "dialog update", "dialog update"}));
    EXPECT_FALSE(manager->HasFlags(TWindow::kUpdateAllOnce));

    // Closed, the dialog leaves the quest its input again.
    CloseTopWindow(dialog);
    journal.clear();
    Send(Event(SInputEvent::LeftDown, 10, 10));
    EXPECT_EQ(journal, std::vector<std::string>{"quest down 10 10"});
}

TEST_F(WindowManagerTest, ActivationFollowsShowingAndTheFirstModalWindow) {
    auto* firstModal = new Top("m1");
    auto* secondModal = new Top("m2");
    auto* thirdModal = new Top("m3");
    for (Top* window : {firstModal, secondModal}) {
        ShowTopWindow(window);
        window->SetFlags(TWindow::kModal);
    }
    ShowTopWindow(thirdModal);
    thirdModal->SetFlags(TWindow::kModal);
    EXPECT_FALSE(firstModal->HasFlags(TWindow::kActive));
    EXPECT_FALSE(secondModal->HasFlags(TWindow::kActive));
    EXPECT_TRUE(thirdModal->HasFlags(TWindow::kActive));
    EXPECT_EQ(GetFirstModalTopWindow(), firstModal);

    // Closing the third activates the bottom-most modal window, not the second.
    CloseTopWindow(thirdModal);
    EXPECT_TRUE(firstModal->HasFlags(TWindow::kActive));
    EXPECT_FALSE(secondModal->HasFlags(TWindow::kActive));
    Send(Event(SInputEvent::KeyDown, 0, 0, 13));
    EXPECT_EQ(journal, std::vector<std::string>{"m1 key 13"});

    // Showing an open window that lies under another only activates it; it is not raised.
    ShowTopWindow(secondModal);
    EXPECT_TRUE(secondModal->HasFlags(TWindow::kActive));
    EXPECT_FALSE(firstModal->HasFlags(TWindow::kActive));
    EXPECT_EQ(manager->GetChildren(), (std::vector<TWindow*>{firstModal, secondModal}));
    ShowTopWindow(firstModal);
    EXPECT_EQ(manager->GetChildren(), (std::vector<TWindow*>{firstModal, secondModal}));
}

TEST_F(WindowManagerTest, InputGoesToTheTopmostWindowUnderThePointer) {
    auto* lower = new Top("lower", 0, 0, 600, 400);
    auto* upper = new Top("upper", 300, 200, 600, 400);
    ShowTopWindow(lower);
    ShowTopWindow(upper);

    Send(Event(SInputEvent::LeftDown, 400, 300));  // both: the upper one, in its local space
    Send(Event(SInputEvent::LeftDown, 100, 100));  // only the lower one
    upper->takes = false;
    Send(Event(SInputEvent::LeftUp, 400, 300));    // declined: the next one down
    Send(Event(SInputEvent::LeftDown, 1000, 700)); // outside every window: the manager swallows it
    EXPECT_EQ(journal, (std::vector<std::string>{"upper down 100 100", "lower down 100 100", "upper up",
                                                 "lower up"}));

    // Keys go from the top down, and the order follows BringToFront.
    journal.clear();
    lower->takes = false;
    Send(Event(SInputEvent::KeyDown, 0, 0, 65));
    lower->BringToFront();
    Send(Event(SInputEvent::KeyDown, 0, 0, 66));
    Send(Event(SInputEvent::KeyUp, 0, 0, 66));  // reaches no handler
    EXPECT_EQ(journal, (std::vector<std::string>{"upper key 65", "lower key 65", "lower key 66", "upper key 66"}));
    EXPECT_EQ(GetTopOpenWindow(), upper);  // raising changes the drawing order only
}

TEST_F(WindowManagerTest, AWindowClosingItselfFromItsPressHandler) {
    int deleted = 0;
    auto* below = new Top("below");
    auto* button = new Top("button", 100, 100, 50, 50, &deleted);
    ShowTopWindow(below);
    ShowTopWindow(button);
    // It declines the press after closing itself: the walk ends on the changed list, and the
    // window stays alive until the next update.
    button->takes = false;
    button->onDown = [button] { CloseTopWindow(button); };
    Send(Event(SInputEvent::LeftDown, 120, 120));
    EXPECT_EQ(journal, std::vector<std::string>{"button down 20 20"});
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(manager->GetChildren(), std::vector<TWindow*>{below});
    manager->Update(0.0f);
    EXPECT_EQ(deleted, 1);

    // The same from a modal window.
    auto* modal = new Top("modal", 0, 0, 10, 10, &deleted);
    ShowTopWindow(modal);
    modal->SetFlags(TWindow::kModal);
    modal->onDown = [modal] { CloseTopWindow(modal); };
    journal.clear();
    Send(Event(SInputEvent::LeftDown, 500, 500));
    Send(Event(SInputEvent::LeftDown, 500, 500));
    EXPECT_EQ(journal, (std::vector<std::string>{"modal down 500 500", "below down 500 500"}));
    manager->Update(0.0f);
    EXPECT_EQ(deleted, 2);
}

TEST_F(WindowManagerTest, DeletingAnOpenOrClosedWindowLeavesTheManagerConsistent) {
    int deleted = 0;
    auto* quest = new Top("quest", 0, 0, 10, 10, &deleted);
    auto* other = new Top("other");
    ShowTopWindow(other);
    ShowTopWindow(quest);
    delete quest;  // deleted by its owner while it is a top window
    EXPECT_EQ(GetTopOpenWindow(), other);
    EXPECT_EQ(manager->GetChildren(), std::vector<TWindow*>{other});

    // Deleted by its owner after closing: the manager does not delete it again.
    auto* closed = new Top("closed", 0, 0, 10, 10, &deleted);
    ShowTopWindow(closed);
    CloseTopWindow(closed);
    delete closed;
    EXPECT_TRUE(manager->WindowsToDelete().empty());
    manager->Update(0.0f);
    Send(Event(SInputEvent::LeftDown, 1, 1));
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"other update", "other down 1 1"}));
}

TEST_F(WindowManagerTest, DestroyingTheManagerDeletesOpenAndPendingWindowsButNotHiddenOnes) {
    int deleted = 0;
    ShowTopWindow(new Top("open", 0, 0, 1, 1, &deleted));
    auto* pending = new Top("pending", 0, 0, 1, 1, &deleted);
    ShowTopWindow(pending);
    CloseTopWindow(pending);
    auto* hidden = new Top("hidden", 0, 0, 1, 1, &deleted);
    ShowTopWindow(hidden);
    HideTopWindow(hidden);
    // An open window whose destructor deletes another open window.
    struct Owner : Top {
        using Top::Top;
        ~Owner() override { delete owned; }
        TWindow* owned = nullptr;
    };
    auto* owner = new Owner("owner", 0, 0, 1, 1, &deleted);
    auto* owned = new Top("owned", 0, 0, 1, 1, &deleted);
    ShowTopWindow(owned);
    ShowTopWindow(owner);  // deleted first: the open list is emptied from the top
    owner->owned = owned;
    DestroyWindowManager();
    EXPECT_EQ(GetWindowManager(), nullptr);
    EXPECT_EQ(deleted, 4);
    delete hidden;
    CreateWindowManager();  // for the fixture's tear-down
}

TEST_F(WindowManagerTest, ButtonsAndModifiersFollowTheRecords) {
    struct Step {
        SInputEvent event;
        bool left, right, shift, ctrl;
    };
    const Step steps[] = {
        {Event(SInputEvent::LeftDown, 5, 5), true, false, false, false},
        {Event(SInputEvent::MouseMove, 6, 6, 0, SInputEvent::RightHeld), false, true, false, false},
        {Event(SInputEvent::RightUp, 6, 6), false, false, false, false},
        {Event(SInputEvent::RightDown, 6, 6), false, true, false, false},
        {Event(SInputEvent::MouseMove, 6, 6, 0, SInputEvent::LeftHeld), true, false, false, false},
        {Event(SInputEvent::LeftUp, 6, 6), false, false, false, false},
        {Event(SInputEvent::KeyDown, 1, 0x2A, 16, SInputEvent::ShiftKey), false, false, true, false},
        {Event(SInputEvent::KeyDown, 1, 0x1E, 65), false, false, true, false},  // another key: Shift stays
        {Event(SInputEvent::KeyDown, 1, 0x11D, 17, SInputEvent::CtrlKey), false, false, true, true},
        {Event(SInputEvent::KeyUp, 1, 0xC02A, 16, SInputEvent::ShiftKey), false, false, false, true},
        {Event(SInputEvent::KeyUp, 1, 0xC11D, 17, SInputEvent::CtrlKey), false, false, false, false},
    };
    int index = 0;
    for (const Step& step : steps) {
        Send(step.event);
        EXPECT_EQ(manager->IsLeftButtonDown(), step.left) << "step " << index;
        EXPECT_EQ(manager->IsRightButtonDown(), step.right) << "step " << index;
        EXPECT_EQ(manager->IsShiftDown(), step.shift) << "step " << index;
        EXPECT_EQ(manager->IsCtrlDown(), step.ctrl) << "step " << index;
        ++index;
    }
    EXPECT_EQ(GetMousePosition().x, 6);
}

TEST_F(WindowManagerTest, ALockedCursorDropsMouseInputOnly) {
    ShowTopWindow(new Top("top"));
    LockCursorHidden();
    Send(Event(SInputEvent::LeftDown, 5, 5));
    Send(Event(SInputEvent::MouseMove, 50, 60));
    Send(Event(SInputEvent::KeyDown, 0, 0, 32));
    EXPECT_EQ(journal, std::vector<std::string>{"top key 32"});
    EXPECT_FALSE(manager->IsLeftButtonDown());
    EXPECT_NE(GetMousePosition().x, 50);
    UnlockCursor();
    Send(Event(SInputEvent::LeftDown, 5, 5));
    EXPECT_EQ(journal.back(), "top down 5 5");
}

TEST_F(WindowManagerTest, TopWindowQueriesSkipOrFindFaders) {
    auto* quest = new Top("quest");
    auto* menu = new Top("menu");
    auto* fader = new TWindowFader();
    EXPECT_EQ(GetTopOpenWindow(), nullptr);
    EXPECT_EQ(GetSecondTopOpenWindow(), nullptr);
    EXPECT_EQ(GetTopWindowFader(), nullptr);
    ShowTopWindow(quest);
    EXPECT_EQ(GetSecondTopOpenWindow(), nullptr);  // fewer than two
    ShowTopWindow(menu);
    ShowTopWindow(fader);
    EXPECT_EQ(GetTopOpenWindow(), menu);
    EXPECT_EQ(GetSecondTopOpenWindow(), menu);
    EXPECT_EQ(GetTopWindowFader(), fader);
    EXPECT_EQ(GetFirstModalTopWindow(), nullptr);
    HideTopWindow(fader);
    EXPECT_EQ(GetSecondTopOpenWindow(), quest);
    EXPECT_EQ(GetTopWindowFader(), nullptr);
    delete fader;

    // Detached: out of the tree but still listed as open.
    DetachTopWindow(menu);
    EXPECT_EQ(menu->GetParent(), nullptr);
    EXPECT_EQ(GetTopOpenWindow(), menu);
}

TEST_F(WindowManagerTest, TheShutdownSavesTheSettingsUnlessAGameQuestWentWithTheWindows) {
    // Stand-in hooks: the "quest" is a flag that a window may clear from its destructor.
    struct Hooks : IShutdownHooks {
        bool HasGameQuest() const override { return quest; }
        void SaveSettings() override { ++saves; }
        bool quest = false;
        int saves = 0;
    };
    struct QuestWindow : Top {
        QuestWindow(bool& quest) : Top("quest"), quest_(quest) {}
        ~QuestWindow() override { quest_ = false; }
        bool& quest_;
    };
    struct Case {
        const char* what;
        bool questBefore;
        bool questGoesWithTheWindows;
        int saves;
    };
    const Case cases[] = {
        {"no quest", false, false, 1},
        {"a quest deleted with the windows saves itself", true, true, 0},
        {"a quest that outlives the windows", true, false, 1},
    };
    IShutdownHooks* registered = GetShutdownHooks();
    for (const Case& c : cases) {
        Hooks hooks;
        hooks.quest = c.questBefore;
        SetShutdownHooks(&hooks);
        if (c.questGoesWithTheWindows) ShowTopWindow(new QuestWindow(hooks.quest));
        DestroyWindowManager();
        EXPECT_EQ(hooks.saves, c.saves) << c.what;
        CreateWindowManager();
    }
    SetShutdownHooks(registered);
    manager = GetWindowManager();
}
