// The Lua script host: bare states, one state per call depth, growth, results, pending
// arguments, the fatal error path (checked in child processes) and the recursion bound.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "quest/lua_state_pool.h"
#include "quest/quest.h"
#include "quest/script.h"

namespace {

// What the parent learns about a forked body. The defaults stay in place when no pipe could be
// made: exit code -1 and empty text, which match no expected fatal result, so the test fails
// instead of passing by accident.
struct SChildResult {
    int exitCode = -1;
    std::string stderrText;
};

// Runs the body in a forked child with its stderr captured; a body that returns exits with 0.
SChildResult RunInChild(const std::function<void()>& body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    // Fork copies unwritten stdio buffers. Without this flush the child's own flush below would
    // write the parent's pending text a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // Redirecting descriptor 2 itself catches both stdio output and direct writes to the
        // descriptor.
        dup2(pipeEnds[1], 2);
        body();
        std::fflush(nullptr);
        // Leaving through _exit skips exit handlers and static destructors, which belong to the
        // parent's test run. It also skips the stdio flush, hence the explicit one before it.
        _exit(0);
    }
    // The parent must give up its own write end: read reports the end of the data only once no
    // writer is left, so the loop below would otherwise never finish.
    close(pipeEnds[1]);
    SChildResult result;
    char buffer[512];
    ssize_t count;
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.stderrText.append(buffer, count);
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained. In the other order a child with more output than
    // the pipe holds would block on its write while the parent waited for it to end.
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit code and yields -1, so a crash cannot pass for the
    // expected exit with code 1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Registers two C functions into every state of a pool: Call(name, ...) calls the named
// function of the same pool with the other arguments and answers its result, Depth() answers
// the script call counter. Records the states it registered into.
class TNestingManager : public ILuaManager {
public:
    // Sets the hook, then handles the current state before asking for the next, so a pool of one
    // state is still registered once. When the pool grows during a call, the new state is
    // registered too and lands at the end of the list.
    void RegisterCommands(CLuaStatePool* pool, ILuaManager* manager) override {
        pool->SetRegistrationHook(manager);
        do {
            lua_State* state = pool->GetCurrentState();
            // The pool pointer becomes the closure's first upvalue, which is how the static Call
            // finds the pool it has to run in.
            lua_pushlightuserdata(state, pool);
            lua_pushcclosure(state, &Call, 1);
            lua_setglobal(state, "Call");
            lua_pushcfunction(state, &Depth);
            lua_setglobal(state, "Depth");
            registered.push_back(state);
        } while (pool->NextState());
    }

    std::vector<lua_State*> registered;

private:
    // Index 1 is the function name; the arguments from index 2 on are queued in order, and
    // CallFunction then consumes the queue. Returning 1 tells Lua that one value, the pushed
    // result, is the answer.
    static int Call(lua_State* state) {
        auto* pool = static_cast<CLuaStatePool*>(lua_touserdata(state, lua_upvalueindex(1)));
        const std::string name = lua_tostring(state, 1);
        for (int index = 2; index <= lua_gettop(state); ++index) pool->PushArgument(lua_tostring(state, index));
        const std::string result = pool->CallFunction(name, true);
        lua_pushlstring(state, result.data(), result.size());
        return 1;
    }
    // Reads the shared counter, not a member of the pool. It is already 1 inside the outermost
    // script function.
    static int Depth(lua_State* state) {
        lua_pushinteger(state, ScriptCallDepth);
        return 1;
    }
};

// A pool loaded like a script: the text in every state, then the manager's registration.
std::unique_ptr<CLuaStatePool> LoadPool(TNestingManager& manager, const std::string& text, int count) {
    auto pool = std::make_unique<CLuaStatePool>(count);
    // The text runs before the commands exist, so its top level may define functions that use Call
    // and Depth but must not call them itself.
    pool->RunInitChunk(text);
    manager.RegisterCommands(pool.get(), &manager);
    return pool;
}

// Copies the text before the pop, because Lua may free the string once it is off the stack.
// Numbers convert to text; nil, booleans and tables give the placeholder.
std::string GlobalText(lua_State* state, const char* name) {
    lua_getglobal(state, name);
    const char* text = lua_tostring(state, -1);
    std::string result = text != nullptr ? text : "<not a string>";
    lua_pop(state, 1);
    return result;
}

}  // namespace

TEST(ScriptHost, StatesOpenNoStandardLibrary) {
    CLuaStatePool pool(2);
    for (int index = 0; index < pool.GetStateCount(); ++index) {
        lua_State* state = pool.GetStateAt(index);
        for (const char* name : {"print", "pcall", "xpcall", "error", "type", "tostring", "loadstring",
                                 "dofile", "require", "setmetatable", "getfenv", "string", "table",
                                 "math", "io", "os", "package", "debug", "coroutine", "_G"}) {
            lua_getglobal(state, name);
            EXPECT_TRUE(lua_isnil(state, -1)) << name;
            lua_pop(state, 1);
        }
    }
}

// Outer joins what Inner saw with its own mark read after the call. Separate states give
// "init|outer"; one shared state would give "outer|inner".
TEST(ScriptHost, NestedCallsRunInTheNextStateWithItsOwnGlobals) {
    TNestingManager manager;
    const std::string text =
        "mark = 'init'\n"
        "function Outer() mark = 'outer'; return Call('Inner') .. '|' .. mark end\n"
        "function Inner() local seen = mark; mark = 'inner'; return seen end\n";
    auto pool = LoadPool(manager, text, 1);
    ASSERT_EQ(manager.registered.size(), 1u);

    // Inner runs at depth 1 in a state of its own, which grew for it: it sees the init value,
    // and its assignment does not reach the outer call's state.
    EXPECT_EQ(pool->CallFunction("Outer", true), "init|outer");
    ASSERT_EQ(pool->GetStateCount(), 2);
    EXPECT_EQ(GlobalText(pool->GetStateAt(0), "mark"), "outer");
    EXPECT_EQ(GlobalText(pool->GetStateAt(1), "mark"), "inner");
    // The new state ran the init text and then received the commands, alone.
    ASSERT_EQ(manager.registered.size(), 2u);
    EXPECT_EQ(manager.registered[1], pool->GetStateAt(1));
    EXPECT_EQ(pool->GetRegistrationHook(), &manager);

    // Inner at depth 0 sees what Outer left there; a second nested call reuses state 1.
    EXPECT_EQ(pool->CallFunction("Inner", true), "outer");
    // A reused state is not reset: its mark is still 'inner' from the first nested call, while
    // Outer sets the mark of state 0 to 'outer' again.
    EXPECT_EQ(pool->CallFunction("Outer", true), "inner|outer");
    EXPECT_EQ(pool->GetStateCount(), 2);
    EXPECT_EQ(pool->GetDepth(), 0);
    EXPECT_EQ(pool->GetCurrentState(), pool->GetStateAt(0));
}

// Each function puts its own depth before the result of the next one. Two and Leaf give "12" and
// fit the two states; Three, Two and Leaf give "123" and need a third.
TEST(ScriptHost, PoolGrowsOnlyWhenEveryStateIsBusy) {
    TNestingManager manager;
    const std::string text =
        "function Two() return Depth() .. Call('Leaf') end\n"
        "function Three() return Depth() .. Call('Two') end\n"
        "function Leaf() return Depth() end\n";
    auto pool = LoadPool(manager, text, 2);
    ASSERT_EQ(manager.registered.size(), 2u);

    EXPECT_EQ(pool->CallFunction("Two", true), "12");
    EXPECT_EQ(pool->GetStateCount(), 2);
    EXPECT_EQ(manager.registered.size(), 2u);

    EXPECT_EQ(pool->CallFunction("Three", true), "123");
    EXPECT_EQ(pool->GetStateCount(), 3);
    EXPECT_EQ(manager.registered.size(), 3u);
    EXPECT_EQ(ScriptCallDepth, 0);
    for (int index = 0; index < pool->GetStateCount(); ++index)
        EXPECT_EQ(lua_gettop(pool->GetStateAt(index)), 0) << "state " << index;
}

TEST(ScriptHost, ResultsBecomeText) {
    CLuaStatePool pool(1);
    pool.RunInitChunk(
        "function Nothing() end\n"
        "function Yes() return true end\n"
        "function Table() return {} end\n"
        "function Twelve() return 12 end\n"
        "function Half() return 0.5 end\n"
        "function Text() return 'text' end\n"
        "function Nil() return nil end\n"
        "function Bytes() return 'a\\0b' end\n"
        "function Several() return 'first', 'second' end\n");
    // The expected value is a std::string so that the Bytes case can carry its length of 3; a
    // plain C string would end at the zero byte.
    struct {
        const char* function;
        std::string expected;
    } cases[] = {{"Nothing", ""},  {"Yes", ""},       {"Table", ""},
                 {"Twelve", "12"}, {"Half", "0.5"},   {"Text", "text"},
                 {"Nil", ""},      {"Bytes", {"a\0b", 3}}, {"Several", "first"}};
    for (const auto& c : cases) {
        EXPECT_EQ(pool.CallFunction(c.function, true), c.expected) << c.function;
        // With false as the second argument the answer is empty even for functions that return
        // text, such as Twelve.
        EXPECT_EQ(pool.CallFunction(c.function, false), "") << c.function;
        // Both calls must leave the stack empty, also for Several, whose second value is dropped.
        EXPECT_EQ(lua_gettop(pool.GetCurrentState()), 0) << c.function;
    }
}

TEST(ScriptHost, OnlyQueuedArgumentsArePushed) {
    CLuaStatePool pool(1);
    pool.RunInitChunk("function Args(a, b) return (a or 'nil') .. ',' .. (b or 'nil') end");
    EXPECT_EQ(pool.CallFunction("Args", true), "nil,nil");
    pool.PushArgument("x");
    EXPECT_EQ(pool.GetArgumentCount(), 1);
    EXPECT_EQ(pool.CallFunction("Args", true), "x,nil");
    EXPECT_EQ(pool.GetArgumentCount(), 0);
    pool.PushArgument("x");
    pool.PushArgument("");
    // An empty string still counts as an argument: it is true in Lua, so b stays '' and does not
    // turn into 'nil'.
    EXPECT_EQ(pool.CallFunction("Args", true), "x,");
    // The previous call used up the queue, so nothing carries over into this one.
    EXPECT_EQ(pool.CallFunction("Args", true), "nil,nil");
}

TEST(ScriptHost, InitChunkIsReplayedIntoLaterStates) {
    TNestingManager manager;
    auto pool = LoadPool(manager, "value = 'first'", 1);
    // The commands registered after the first text remain in state 0, so Probe can use Call. Read
    // then runs in a new state, where it is defined only if this second text was replayed.
    pool->RunInitChunk("value = 'second'; function Probe() return Call('Read') end; function Read() return value end");
    // The state added for the nested call ran only the last init text.
    EXPECT_EQ(pool->CallFunction("Probe", true), "second");
    EXPECT_EQ(pool->GetStateCount(), 2);
}

TEST(ScriptHost, FunctionChecksSkipWhatIsNotDefined) {
    auto quest = std::make_unique<CQuest>();
    quest->SetScriptText(
        "-- function Pick() end\n"
        "function Apply(item) return 'applied ' .. item end\n"
        "handler = 'OnOpen'\n");
    IScript* script = quest->GetScript();
    EXPECT_TRUE(ScriptDefinesFunction(script, "Apply"));
    // Named in the text but commented out, or named only as a value: never called.
    EXPECT_FALSE(ScriptDefinesFunction(script, "Pick"));
    EXPECT_FALSE(ScriptMentionsFunction(script, "Pick"));
    EXPECT_FALSE(ScriptMentionsFunction(script, "OnOpen"));
    EXPECT_TRUE(ScriptMentionsFunction(script, "Apply"));
    EXPECT_FALSE(ScriptDefinesFunction(nullptr, "Apply"));
    // An undefined name answers "false" here, whereas calling one directly on the pool ends the
    // process, as the fatal cases show.
    EXPECT_EQ(quest->RunGlobal("Pick", "", ""), "false");
    EXPECT_EQ(quest->RunGlobal("Apply", "key", ""), "applied key");
}

TEST(ScriptHost, DestroyingTheScriptClearsWeakReferences) {
    auto quest = std::make_unique<CQuest>();
    // The script is built from pointers into the quest, so the quest is declared first and
    // destroyed last.
    auto script = std::make_unique<TMScript<CQuest>>(quest.get(), &quest->GetScriptText(), 1);
    TSafePointer<IScript*> weak(script.get());
    ASSERT_TRUE(weak.IsValid());
    ASSERT_NE(script->GetState(), nullptr);
    script.reset();
    EXPECT_FALSE(weak.IsValid());
}

TEST(ScriptHost, QuotedNamesReadBackUnchanged) {
    // Each name strains the quoting differently. A zero byte before the digit 1 would read back as
    // one character if escaped as a bare \0, since Lua takes up to three digits. The name starting
    // with a quote would close the literal early and run the rest as code.
    const std::string names[] = {"plain",
                                 "it's",
                                 "back\\slash",
                                 "two\nlines\r",
                                 std::string("nul\0" "1 then digit", 14),
                                 "'; Escape() --",
                                 "\\'",
                                 "tab\tbell\a\x7f",
                                 "caf\xc3\xa9 \xe9",
                                 ""};
    CLuaStatePool pool(1);
    for (const std::string& name : names) {
        CLuaStatePool::DoString(pool.GetCurrentState(), "value = " + QuoteLuaString(name));
        lua_getglobal(pool.GetCurrentState(), "value");
        size_t length = 0;
        // The explicit length keeps the name with the zero byte whole in the comparison.
        const char* text = lua_tolstring(pool.GetCurrentState(), -1, &length);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_EQ(std::string(text, length), name);
        lua_pop(pool.GetCurrentState(), 1);
    }
}

// Every interpreter error writes a line break, the message and a line break to stderr and
// ends the process with exit code 1.
TEST(ScriptHostFatal, ErrorsEndTheProcessWithTheirMessage) {
    // Each body is meant to end its process, so it runs in a child; one that returned would give
    // exit code 0 and fail the check.
    struct {
        const char* what;
        std::function<void()> body;
        std::string expected;  // stderr between the two line breaks
    } cases[] = {
        {"text that does not compile",
         [] { CLuaStatePool(1).RunInitChunk("x = = 1"); },
         "[string \"x = = 1\"]:1: unexpected symbol near '='"},
        {"run-time error in a function",
         [] {
             // Loading succeeds, because Lua looks up Missing only when F runs; the error
             // therefore comes from CallFunction.
             CLuaStatePool pool(1);
             pool.RunInitChunk("function F() Missing() end");
             pool.CallFunction("F", false);
         },
         "[string \"function F() Missing() end\"]:1: attempt to call global 'Missing' (a nil value)"},
        {"calling a function the script does not define",
         [] { CLuaStatePool(1).CallFunction("Undefined", true); },
         "attempt to call a nil value"},
        {"a top level that calls a command, which does not exist yet",
         [] { CQuest().SetScriptText("SetValue('a', 'b', 'c')"); },
         "[string \"SetValue('a', 'b', 'c')\"]:1: attempt to call global 'SetValue' (a nil value)"},
        {"an error in a nested state",
         [] {
             // B fails in the state added for the nested call, and the process ends there without
             // returning to A. Lua names a chunk of several lines by its first line and "...".
             TNestingManager manager;
             auto pool = LoadPool(manager, "function B() x = nil .. 1 end\nfunction A() Call('B') end", 1);
             pool->CallFunction("A", true);
         },
         "[string \"function B() x = nil .. 1 end...\"]:1: "
         "attempt to concatenate a nil value"},
        {"recursion through the pool",
         [] {
             // Loop has no end condition, so only the depth bound can stop it.
             CQuest quest;
             quest.SetScriptText("function Loop() return RunGlobal('Loop') end");
             quest.RunGlobal("Loop", "", "");
         },
         "script calls nested too deeply (more than 200 levels)"},
    };
    for (const auto& c : cases) {
        const SChildResult result = RunInChild(c.body);
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_EQ(result.stderrText, "\n" + c.expected + "\n") << c.what;
    }
}

TEST(ScriptHostFatal, DeepButBoundedNestingRuns) {
    // 150 levels of quest-script recursion through a command stay within the bound, each level
    // in a state of its own.
    CQuest quest;
    // Arguments arrive as text, hence the comparison with '0'. The subtraction turns n into a
    // number and the joining with '' makes it text again: "150" passes on "149".
    quest.SetScriptText(
        "function Down(n) if n == '0' then return 'bottom' end return RunGlobal('Down', '' .. (n - 1)) end");
    EXPECT_EQ(quest.RunGlobal("Down", "150", ""), "bottom");
    // The calls run from 150 down to 0 inclusive, which makes 151 nested calls and as many states.
    EXPECT_EQ(quest.GetScript()->GetState()->GetStateCount(), 151);
    EXPECT_EQ(ScriptCallDepth, 0);
}
