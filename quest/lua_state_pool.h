// CLuaStatePool: the Lua 5.1 states of one script, one state per call depth; ILuaManager: the
// object that registers the script commands into a pool.
//
// Every state is bare (no standard library) and uses the default allocator. A script function
// that calls a command which calls back into the same script runs in the next state of the pool,
// never re-entering the state that is still executing; the pool adds a state when every state
// is busy. Any interpreter error ends the process (ScriptFatalError).
#pragma once

#include <string>
#include <vector>

struct lua_State;
class CLuaStatePool;

// Number of script function calls in progress over all pools; 0 whenever no script runs. The
// window procedure defers a close while it is above 0.
extern int ScriptCallDepth;

// The deepest nesting of script calls over all pools. A call beyond it is an interpreter error:
// each depth runs in its own state, so the interpreter's own nesting limit never triggers and
// unbounded recursion through the commands would otherwise overflow the C stack.
constexpr int kMaxScriptCallDepth = 200;

// Writes a line break, the message and a line break to stderr and ends the process with exit
// code 1. The single end of every interpreter error; no error ever reaches a caller.
[[noreturn]] void ScriptFatalError(const char* message);

// The allocator of every state: size 0 frees the block and answers null, any other size resizes
// it (realloc).
void* DefaultLuaAllocator(void* userData, void* block, size_t oldSize, size_t newSize);

// Creates a bare state with the default allocator and the fatal-error panic function; no
// library is opened. Ends the process when no state can be created.
lua_State* NewBareLuaState();

class ILuaManager {
public:
    virtual ~ILuaManager() = default;
    // Registers every script command into every state of the pool (only into the state being
    // added while the pool grows), bound to the quest whose manager this is, and stores the
    // manager as the pool's registration hook.
    virtual void RegisterCommands(CLuaStatePool* pool, ILuaManager* manager) = 0;
};

class CLuaStatePool {
public:
    // Creates count states (at least 1); state 0 is current.
    explicit CLuaStatePool(int count);
    // Closes every state in index order.
    ~CLuaStatePool();
    CLuaStatePool(const CLuaStatePool&) = delete;
    CLuaStatePool& operator=(const CLuaStatePool&) = delete;

    // Compiles the text as a chunk named by its own text and runs it with no arguments; a text
    // that does not compile or fails while running ends the process.
    static void DoString(lua_State* state, const std::string& text);

    // Runs the text in every state, index 0 first, and keeps it as the init text that each
    // state added later runs too.
    void RunInitChunk(const std::string& text);

    void SetRegistrationHook(ILuaManager* manager) { hook_ = manager; }
    ILuaManager* GetRegistrationHook() const { return hook_; }

    lua_State* GetCurrentState() const { return current_; }

    // One step of the walk over every state that command registration makes: advances the
    // current state and answers true, or wraps to state 0 and answers false after the last one.
    // While the pool is adding a state it answers false and changes nothing, so that only the
    // new state is registered into.
    bool NextState();

    // Queues a string argument for the next CallFunction.
    void PushArgument(const std::string& text) { pending_.push_back(text); }
    int GetArgumentCount() const { return static_cast<int>(pending_.size()); }

    // Calls the global function of that name in the state of the current depth with the queued
    // arguments (then forgotten), adding a state first when every state is busy. With a result
    // wanted, a string result is answered as it is, a number as its text, anything else as the
    // empty string. Calling a name that is no function ends the process, so callers check the
    // script text (and ScriptHasFunction) first.
    std::string CallFunction(const std::string& name, bool wantResult);

    // Whether the global of that name is a function in the state that the next CallFunction
    // uses (adding that state first when every state is busy, as the call would): callers ask
    // it besides searching the text, so that a definition that is commented out or a name that
    // is only mentioned is skipped instead of ending the process.
    bool IsFunctionDefined(const std::string& name);

    int GetStateCount() const { return static_cast<int>(states_.size()); }
    int GetDepth() const { return depth_; }
    lua_State* GetStateAt(int index) const { return states_.at(index); }

private:
    // Adds a state when every state is in use by a call in progress.
    void EnsureStateForDepth();
    void AddState();

    lua_State* current_ = nullptr;
    std::vector<std::string> pending_;
    std::vector<lua_State*> states_;
    int depth_ = 0;
    bool growing_ = false;
    std::string initText_;
    ILuaManager* hook_ = nullptr;
};
