// IScript: a script object that owns the pool of Lua states running its owner's text;
// TMScript<Owner>: the script whose states receive the script commands of its owner.
//
// The owner (the quest, a view, an entity, a text task) keeps the text alive; the script copies
// it when it loads. The text's top level runs before any command exists in the states, so a top
// level may define functions and assign variables, and calling a command there ends the process.
#pragma once

#include <memory>
#include <string>

#include "foundation/safe_pointer.h"
#include "quest/lua_state_pool.h"

class IScript {
public:
    explicit IScript(const std::string* text) : text_(text) {}
    // Closes the pool first, then clears every weak reference to the script.
    virtual ~IScript();
    IScript(const IScript&) = delete;
    IScript& operator=(const IScript&) = delete;

    virtual void Load() = 0;

    // The pool, for callers that queue arguments and call functions; null until loaded.
    CLuaStatePool* GetState() const { return pool_.get(); }
    const std::string* GetText() const { return text_; }

    TSafePointerInterface<IScript*>& GetSafePointerInterface() { return registry_; }

protected:
    std::unique_ptr<CLuaStatePool> pool_;
    const std::string* text_ = nullptr;

private:
    TSafePointerInterface<IScript*> registry_;
};

// Owner is the class that answers the commands and registers them (an ILuaManager).
template <class Owner>
class TMScript : public IScript {
public:
    // Loads at once.
    TMScript(Owner* owner, const std::string* text, int initialStateCount)
        : IScript(text), owner_(owner), initialStateCount_(initialStateCount) {
        Load();
    }

    // Creates the pool, runs the text in every state, then has the owner register its commands
    // (which also makes the owner the pool's registration hook). Runs once.
    void Load() override {
        if (loaded_) return;
        pool_ = std::make_unique<CLuaStatePool>(initialStateCount_);
        pool_->RunInitChunk(text_ != nullptr ? *text_ : std::string());
        ILuaManager* manager = owner_;
        manager->RegisterCommands(pool_.get(), manager);
        loaded_ = true;
    }

    Owner* GetOwner() const { return owner_; }
    bool IsLoaded() const { return loaded_; }

private:
    Owner* owner_ = nullptr;
    bool loaded_ = false;
    int initialStateCount_ = 1;
};

// The text as a Lua string literal that reads back as exactly the same bytes: for ids and names
// that the program pastes into Lua text, so that a quote, a backslash, a line break or any other
// byte in a name can neither break the text nor change what it does.
std::string QuoteLuaString(const std::string& text);

// True when the script text holds "function <name>(" and its pool defines a function of that
// name: the test that entity and quest-script calls make before calling by name.
bool ScriptDefinesFunction(IScript* script, const std::string& name);
// True when the name occurs anywhere in the script text and its pool defines a function of
// that name: the looser test of view-script calls.
bool ScriptMentionsFunction(IScript* script, const std::string& name);
