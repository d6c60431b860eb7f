// The script commands: the table of all 80 with their shapes and dry-run classes, registration
// into every state of a pool, the argument rule, results and the dry-run gate.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "foundation/settings.h"
#include "quest/lua_state_pool.h"
#include "quest/quest.h"
#include "quest/script_commands.h"
#include "tests/foundation/settings_fixture.h"

namespace {

using D = EDryRunClass;

// One expected row of the command table. The test compares rows by index, so a command added,
// removed or moved in the real table needs the same change here.
struct SExpectedCommand {
    const char* name;
    // The letter stands for the handler's shape and fixes the next two fields: every 'A' row takes
    // two arguments and has no result, every 'J' row takes two and has one.
    char kind;
    int arguments;
    bool result;
    // Decides what a dry run does with the command: Gated ones are skipped, while Reads, Acts and
    // Empty ones still reach their handler.
    EDryRunClass dryRun;
};

// Every command in registration order, written out from the command list of the game's script
// interface.
const SExpectedCommand kExpected[] = {
    {"DelayAction", 'A', 2, false, D::Gated},       {"AttachController", 'B', 1, false, D::Gated},
    {"ShowTutorConfirm", 'C', 0, false, D::Gated},  {"MoveLift", 'A', 2, false, D::Gated},
    {"SetModel", 'A', 2, false, D::Gated},          {"SetModelRender", 'D', 3, false, D::Gated},
    {"PlaceTo", 'A', 2, false, D::Empty},           {"PutToCont", 'A', 2, false, D::Empty},
    {"SetEffect", 'A', 2, false, D::Gated},         {"Exist", 'E', 1, true, D::Reads},
    {"RunGlobal", 'F', 3, true, D::Gated},          {"RunGlobalView", 'G', 4, true, D::Gated},
    {"Show", 'A', 2, false, D::Empty},              {"SetCenter", 'D', 3, false, D::Gated},
    {"GlueOn", 'A', 2, false, D::Empty},            {"PushFromHand", 'C', 0, false, D::Gated},
    {"GetHandName", 'H', 0, true, D::Reads},        {"SetText", 'A', 2, false, D::Gated},
    {"ShowFilm", 'D', 3, false, D::Gated},          {"ScrollText", 'B', 1, false, D::Gated},
    {"AddTextFrase", 'A', 2, false, D::Gated},      {"QuestTalk", 'A', 2, false, D::Gated},
    {"QuestTalkDialog", 'A', 2, false, D::Gated},   {"AddProfFrase", 'B', 1, false, D::Gated},
    {"ShowProf", 'D', 3, false, D::Gated},          {"ShowDiary", 'C', 0, false, D::Gated},
    {"AddPage", 'A', 2, false, D::Gated},           {"ClearDiary", 'C', 0, false, D::Gated},
    {"ToDiary", 'A', 2, false, D::Acts},            {"AcquireDiary", 'B', 1, false, D::Gated},
    {"AddLoopSound", 'I', 4, false, D::Gated},      {"StopLoopSound", 'D', 3, false, D::Gated},
    {"SoundEvent", 'A', 2, false, D::Gated},        {"SetMusic", 'B', 1, false, D::Gated},
    {"PlaySound", 'B', 1, false, D::Gated},         {"ShowAnimItem", 'D', 3, false, D::Gated},
    {"CloseAnimation", 'B', 1, false, D::Gated},     {"LinkToAnim", 'A', 2, false, D::Gated},
    {"Activise", 'B', 1, false, D::Gated},          {"RunEffect", 'F', 3, true, D::Empty},
    {"SetAnimator", 'A', 2, false, D::Gated},       {"SetAnimation", 'A', 2, false, D::Gated},
    {"Animate", 'B', 1, false, D::Gated},           {"NextAnim", 'B', 1, false, D::Gated},
    {"Terminate", 'A', 2, false, D::Gated},         {"Revert", 'A', 2, false, D::Gated},
    {"ShowFilmDouble", 'I', 4, false, D::Gated},    {"DeleteView", 'B', 1, false, D::Gated},
    {"OpenView", 'A', 2, false, D::Acts},           {"OpenViewShot", 'B', 1, false, D::Acts},
    {"CloseView", 'B', 1, false, D::Gated},         {"CloseViewInstant", 'B', 1, false, D::Gated},
    {"SetViewEffect", 'D', 3, false, D::Gated},     {"SetViewValue", 'D', 3, false, D::Gated},
    {"GetViewValue", 'J', 2, true, D::Reads},       {"PushMessage", 'A', 2, false, D::Gated},
    {"SetValue", 'D', 3, false, D::Gated},          {"GetValue", 'J', 2, true, D::Reads},
    {"PickObj", 'D', 3, false, D::Acts},            {"CatchObj", 'B', 1, false, D::Acts},
    {"DeleteObj", 'B', 1, false, D::Gated},         {"PutObj", 'D', 3, false, D::Gated},
    {"AcquireItem", 'A', 2, false, D::Acts},        {"Collect", 'B', 1, false, D::Gated},
    {"AddItem", 'B', 1, false, D::Gated},           {"HogReplace", 'B', 1, false, D::Gated},
    {"AddHogTool", 'B', 1, false, D::Gated},        {"AddHogTask", 'B', 1, false, D::Gated},
    {"GetCurHog", 'H', 0, true, D::Reads},          {"SetHogTextTaskColor", 'A', 2, false, D::Gated},
    {"InitMiniGame", 'B', 1, false, D::Gated},      {"OnMiniFinish", 'B', 1, false, D::Gated},
    {"PlayClip", 'B', 1, false, D::Gated},          {"StopClip", 'B', 1, false, D::Gated},
    {"PlayClipFB", 'B', 1, false, D::Gated},        {"ShowLastClipFrame", 'B', 1, false, D::Gated},
    {"GetSoulCount", 'H', 0, true, D::Reads},       {"AcquireMedalion", 'B', 1, false, D::Gated},
    {"CatchSoul", 'C', 0, false, D::Gated},         {"IsTutorSkipped", 'H', 0, true, D::Reads},
};

// Calls the global with string arguments from C and answers every result it left.
std::vector<std::string> CallGlobal(lua_State* state, const char* name, const std::vector<std::string>& arguments) {
    // Results are counted from the stack height before the call, so values already on the stack
    // are not taken for answers. With a height of 0, a single result sits at index 1.
    const int top = lua_gettop(state);
    lua_getglobal(state, name);
    // The explicit length keeps zero bytes inside an argument.
    for (const std::string& argument : arguments) lua_pushlstring(state, argument.data(), argument.size());
    // The call pops the function and its arguments and leaves the results above the old height.
    // LUA_MULTRET keeps every one of them, so a command that answers too much is noticed instead
    // of being cut to size. The call is unprotected: a Lua error would not return here.
    lua_call(state, static_cast<int>(arguments.size()), LUA_MULTRET);
    std::vector<std::string> results;
    for (int index = top + 1; index <= lua_gettop(state); ++index) {
        // The type is checked first because lua_tostring also converts numbers; without the check
        // a numeric result would pass as a string.
        const char* text = lua_type(state, index) == LUA_TSTRING ? lua_tostring(state, index) : "<not a string>";
        results.push_back(text);
    }
    // Drops the results, so that repeated calls on one state do not fill its stack.
    lua_settop(state, top);
    return results;
}

// A quest whose handlers record what reaches them, bound through the same closures as the
// real commands.
class TRecordingQuest : public CQuest {
public:
    void Two(const std::string& a, const std::string& b) { calls.push_back({a, b}); }
    void Three(const std::string& a, const std::string& b, const std::string& c) { calls.push_back({a, b, c}); }
    void Four(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        calls.push_back({a, b, c, d});
    }
    // The plus signs are written for empty arguments too, so the answer shows which positions were
    // filled: only "x" gives "x+++".
    std::string Joined(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        calls.push_back({a, b, c, d});
        return a + "+" + b + "+" + c + "+" + d;
    }
    // Records an empty list, so a call without arguments still counts as one entry.
    std::string None() {
        calls.push_back({});
        return "answer";
    }
    // Overrides the quest's virtual method and does not call the base, so a recorded name means
    // the command was dispatched to the derived class.
    void DeleteObject(const std::string& name) override { deleted.push_back(name); }

    // One entry per handler call, in call order, holding the arguments as they arrived.
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> deleted;
};

// Test commands over the recording handlers, one per dry-run class.
const SScriptCommand kRecording[] = {
    {"Two", static_cast<CommandHandlerA>(&TRecordingQuest::Two), D::Gated},
    {"Three", static_cast<CommandHandlerD>(&TRecordingQuest::Three), D::Gated},
    {"Four", static_cast<CommandHandlerI>(&TRecordingQuest::Four), D::Gated},
    {"Joined", static_cast<CommandHandlerG>(&TRecordingQuest::Joined), D::Gated},
    {"ReadJoined", static_cast<CommandHandlerG>(&TRecordingQuest::Joined), D::Reads},
    {"ActThree", static_cast<CommandHandlerD>(&TRecordingQuest::Three), D::Acts},
    {"EmptyTwo", static_cast<CommandHandlerA>(&TRecordingQuest::Two), D::Empty},
    {"None", static_cast<CommandHandlerH>(&TRecordingQuest::None), D::Gated},
};

// Binds the recording commands as globals of a one-state pool, so a test can write a Lua line and
// then inspect both what the handlers received and what the script got back.
class ScriptCommandBinding : public ::testing::Test {
protected:
    ScriptCommandBinding() {
        // Taken by reference because the address is handed to the closure below: it has to be that
        // of the static table's entry, not of a loop copy that ends with each round.
        for (const SScriptCommand& command : kRecording) {
            PushCommandClosure(pool_.GetCurrentState(), &quest_, &command);
            // Pops the closure pushed by the line above, which leaves the stack as it was.
            lua_setglobal(pool_.GetCurrentState(), command.name);
        }
    }
    // Runs a Lua text in the pool's state, where the test commands are globals.
    void Run(const std::string& text) { CLuaStatePool::DoString(pool_.GetCurrentState(), text); }
    // Reads a global as text. Numbers are converted, while nil, booleans and tables give "<nil>".
    // The text is copied before the pop, since Lua may free the string once nothing refers to it.
    std::string Global(const char* name) {
        lua_State* state = pool_.GetCurrentState();
        lua_getglobal(state, name);
        const char* text = lua_tostring(state, -1);
        std::string result = text != nullptr ? text : "<nil>";
        lua_pop(state, 1);
        return result;
    }

    // Declared before the pool, so it is destroyed after it: the closures in the pool's states
    // never outlive the quest they are bound to.
    TRecordingQuest quest_;
    CLuaStatePool pool_{1};
};

}  // namespace

TEST(ScriptCommandTable, HoldsEveryCommandWithItsShapeAndDryRunClass) {
    const auto commands = GetScriptCommands();
    // Stops the test on a mismatch, because the loop below uses the table's index to read the
    // expected rows.
    ASSERT_EQ(commands.size(), std::size(kExpected));
    for (std::size_t index = 0; index < commands.size(); ++index) {
        const SScriptCommand& command = commands[index];
        const SExpectedCommand& expected = kExpected[index];
        SCOPED_TRACE(expected.name);
        EXPECT_STREQ(command.name, expected.name);
        EXPECT_EQ(command.Kind(), expected.kind);
        EXPECT_EQ(command.Signature().argumentCount, expected.arguments);
        EXPECT_EQ(command.Signature().hasResult, expected.result);
        EXPECT_EQ(command.dryRun, expected.dryRun);
        // Compares addresses: the lookup has to return the table's own entry. An earlier entry
        // with the same name would be found first and fail here.
        EXPECT_EQ(FindScriptCommand(expected.name), &command);
    }
    EXPECT_EQ(FindScriptCommand("Print"), nullptr);
}

TEST(ScriptCommandTable, RegistrationReachesEveryStateAndEndsAtStateZero) {
    CQuest quest;
    CLuaStatePool pool(3);
    quest.RegisterCommands(&pool, &quest);
    // The cast selects the quest's ILuaManager base, the type under which the pool keeps its hook.
    EXPECT_EQ(pool.GetRegistrationHook(), static_cast<ILuaManager*>(&quest));
    // Registration visits all three states, so it has to return to the first one at depth 0;
    // otherwise the next script would run in the wrong state.
    EXPECT_EQ(pool.GetCurrentState(), pool.GetStateAt(0));
    EXPECT_EQ(pool.GetDepth(), 0);
    for (int index = 0; index < 3; ++index) {
        lua_State* state = pool.GetStateAt(index);
        for (const SExpectedCommand& expected : kExpected) {
            lua_getglobal(state, expected.name);
            EXPECT_TRUE(lua_iscfunction(state, -1)) << expected.name << " in state " << index;
            lua_pop(state, 1);
        }
        // The loop pops whatever it pushes, so anything left here would come from the
        // registration.
        EXPECT_EQ(lua_gettop(state), 0);
    }
}

// Every command, called with more strings than any takes, answers exactly its result count, as
// strings; the least forms answer what a missing object gives.
TEST(ScriptCommandTable, EveryCommandAnswersItsResultShape) {
    CQuest quest;
    CLuaStatePool pool(1);
    quest.RegisterCommands(&pool, &quest);
    // The widest commands take four arguments, so the fifth string is always surplus and must
    // neither fail nor come back as a result.
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    for (const SExpectedCommand& expected : kExpected) {
        const auto results = CallGlobal(pool.GetCurrentState(), expected.name, five);
        EXPECT_EQ(results.size(), expected.result ? 1u : 0u) << expected.name;
    }
    // This quest has no script and no objects, so these are the answers for things that do not
    // exist. RunEffect is the exception to "false" and empty: it answers "true" regardless.
    struct {
        const char* name;
        const char* answer;
    } answers[] = {{"Exist", "false"},     {"RunGlobal", "false"}, {"RunGlobalView", "false"},
                   {"RunEffect", "true"},  {"GetHandName", ""},    {"GetValue", ""},
                   {"GetViewValue", ""},   {"GetCurHog", ""},      {"GetSoulCount", "0"},
                   {"IsTutorSkipped", "false"}};
    for (const auto& a : answers)
        EXPECT_EQ(CallGlobal(pool.GetCurrentState(), a.name, five), std::vector<std::string>{a.answer}) << a.name;
}

TEST_F(ScriptCommandBinding, ArgumentsCountOnlyWhileTheyAreStrings) {
    // Reading stops at the first argument that is not a string, and the remaining positions stay
    // empty even if strings follow. For "Four('1', '2', nil, '4')" the handler gets "1", "2" and
    // two blanks; the "4" is lost.
    struct {
        const char* call;
        std::vector<std::string> received;
    } cases[] = {
        {"Three('entity', 'key', 'value')", {"entity", "key", "value"}},
        {"Three('entity', 5, 'value')", {"entity", "", ""}},  // a number ends the list
        {"Three(nil, 'key', 'value')", {"", "", ""}},
        {"Three(true, 'key', 'value')", {"", "", ""}},
        {"Three({}, 'key')", {"", "", ""}},
        {"Three()", {"", "", ""}},
        {"Three('only')", {"only", "", ""}},
        {"Three('a', 'b', 'c', 'extra', 'more')", {"a", "b", "c"}},
        {"Three('', 'b')", {"", "b", ""}},  // an empty string still counts
        {"Two('x', 7)", {"x", ""}},
        {"Four('1', '2', '3', '4', '5')", {"1", "2", "3", "4"}},
        {"Four('1', '2', nil, '4')", {"1", "2", "", ""}},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so a size of one proves that this call reached the handler
        // exactly once, even when its arguments were unusable.
        quest_.calls.clear();
        Run(c.call);
        ASSERT_EQ(quest_.calls.size(), 1u) << c.call;
        EXPECT_EQ(quest_.calls[0], c.received) << c.call;
    }
    // Bytes pass through unchanged both ways.
    Run("r = Joined('a\\0b', 'c')");
    // The length is given because the plain constructor would stop at the zero byte and compare
    // against "a" alone.
    EXPECT_EQ(quest_.calls.back()[0], std::string("a\0b", 3));
}

TEST_F(ScriptCommandBinding, ResultsArriveAsOneString) {
    // In the third call the number 2 ends the list, so 'y' is lost as well and only "x" is joined.
    Run("r1 = Joined('a', 'b', 'c', 'd'); r2 = None(); r3 = Joined('x', 2, 'y')");
    EXPECT_EQ(Global("r1"), "a+b+c+d");
    EXPECT_EQ(Global("r2"), "answer");
    EXPECT_EQ(Global("r3"), "x+++");
    EXPECT_EQ(lua_gettop(pool_.GetCurrentState()), 0);
}

TEST_F(ScriptCommandBinding, DryRunSkipsOnlyGatedCommands) {
    quest_.SetDryRun();
    // All four commands are Gated, so none may leave a record, whether or not it has a result.
    Run("g1 = Joined('a', 'b', 'c', 'd'); g2 = None(); Two('a', 'b'); Three('a', 'b', 'c')");
    EXPECT_TRUE(quest_.calls.empty());
    // A skipped command with a result answers the string "false" in place of the handler's value.
    // In Lua that string counts as true, so a script has to compare it and not test it directly.
    EXPECT_EQ(Global("g1"), "false");
    EXPECT_EQ(Global("g2"), "false");

    Run("r = ReadJoined('a', 'b', 'c', 'd'); ActThree('x', 'y', 'z'); EmptyTwo('p', 'q')");
    EXPECT_EQ(Global("r"), "a+b+c+d");
    // Three records, one for each class that passes the gate, in script order; index 1 is
    // therefore ActThree.
    ASSERT_EQ(quest_.calls.size(), 3u);
    EXPECT_EQ(quest_.calls[1], (std::vector<std::string>{"x", "y", "z"}));

    // Dry run is a switch on the quest and not part of the binding: the same closures work again
    // without a new registration.
    quest_.ClearDryRun();
    quest_.calls.clear();
    Run("Two('a', 'b')");
    EXPECT_EQ(quest_.calls.size(), 1u);
}

TEST_F(ScriptCommandBinding, DeleteObjReachesAnOverride) {
    // Adds the real commands beside the recording ones, bound to the derived quest through its
    // base class.
    quest_.RegisterCommands(&pool_, &quest_);
    Run("DeleteObj('door')");
    EXPECT_EQ(quest_.deleted, std::vector<std::string>{"door"});
    quest_.SetDryRun();
    Run("DeleteObj('window')");
    // DeleteObj is Gated, so the second name never arrives and the list still holds only the
    // first.
    EXPECT_EQ(quest_.deleted, std::vector<std::string>{"door"});
}

// Follows RunGlobal from C++ and from inside a script. The functions echo their arguments, with
// 'nil' for a missing one, and Echo also sets "ran" as a trace that it was executed.
TEST(ScriptCommandRunGlobal, CallsTheQuestScriptInTheNextState) {
    CQuest quest;
    quest.SetScriptText(
        "function Echo(a, b) ran = 'yes'; return (a or 'nil') .. ',' .. (b or 'nil') end\n"
        "function Outer() return RunGlobal('Echo', 'from', 'script') end\n"
        "function Number() return 12 end\n"
        "function Flag() return true end\n");
    CLuaStatePool* pool = quest.GetScript()->GetState();

    EXPECT_EQ(quest.RunGlobal("Echo", "one", "two"), "one,two");
    // An empty first argument is not passed: the second arrives first.
    EXPECT_EQ(quest.RunGlobal("Echo", "", "second"), "second,nil");
    // Neither empty argument is passed, so the function sees two nils and not two empty strings.
    EXPECT_EQ(quest.RunGlobal("Echo", "", ""), "nil,nil");
    // A number is returned as its text, but the boolean in the next check gives an empty string:
    // only results that Lua can convert to a string survive.
    EXPECT_EQ(quest.RunGlobal("Number", "", ""), "12");
    EXPECT_EQ(quest.RunGlobal("Flag", "", ""), "");
    // A function that does not exist answers "false", the same text a dry run gives.
    EXPECT_EQ(quest.RunGlobal("Missing", "", ""), "false");
    // Calls made one after another reuse the same state; the pool grows only when they nest.
    EXPECT_EQ(pool->GetStateCount(), 1);

    // Called from a script function, the quest script is entered again one state deeper.
    EXPECT_EQ(quest.RunGlobal("Outer", "", ""), "from,script");
    // Outer runs in state 0, and the Echo it calls needs state 1, which is created at that moment.
    EXPECT_EQ(pool->GetStateCount(), 2);

    // During a dry run nothing is called.
    lua_State* fresh = pool->GetStateAt(1);
    // Echo left "ran" set in this state during the nested call. It is cleared so that a value
    // found later can only come from the dry run.
    lua_pushnil(fresh);
    lua_setglobal(fresh, "ran");
    quest.SetDryRun();
    EXPECT_EQ(quest.RunGlobal("Echo", "a", "b"), "false");
    // The outer call is stopped before its function starts, so the nested one is never reached
    // either.
    EXPECT_EQ(quest.RunGlobal("Outer", "", ""), "false");
    lua_getglobal(fresh, "ran");
    EXPECT_TRUE(lua_isnil(fresh, -1));
    lua_pop(fresh, 1);
}

// The answer matches that for a missing function, so a caller cannot tell an absent script from an
// absent function.
TEST(ScriptCommandRunGlobal, WithoutAQuestScriptAnswersFalse) {
    CQuest quest;
    EXPECT_EQ(quest.RunGlobal("Anything", "", ""), "false");
    quest.SetScriptText("");
    EXPECT_EQ(quest.RunGlobal("Anything", "", ""), "false");
}

TEST(ScriptCommandCreateScript, RunsOnceWithCommandsButNoScriptGlobals) {
    CQuest quest;
    quest.SetScriptText("secret = 'quest'\nfunction Mark(value) marked = value end\n");
    // The created script sees the commands but not the quest's "secret", so the "or" picks
    // 'unseen'. RunGlobal then enters the quest script, where Mark stores that value in the
    // quest's own state.
    quest.CreateScript("RunGlobal('Mark', secret or 'unseen'); leftover = 'x'");
    lua_State* state = quest.GetScript()->GetState()->GetStateAt(0);
    lua_getglobal(state, "marked");
    EXPECT_STREQ(lua_tostring(state, -1), "unseen");
    lua_pop(state, 1);
    lua_getglobal(state, "leftover");
    // The separation holds the other way too: a global set by the created script does not appear
    // in the quest's state.
    EXPECT_TRUE(lua_isnil(state, -1));
    lua_pop(state, 1);
}

class ScriptCommandSettings : public SettingsFolderTest {};

TEST_F(ScriptCommandSettings, IsTutorSkippedReadsThePlayersProfileAlsoInADryRun) {
    // The settings have to exist before the command runs, because it reads the player's profile
    // from them. The inner block ends the quest and the pool before the settings are destroyed.
    CreateSettings();
    {
        CQuest quest;
        CLuaStatePool pool(1);
        quest.RegisterCommands(&pool, &quest);
        // Without an entry in the profile the tutorial counts as not skipped.
        EXPECT_EQ(CallGlobal(pool.GetCurrentState(), "IsTutorSkipped", {}), std::vector<std::string>{"false"});
        TSettings* settings = GetSettings();
        settings->SetString("disable_tutor", "true", settings->GetCurrentUser());
        quest.SetDryRun();
        // The command is in the Reads class, so a dry run still gets the real value and not the
        // gate's "false".
        EXPECT_EQ(CallGlobal(pool.GetCurrentState(), "IsTutorSkipped", {}), std::vector<std::string>{"true"});
        settings->SetString("disable_tutor", "yes", settings->GetCurrentUser());
        // Only the text "true" counts as skipped; "yes" does not.
        EXPECT_EQ(quest.IsTutorSkipped(), "false");
    }
    DestroySettings();
}
