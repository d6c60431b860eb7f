// The value, script, message and mini-game handshake commands, called from Lua the way location
// scripts call them: values of entities and of loaded, unloaded and deleted views, activations,
// RunGlobal and RunGlobalView with and without a definition, delayed actions, messages for views
// created later, the mini-game handshake, and a dry run that changes nothing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "minigames/mini_game.h"
#include "quest/lua_state_pool.h"
#include "tests/quest/quest_fixture.h"

namespace {

using Names = std::vector<std::string>;

// A mini-game whose finish hook answers as told and that counts its steps.
class TTestGame : public CMiniGame {
public:
    using CMiniGame::CMiniGame;
    bool FinishHook(bool flag) override {
        hookFlags.push_back(flag);
        return takesFinish;
    }
    bool Complete() override {
        ++completions;
        return CMiniGame::Complete();
    }
    bool takesFinish = false;
    int completions = 0;
    std::vector<bool> hookFlags;
};

class ValueCommandsTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        for (const char* name : {"loc.xml", "quest.xml"})
            Write(std::string(kScenes) + name,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("quest/values_commands/") + name)));
        LoadQuest();
    }

    // Runs the Lua statement in the quest script's state, as a location script would.
    void Run(const std::string& text) { CLuaStatePool::DoString(quest_->GetScript()->GetState()->GetCurrentState(), text); }
    // The value of a Lua expression of command calls: its string, or "<nil>" / "<other>".
    std::string Eval(const std::string& expression) {
        lua_State* state = quest_->GetScript()->GetState()->GetCurrentState();
        CLuaStatePool::DoString(state, "result_ = " + expression);
        lua_getglobal(state, "result_");
        std::string text = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1)
                           : lua_isnil(state, -1)             ? "<nil>"
                                                              : "<other>";
        lua_pop(state, 1);
        return text;
    }
    // Makes the view and its links the loaded set and the view current.
    void MoveTo(const std::string& view) {
        quest_->SetCurrentView(nullptr);
        quest_->LoadViewWithLinks(view);
        quest_->SetCurrentView(quest_->FindView(view));
    }
    std::string ViewValue(const std::string& view, const std::string& key) {
        IView* found = quest_->FindView(view);
        return found != nullptr ? found->GetValue(key) : "<not loaded>";
    }
    // A mini-game view "puzzle" added to the loaded views.
    TTestGame* AddGame(const std::string& script) {
        TXmlNode definition("MINI");
        definition.SetAttribute("name", "puzzle");
        definition.SetAttribute("type", "child");
        definition.AddChild("SCRIPT")->SetContent(script);
        definition.Finalize();
        auto game = std::make_unique<TTestGame>(definition, quest_.get(), nullptr);
        return static_cast<TTestGame*>(quest_->AddView(std::move(game)));
    }
};

TEST_F(ValueCommandsTest, ValuesOfEntitiesAndViewsLoadedUnloadedAndDeleted) {
    EXPECT_EQ(LoadedViews(), (Names{"hall", "study"}));
    // A VALUELIST of a deleted view in the player's profile.
    TXmlNode stored("VALUELIST");
    stored.SetAttribute("open", "wide");
    stored.Finalize();
    std::uint8_t* bytes = nullptr;
    stored.CopyTo(bytes);
    GetSettings()->SetBinary("gone_values", bytes, stored.GetDataSize(), User());
    std::free(bytes);

    struct Case {
        const char* statement;  // run first, may be empty
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"SetValue('lamp', 'state', 'on')", "GetValue('lamp', 'state')", "on"},
        {"SetValue('book', 'read', 'yes')", "GetValue('book', 'read')", "yes"},
        {"", "GetValue('lamp', 'missing')", ""},
        {"SetValue('nobody', 'state', 'on')", "GetValue('nobody', 'state')", ""},
        // The number ends the argument list: the value arrives empty.
        {"SetValue('lamp', 'count', 5)", "GetValue('lamp', 'count')", ""},
        {"SetViewValue('hall', 'open', 'yes')", "GetViewValue('hall', 'open')", "yes"},
        {"", "GetViewValue('study', 'type')", "base"},
        // The attic is not loaded: no change, and never having been loaded it has no values.
        {"SetViewValue('attic', 'open', 'yes')", "GetViewValue('attic', 'open')", ""},
        {"", "GetViewValue('attic', 'type')", ""},
        {"", "GetViewValue('gone', 'open')", "wide"},
        {"", "GetViewValue('gone', 'shut')", ""},
        {"", "GetViewValue('nowhere', 'open')", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.statement) + " / " + c.expression);
        if (*c.statement != '\0') Run(c.statement);
        EXPECT_EQ(Eval(c.expression), c.expected);
    }
    EXPECT_EQ(quest_->FindDefinition("attic")->GetAttribute("open"), "no");

    // Unloaded, the hall answers from its saved definition; the profile's deleted values still
    // answer for their view, and setting a value of an unloaded view still changes nothing.
    MoveTo("attic");
    EXPECT_EQ(LoadedViews(), Names{"attic"});
    EXPECT_EQ(Eval("GetViewValue('hall', 'open')"), "yes");
    EXPECT_EQ(Eval("GetValue('lamp', 'state')"), "");
    Run("SetViewValue('hall', 'open', 'later')");
    EXPECT_EQ(Eval("GetViewValue('hall', 'open')"), "yes");
    EXPECT_EQ(Eval("GetViewValue('attic', 'open')"), "no");
    // Back again, the hall has its values.
    MoveTo("hall");
    EXPECT_EQ(ViewValue("hall", "open"), "yes");
    EXPECT_EQ(Eval("GetValue('lamp', 'state')"), "on");
}

TEST_F(ValueCommandsTest, ActiviseWakesALoadedViewAndQueuesAnUnloadedOneOnce) {
    Run("Activise('hall') Activise('study') Activise('attic') Activise('attic')");
    EXPECT_EQ(ViewValue("hall", "active"), "true");
    // Only "false" becomes "true": an empty value stays empty.
    EXPECT_EQ(ViewValue("study", "active"), "");
    EXPECT_EQ(quest_->GetActivations(), Names{"attic"});

    // Created, the attic takes its activation and leaves the list.
    MoveTo("attic");
    EXPECT_EQ(ViewValue("attic", "active"), "true");
    EXPECT_TRUE(quest_->GetActivations().empty());
}

TEST_F(ValueCommandsTest, RunGlobalAndRunGlobalViewWithAndWithoutADefinition) {
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"RunGlobal('Echo', 'a', 'b')", "a|b"},
        // An empty first argument is not passed: the second arrives first.
        {"RunGlobal('Echo', '', 'b')", "b|nil"},
        {"RunGlobal('Echo')", "nil|nil"},
        // A boolean result is no text.
        {"RunGlobal('Flag')", ""},
        // Only named in a comment, or not at all: not called.
        {"RunGlobal('Ghost')", "false"},
        {"RunGlobal('Missing')", "false"},
        {"RunGlobalView('hall', 'Answer', 'x', '')", "true"},
        // The boolean true is not the string "true".
        {"RunGlobalView('hall', 'Boolean')", "false"},
        // Mentioned in the text without being defined: not called, and the game goes on.
        {"RunGlobalView('hall', 'Phantom')", "false"},
        {"RunGlobalView('study', 'Answer')", "false"},
        {"RunGlobalView('attic', 'Answer')", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval(c.expression), c.expected);
    }
    EXPECT_EQ(ViewValue("hall", "got"), "x|nil");
}

TEST_F(ValueCommandsTest, DelayedActionsFireOnceTheirTimeHasPassed) {
    Run("DelayAction('0.5', \"SetValue('lamp', 'half', 'yes')\")");
    Run("DelayAction('abc', \"SetValue('lamp', 'next', 'yes')\")");
    // Taken also while the location loads, unlike other effects.
    QuestLoadingFlag = 1;
    Run("DelayAction('0.1', \"SetValue('book', 'loading', 'yes')\")");
    QuestLoadingFlag = 0;
    EXPECT_EQ(quest_->GetEffects().size(), 3u);

    quest_->Update(0.2f);
    // A text that is no number counts as 0 seconds: the first frame fires it.
    EXPECT_EQ(Eval("GetValue('lamp', 'next')"), "yes");
    EXPECT_EQ(Eval("GetValue('book', 'loading')"), "yes");
    EXPECT_EQ(Eval("GetValue('lamp', 'half')"), "");
    quest_->Update(0.2f);
    EXPECT_EQ(Eval("GetValue('lamp', 'half')"), "");
    quest_->Update(0.2f);
    EXPECT_EQ(Eval("GetValue('lamp', 'half')"), "yes");
}

TEST_F(ValueCommandsTest, AMessageRunsWhenItsViewIsNextCreated) {
    // The hall is on screen: its message waits until the hall is created again.
    Run("PushMessage('hall', \"SetViewValue('hall', 'greeted', (GetViewValue('hall', 'greeted') or '') .. 'x')\")");
    Run("PushMessage('attic', \"SetViewValue('attic', 'visited', 'yes')\")");
    EXPECT_EQ(ViewValue("hall", "greeted"), "");
    ASSERT_EQ(quest_->GetMessages().size(), 2u);

    // The attic's message runs as the attic is created; the hall's still waits.
    MoveTo("attic");
    EXPECT_EQ(ViewValue("attic", "visited"), "yes");
    ASSERT_EQ(quest_->GetMessages().size(), 1u);
    EXPECT_EQ(quest_->GetMessages()[0].first, "hall");

    MoveTo("hall");
    EXPECT_EQ(ViewValue("hall", "greeted"), "x");
    EXPECT_TRUE(quest_->GetMessages().empty());
}

TEST_F(ValueCommandsTest, TheMiniGameHandshake) {
    TTestGame* game = AddGame(
        "function OnClose() SetViewValue(myId, 'closed', (GetViewValue(myId, 'closed') or '') .. 'x') end\n"
        "function OnReady() SetViewValue(myId, 'ready', 'yes') end");

    // A view that is no mini-game takes no part.
    Run("InitMiniGame('hall') OnMiniFinish('hall') InitMiniGame('nowhere') OnMiniFinish('nowhere')");
    EXPECT_EQ(ViewValue("hall", "is_init"), "");
    EXPECT_EQ(ViewValue("hall", "closed"), "");

    Run("InitMiniGame('puzzle')");
    EXPECT_TRUE(game->IsInitialized());
    EXPECT_EQ(ViewValue("puzzle", "is_init"), "true");

    // A hook that takes the finish: neither completed nor closed.
    game->takesFinish = true;
    Run("OnMiniFinish('puzzle')");
    EXPECT_EQ(game->hookFlags, std::vector<bool>{true});
    EXPECT_EQ(game->completions, 0);
    EXPECT_EQ(ViewValue("puzzle", "closed"), "");

    // Before its win effect has played the game is not done yet, but the view is closed.
    game->takesFinish = false;
    Run("OnMiniFinish('puzzle')");
    EXPECT_EQ(game->completions, 1);
    EXPECT_FALSE(game->IsComplete());
    EXPECT_EQ(ViewValue("puzzle", "closed"), "x");

    // With the win effect recorded the finish completes the game.
    GetSettings()->SetString("eff_done_puzzle", "true", User());
    Run("OnMiniFinish('puzzle')");
    EXPECT_TRUE(game->IsComplete());
    EXPECT_EQ(ViewValue("puzzle", "is_done"), "true");
    EXPECT_EQ(ViewValue("puzzle", "ready"), "yes");
    EXPECT_EQ(ViewValue("puzzle", "closed"), "xx");
}

TEST_F(ValueCommandsTest, ADryRunChangesNothingAndStillReads) {
    TTestGame* game = AddGame("function OnClose() SetViewValue(myId, 'closed', 'yes') end");
    GetSettings()->SetString("eff_done_puzzle", "true", User());
    Run("SetValue('lamp', 'state', 'on')");

    auto snapshot = [this] {
        std::map<std::string, std::string> state;
        for (const auto& view : quest_->GetViews()) {
            for (const auto& [key, value] : view->GetValues()) state[view->GetName() + "." + key] = value;
            for (const auto& entity : view->GetEntities())
                for (const auto& [key, value] : entity->GetValues()) state[entity->GetName() + "." + key] = value;
        }
        state["#messages"] = std::to_string(quest_->GetMessages().size());
        state["#activations"] = std::to_string(quest_->GetActivations().size());
        state["#effects"] = std::to_string(quest_->GetEffects().size());
        state["#children"] = std::to_string(quest_->GetChildren().size());
        return state;
    };
    const auto before = snapshot();

    quest_->SetDryRun();
    Run("SetValue('lamp', 'state', 'off') SetViewValue('hall', 'open', 'yes') Activise('hall') Activise('attic')"
        " PushMessage('attic', 'x = 1') DelayAction('0', \"SetValue('lamp', 'late', 'yes')\")"
        " InitMiniGame('puzzle') OnMiniFinish('puzzle') AcquireItem('lamp', '')");
    // The readers answer; RunGlobal and RunGlobalView call nothing.
    EXPECT_EQ(Eval("GetValue('lamp', 'state')"), "on");
    EXPECT_EQ(Eval("GetViewValue('study', 'type')"), "base");
    EXPECT_EQ(Eval("IsTutorSkipped()"), "false");
    EXPECT_EQ(Eval("RunGlobal('Echo', 'a', 'b')"), "false");
    EXPECT_EQ(Eval("RunGlobalView('hall', 'Answer', 'x')"), "false");
    // AcquireItem leaves its marker for the hint search, and nothing else.
    EXPECT_EQ(quest_->GetAcquireMarker(), "true");
    quest_->ClearDryRun();

    quest_->Update(0.1f);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(game->IsInitialized());
    EXPECT_FALSE(game->IsComplete());
}

}  // namespace
