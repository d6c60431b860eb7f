/*
 * Binds the quest's script commands to Lua through one static table that pairs a global name with
 * a CQuest member function and a dry-run class. Registration walks the table and puts a closure
 * into the states of a pool; the closure carries a small record with the quest and the table
 * entry. When a script calls the global, CommandEntry reads that record, gathers the string
 * arguments, applies the dry-run gate and then visits the handler variant, so that one C function
 * serves handlers of different shapes. The argument count and the presence of a result are deduced
 * from the handler's type, so the table never states them.
 */
#include "quest/script_commands.h"

#include <array>
#include <new>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "quest/lua_state_pool.h"
#include "quest/quest.h"

namespace {

using G = EDryRunClass;

// The table, in registration order.
const SScriptCommand kCommands[] = {
    {"DelayAction", &CQuest::DelayAction, G::Gated},
    {"AttachController", &CQuest::AttachController, G::Gated},
    {"ShowTutorConfirm", &CQuest::ShowTutorConfirm, G::Gated},
    {"MoveLift", &CQuest::MoveLift, G::Gated},
    {"SetModel", &CQuest::SetModel, G::Gated},
    {"SetModelRender", &CQuest::SetModelRender, G::Gated},
    {"PlaceTo", &CQuest::PlaceTo, G::Empty},
    {"PutToCont", &CQuest::PutToCont, G::Empty},
    {"SetEffect", &CQuest::SetEffect, G::Gated},
    {"Exist", &CQuest::Exist, G::Reads},
    {"RunGlobal", &CQuest::RunGlobal, G::Gated},
    {"RunGlobalView", &CQuest::RunGlobalView, G::Gated},
    {"Show", &CQuest::Show, G::Empty},
    {"SetCenter", &CQuest::SetCenter, G::Gated},
    {"GlueOn", &CQuest::GlueOn, G::Empty},
    {"PushFromHand", &CQuest::PushFromHand, G::Gated},
    {"GetHandName", &CQuest::GetHandName, G::Reads},
    {"SetText", &CQuest::SetText, G::Gated},
    {"ShowFilm", &CQuest::ShowFilm, G::Gated},
    {"ScrollText", &CQuest::ScrollText, G::Gated},
    {"AddTextFrase", &CQuest::AddTextFrase, G::Gated},
    {"QuestTalk", &CQuest::QuestTalk, G::Gated},
    {"QuestTalkDialog", &CQuest::QuestTalkDialog, G::Gated},
    {"AddProfFrase", &CQuest::AddProfFrase, G::Gated},
    {"ShowProf", &CQuest::ShowProf, G::Gated},
    {"ShowDiary", &CQuest::ShowDiary, G::Gated},
    {"AddPage", &CQuest::AddPage, G::Gated},
    {"ClearDiary", &CQuest::ClearDiary, G::Gated},
    // Acts in a dry run: sets the pick marker for the cursor choice and the hint search; the
    // handler skips the rest (also PickObj and CatchObj).
    {"ToDiary", &CQuest::ToDiary, G::Acts},
    {"AcquireDiary", &CQuest::AcquireDiary, G::Gated},
    {"AddLoopSound", &CQuest::AddLoopSound, G::Gated},
    {"StopLoopSound", &CQuest::StopLoopSound, G::Gated},
    {"SoundEvent", &CQuest::SoundEvent, G::Gated},
    {"SetMusic", &CQuest::SetMusic, G::Gated},
    {"PlaySound", &CQuest::PlayScriptSound, G::Gated},
    {"ShowAnimItem", &CQuest::ShowAnimItem, G::Gated},
    {"CloseAnimation", &CQuest::CloseAnimation, G::Gated},
    {"LinkToAnim", &CQuest::LinkToAnim, G::Gated},
    {"Activise", &CQuest::Activise, G::Gated},
    {"RunEffect", &CQuest::RunEffect, G::Empty},
    {"SetAnimator", &CQuest::SetAnimator, G::Gated},
    {"SetAnimation", &CQuest::SetAnimation, G::Gated},
    {"Animate", &CQuest::Animate, G::Gated},
    {"NextAnim", &CQuest::NextAnim, G::Gated},
    {"Terminate", &CQuest::Terminate, G::Gated},
    {"Revert", &CQuest::Revert, G::Gated},
    {"ShowFilmDouble", &CQuest::ShowFilmDouble, G::Gated},
    {"DeleteView", &CQuest::DeleteView, G::Gated},
    // Acts in a dry run: records the view it would open for the hint search.
    {"OpenView", &CQuest::OpenView, G::Acts},
    {"OpenViewShot", &CQuest::OpenViewShot, G::Acts},
    {"CloseView", &CQuest::CloseView, G::Gated},
    {"CloseViewInstant", &CQuest::CloseViewInstant, G::Gated},
    {"SetViewEffect", &CQuest::SetViewEffect, G::Gated},
    {"SetViewValue", &CQuest::SetViewValue, G::Gated},
    {"GetViewValue", &CQuest::GetViewValue, G::Reads},
    {"PushMessage", &CQuest::PushMessage, G::Gated},
    {"SetValue", &CQuest::SetValue, G::Gated},
    {"GetValue", &CQuest::GetValue, G::Reads},
    // Act in a dry run as ToDiary does.
    {"PickObj", &CQuest::PickObj, G::Acts},
    {"CatchObj", &CQuest::CatchObj, G::Acts},
    // Reaches the virtual DeleteObject through its forwarder, so a derived quest's override runs.
    {"DeleteObj", &CQuest::DeleteObj, G::Gated},
    {"PutObj", &CQuest::PutObj, G::Gated},
    // Acts in a dry run: sets the acquire marker for the hint search, and nothing else.
    {"AcquireItem", &CQuest::AcquireItem, G::Acts},
    {"Collect", &CQuest::Collect, G::Gated},
    // Gated: a hover, a save or a hint search never adds an item to the strip.
    {"AddItem", &CQuest::AddItem, G::Gated},
    {"HogReplace", &CQuest::HogReplace, G::Gated},
    {"AddHogTool", &CQuest::AddHogTool, G::Gated},
    {"AddHogTask", &CQuest::AddHogTask, G::Gated},
    {"GetCurHog", &CQuest::GetCurHog, G::Reads},
    {"SetHogTextTaskColor", &CQuest::SetHogTextTaskColor, G::Gated},
    {"InitMiniGame", &CQuest::InitMiniGame, G::Gated},
    {"OnMiniFinish", &CQuest::OnMiniFinish, G::Gated},
    {"PlayClip", &CQuest::PlayClip, G::Gated},
    {"StopClip", &CQuest::StopClip, G::Gated},
    {"PlayClipFB", &CQuest::PlayClipFB, G::Gated},
    {"ShowLastClipFrame", &CQuest::ShowLastClipFrame, G::Gated},
    {"GetSoulCount", &CQuest::GetSoulCount, G::Reads},
    {"AcquireMedalion", &CQuest::AcquireMedalion, G::Gated},
    {"CatchSoul", &CQuest::CatchSoul, G::Gated},
    {"IsTutorSkipped", &CQuest::IsTutorSkipped, G::Reads},
};

// Size of the fixed argument buffer. InvokeCommand checks each handler's parameter count against
// it at compile time, so a handler with five strings needs this raised first.
constexpr int kMaxArguments = 4;
using SCommandArguments = std::array<std::string, kMaxArguments>;

// The userdata of a command closure; plain data, freed by the collector with the state.
struct SCommandRecord {
    // Borrowed: the record does not keep the quest alive, so the quest must outlive any call made
    // through the closure.
    CQuest* quest;
    const SScriptCommand* command;
};

// The parameter pack is deduced from the member pointer. SetValue, with three strings and no
// result, gives {3, false}; GetValue, with two strings and a string result, gives {2, true}.
template <typename R, typename... P>
constexpr CommandSignature SignatureOf(R (CQuest::*)(P...)) {
    return CommandSignature{static_cast<int>(sizeof...(P)), !std::is_void_v<R>};
}

template <typename R, typename... P, std::size_t... I>
R CallHandler(CQuest* quest, R (CQuest::*handler)(P...), const SCommandArguments& arguments,
              std::index_sequence<I...>) {
    // The index pack picks the leading buffer slots: a two-parameter handler has I = 0, 1 and is
    // called with arguments[0] and arguments[1].
    return (quest->*handler)(arguments[I]...);
}

template <typename R, typename... P>
int InvokeCommand(lua_State* state, CQuest* quest, R (CQuest::*handler)(P...),
                  const SCommandArguments& arguments) {
    static_assert(sizeof...(P) <= kMaxArguments);
    // Must be decided at compile time: a void call cannot be passed to PushStringResult, and the
    // branch not taken is not instantiated. The value returned is the number of Lua results.
    if constexpr (std::is_void_v<R>) {
        CallHandler(quest, handler, arguments, std::index_sequence_for<P...>{});
        return 0;
    } else {
        return PushStringResult(
            state, CallHandler(quest, handler, arguments, std::index_sequence_for<P...>{}));
    }
}

// The C function behind every command closure.
int CommandEntry(lua_State* state) {
    // Upvalue 1 is the userdata that PushCommandClosure left on the stack when it made the
    // closure.
    const auto* record = static_cast<const SCommandRecord*>(lua_touserdata(state, lua_upvalueindex(1)));
    const SScriptCommand& command = *record->command;
    const CommandSignature signature = command.Signature();

    // Arguments count only while they are strings; every position after the first other value
    // stays empty.
    SCommandArguments arguments;
    // Positions count from 0 here and from 1 on the Lua stack. SetValue("door", 5, "x") stops at
    // the number, so the handler gets "door", "" and "", and the later "x" is not used.
    for (int position = 0; position < signature.argumentCount; ++position) {
        if (!IsStringArg(state, position + 1)) break;
        arguments[position] = GetStringArg(state, position + 1);
    }

    // The gate sits before the visit, so a gated handler's body is not entered. A script that
    // expects a result still gets a string, "false", and not nil.
    if (command.dryRun == EDryRunClass::Gated && record->quest->IsDryRun())
        return signature.hasResult ? PushStringResult(state, "false") : 0;

    // The generic lambda is compiled once for each handler type in the variant, which is how the
    // right parameter and result types reach InvokeCommand.
    return std::visit(
        [&](auto handler) { return InvokeCommand(state, record->quest, handler, arguments); },
        command.handler);
}

}  // namespace

CommandSignature SScriptCommand::Signature() const {
    return std::visit([](auto member) { return SignatureOf(member); }, handler);
}

std::span<const SScriptCommand> GetScriptCommands() { return kCommands; }

// Compares by content and is case-sensitive. The pointer leads into the static table, so it stays
// valid and must not be freed.
const SScriptCommand* FindScriptCommand(const std::string& name) {
    for (const SScriptCommand& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

// The order matters: the userdata goes on the stack, the record is built in its memory, and
// lua_pushcclosure then pops it as the upvalue. The stack ends one value higher, with the closure
// on top.
void PushCommandClosure(lua_State* state, CQuest* quest, const SScriptCommand* command) {
    void* memory = lua_newuserdata(state, sizeof(SCommandRecord));
    new (memory) SCommandRecord{quest, command};
    lua_pushcclosure(state, CommandEntry, 1);
}

void RegisterScriptCommands(CLuaStatePool* pool, CQuest* quest) {
    pool->SetRegistrationHook(quest);
    for (const SScriptCommand& command : kCommands) {
        // The current state is served before the pool moves on, so a pool with a single state gets
        // its commands too. The next command relies on the walk having ended at state 0.
        do {
            lua_State* state = pool->GetCurrentState();
            PushCommandClosure(state, quest, &command);
            // Pops the closure, so the stack does not grow from one command to the next.
            lua_setglobal(state, command.name);
        } while (pool->NextState());
    }
}

// lua_isstring would also accept numbers, since Lua can convert them; the type test keeps them
// out.
bool IsStringArg(lua_State* state, int index) { return lua_type(state, index) == LUA_TSTRING; }

// The length is taken from Lua, so text with embedded zero bytes arrives whole. lua_tolstring
// would turn a number on the stack into a string in place; CommandEntry avoids that by testing
// with IsStringArg first.
std::string GetStringArg(lua_State* state, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

// Lua makes its own copy of the bytes, so the temporary string of a handler's result may die right
// after the call.
int PushStringResult(lua_State* state, const std::string& text) {
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}
