/*
 * Ends a script object, tests whether a function can be called by name, searching the text first
 * and asking the pool only after a hit, and turns text into Lua string literals.
 */
#include "quest/script.h"

#include <cstdio>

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
    // The spelling must match exactly: "Open = function(" does not pass here even if the pool
    // defines Open, while ScriptMentionsFunction accepts it.
    if (script->GetText()->find("function " + name + "(") == std::string::npos) return false;
    return PoolDefines(script, name);
}

bool ScriptMentionsFunction(IScript* script, const std::string& name) {
    if (script == nullptr || script->GetText() == nullptr || name.empty()) return false;
    if (script->GetText()->find(name) == std::string::npos) return false;
    return PoolDefines(script, name);
}

std::string QuoteLuaString(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': quoted += "\\\\"; break;
        case '\'': quoted += "\\'"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                // Always three digits, so a digit that follows cannot join the escape.
                char escape[8];
                // Byte 1 followed by the digit 2 becomes \0012, which Lua reads as byte 1 and then
                // "2", because a decimal escape takes at most three digits.
                std::snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(byte));
                quoted += escape;
            } else {
                quoted += c;
            }
        }
    }
    quoted += "'";
    return quoted;
}
