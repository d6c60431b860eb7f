#include "quest/script.h"

IScript::~IScript() {
    // The pool goes before the registry member, which then clears the weak references.
    pool_.reset();
}

namespace {

bool PoolDefines(IScript* script, const std::string& name) {
    CLuaStatePool* pool = script->GetState();
    return pool != nullptr && pool->IsFunctionDefined(name);
}

}  // namespace

bool ScriptDefinesFunction(IScript* script, const std::string& name) {
    if (script == nullptr || script->GetText() == nullptr || name.empty()) return false;
    if (script->GetText()->find("function " + name + "(") == std::string::npos) return false;
    return PoolDefines(script, name);
}

bool ScriptMentionsFunction(IScript* script, const std::string& name) {
    if (script == nullptr || script->GetText() == nullptr || name.empty()) return false;
    if (script->GetText()->find(name) == std::string::npos) return false;
    return PoolDefines(script, name);
}
