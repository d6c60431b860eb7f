/*
 * Stores an entity's string values and forwards named calls to its Lua script. RunScript checks
 * DefinesFunction before handing over to CallScriptFunction, which queues the arguments in the
 * script's state pool and turns the result into a bool. The MINI-block flag is shared by all
 * entities, but each reads it just once, in its constructor, so changing it later leaves existing
 * entities as they were.
 */
#include "scene/base_entity.h"

#include "quest/quest.h"
#include "quest/script.h"

std::string LastAppliedEntityId;

namespace {
bool readingMiniBlock = false;
}

void SetReadingMiniBlock(bool reading) { readingMiniBlock = reading; }
bool IsReadingMiniBlock() { return readingMiniBlock; }

CBaseEntity::CBaseEntity() : saved_(!readingMiniBlock) {}

// The script goes before the text it points at. Weak pointers are cleared last, so they still
// resolve while effects and script are torn down.
CBaseEntity::~CBaseEntity() {
    effects_.clear();
    script_.reset();
    scriptText_.reset();
    values_.clear();
    registry_.ReleaseAll();
}

bool CBaseEntity::Click(const TPoint&) { return false; }
bool CBaseEntity::OnMouseUp(const TPoint&) { return true; }
bool CBaseEntity::OnMouseMove(const TPoint&, const TPoint&) { return true; }

void CBaseEntity::SetValue(const std::string& key, const std::string& value) { values_[key] = value; }

std::string CBaseEntity::GetValue(const std::string& key) const {
    const auto found = values_.find(key);
    return found != values_.end() ? found->second : std::string();
}

void CBaseEntity::CopyValuesTo(CBaseEntity& other) const {
    for (const auto& [key, value] : values_) other.values_.emplace(key, value);
}

int CBaseEntity::FindInScript(const std::string& text) const {
    if (scriptText_ == nullptr) return -1;
    if (text.empty()) return scriptText_->empty() ? -1 : 1;
    const std::size_t at = scriptText_->find(text);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

bool CBaseEntity::DefinesFunction(const std::string& name) const {
    if (scriptText_ == nullptr || script_ == nullptr || script_->GetText() != scriptText_.get()) return false;
    return ScriptDefinesFunction(script_.get(), name);
}

bool CBaseEntity::CallScriptFunction(const std::string& name, const std::string& argument1,
                                     const std::string& argument2) {
    // Needs a non-null script_, which DefinesFunction has established for RunScript. Empty
    // arguments are skipped, so "" and "b" queue only "b", as the first argument.
    CLuaStatePool* pool = script_->GetState();
    if (pool == nullptr) return false;
    if (!argument1.empty()) pool->PushArgument(argument1);
    if (!argument2.empty()) pool->PushArgument(argument2);
    // Set before the call, so the id is already in place while Apply runs.
    if (name == "Apply") LastAppliedEntityId = id_;
    return pool->CallFunction(name, true) == "true";
}

bool CBaseEntity::RunScript(const std::string& name, const std::string& argument1,
                            const std::string& argument2) {
    // Happens even when the script lacks the function.
    if (CQuest* quest = CQuest::GetCurrent()) quest->ClearOpenViewContext();
    if (!DefinesFunction(name)) return false;
    return CallScriptFunction(name, argument1, argument2);
}
