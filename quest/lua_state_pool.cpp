#include "quest/lua_state_pool.h"

#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

int ScriptCallDepth = 0;

namespace {

// Interpreter runs in progress on the C stack: function calls and chunk runs of every pool.
// Bounded so that recursion through the commands ends the process cleanly instead of
// overflowing the stack.
int interpreterNesting = 0;

// The interpreter calls this for an error raised outside any protected call, which in a bare
// state is every run-time error: scripts have no pcall.
int PanicHandler(lua_State* state) {
    const char* message = lua_tostring(state, -1);
    ScriptFatalError(message != nullptr ? message : "script error without a message");
}

class TNestingGuard {
public:
    TNestingGuard() {
        if (interpreterNesting >= kMaxScriptCallDepth)
            ScriptFatalError("script calls nested too deeply (more than 200 levels)");
        ++interpreterNesting;
    }
    ~TNestingGuard() { --interpreterNesting; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;
};

}  // namespace

void ScriptFatalError(const char* message) {
    std::fputs("\n", stderr);
    std::fputs(message, stderr);
    std::fputs("\n", stderr);
    std::fflush(nullptr);
    // Leaves at once: the failing script may be deep inside objects that a normal shutdown would
    // tear down under it. Every player file is written through a renamed temporary, so none is
    // left half written.
    std::_Exit(1);
}

void* DefaultLuaAllocator(void*, void* block, size_t, size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, newSize);
}

lua_State* NewBareLuaState() {
    lua_State* state = lua_newstate(DefaultLuaAllocator, nullptr);
    if (state == nullptr) ScriptFatalError("not enough memory");
    lua_atpanic(state, PanicHandler);
    return state;
}

CLuaStatePool::CLuaStatePool(int count) {
    if (count < 1) count = 1;
    states_.reserve(count);
    for (int index = 0; index < count; ++index) states_.push_back(NewBareLuaState());
    current_ = states_.front();
}

CLuaStatePool::~CLuaStatePool() {
    for (lua_State* state : states_) lua_close(state);
    states_.clear();
    current_ = nullptr;
}

void CLuaStatePool::DoString(lua_State* state, const std::string& text) {
    TNestingGuard guard;
    const int top = lua_gettop(state);
    if (luaL_loadbuffer(state, text.data(), text.size(), text.c_str()) != 0) {
        const char* message = lua_tostring(state, -1);
        ScriptFatalError(message != nullptr ? message : "script does not compile");
    }
    lua_call(state, 0, LUA_MULTRET);
    // The chunk's results are of no use to anyone; the stack is left as it was.
    lua_settop(state, top);
}

void CLuaStatePool::RunInitChunk(const std::string& text) {
    for (lua_State* state : states_) DoString(state, text);
    initText_ = text;
}

bool CLuaStatePool::NextState() {
    if (growing_) return false;
    ++depth_;
    bool more = true;
    if (depth_ >= GetStateCount()) {
        depth_ = 0;
        more = false;
    }
    current_ = states_[depth_];
    return more;
}

void CLuaStatePool::AddState() {
    growing_ = true;
    lua_State* state = NewBareLuaState();
    current_ = state;
    states_.push_back(state);
    if (!initText_.empty()) DoString(state, initText_);
    if (hook_ != nullptr) hook_->RegisterCommands(this, hook_);
    growing_ = false;
}

void CLuaStatePool::EnsureStateForDepth() {
    // A pool without a hook has no commands to nest through, but a call that still finds every
    // state busy gets a new one rather than a state that is running.
    if (depth_ >= GetStateCount()) AddState();
}

bool CLuaStatePool::IsFunctionDefined(const std::string& name) {
    EnsureStateForDepth();
    lua_State* state = states_[depth_];
    lua_getglobal(state, name.c_str());
    const bool defined = lua_isfunction(state, -1);
    lua_pop(state, 1);
    return defined;
}

std::string CLuaStatePool::CallFunction(const std::string& name, bool wantResult) {
    TNestingGuard guard;
    EnsureStateForDepth();
    current_ = states_[depth_];
    lua_State* state = current_;
    const int argumentCount = GetArgumentCount();
    if (!lua_checkstack(state, argumentCount + 1)) ScriptFatalError("script stack overflow");
    lua_getglobal(state, name.c_str());
    for (const std::string& argument : pending_) lua_pushlstring(state, argument.data(), argument.size());
    pending_.clear();

    ++depth_;
    ++ScriptCallDepth;
    lua_call(state, argumentCount, wantResult ? 1 : 0);
    --ScriptCallDepth;
    --depth_;
    current_ = states_[depth_];

    if (!wantResult) return std::string();
    std::string result;
    const int type = lua_type(state, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        result.assign(text, length);
    }
    lua_pop(state, 1);
    return result;
}
