// The script commands: the one table of the 80 commands that location, view and entity scripts
// call, and their binding as Lua globals.
//
// A command is a CQuest member function taking 0 to 4 strings and returning nothing or one
// string. Each state of a pool gets one C closure per command whose only upvalue is a full
// userdata naming the quest and the table entry. A call takes its arguments only while they are
// Lua strings: the first argument that is not a string (a number, a boolean, nil, or none) and
// every later one reach the handler as the empty string; arguments beyond the handler's count
// are ignored.
//
// The dry-run class of each entry says what the command does while the quest's dry-run flag is
// set: a gated command returns at once (a gated command with a result answers "false"), a
// reading command answers as usual, an acting command acts anyway, and an empty command does
// nothing in any case. The binding applies the gate, so every gated handler is skipped during a
// dry run whether or not its body checks the flag.
#pragma once

#include <span>
#include <string>
#include <variant>

struct lua_State;
class CLuaStatePool;
class CQuest;

// The handler shapes in use, by kind letter: arguments and whether a string is returned.
using CommandHandlerA = void (CQuest::*)(const std::string&, const std::string&);
using CommandHandlerB = void (CQuest::*)(const std::string&);
using CommandHandlerC = void (CQuest::*)();
using CommandHandlerD = void (CQuest::*)(const std::string&, const std::string&, const std::string&);
using CommandHandlerE = std::string (CQuest::*)(const std::string&);
using CommandHandlerF = std::string (CQuest::*)(const std::string&, const std::string&,
                                                const std::string&);
using CommandHandlerG = std::string (CQuest::*)(const std::string&, const std::string&,
                                                const std::string&, const std::string&);
using CommandHandlerH = std::string (CQuest::*)();
using CommandHandlerI = void (CQuest::*)(const std::string&, const std::string&, const std::string&,
                                         const std::string&);
using CommandHandlerJ = std::string (CQuest::*)(const std::string&, const std::string&);

// In kind order: the variant's index is the kind letter's distance from 'A'.
using CommandHandler = std::variant<CommandHandlerA, CommandHandlerB, CommandHandlerC,
                                    CommandHandlerD, CommandHandlerE, CommandHandlerF,
                                    CommandHandlerG, CommandHandlerH, CommandHandlerI,
                                    CommandHandlerJ>;

struct CommandSignature {
    int argumentCount = 0;
    bool hasResult = false;
};

enum class EDryRunClass {
    Gated,  // changes state: does nothing during a dry run
    Reads,  // only reads: answers during a dry run too
    Acts,   // changes state and acts during a dry run too
    Empty,  // does nothing at all
};

struct SScriptCommand {
    const char* name;
    CommandHandler handler;
    EDryRunClass dryRun;

    CommandSignature Signature() const;
    char Kind() const { return static_cast<char>('A' + handler.index()); }
};

// The commands in registration order.
std::span<const SScriptCommand> GetScriptCommands();
// The entry of that name, or null.
const SScriptCommand* FindScriptCommand(const std::string& name);

// Puts every command of the table into every state of the pool (only into the state being
// added while the pool grows), bound to the quest, and makes the quest the pool's registration
// hook. The pool ends at state 0.
void RegisterScriptCommands(CLuaStatePool* pool, CQuest* quest);

// Pushes the closure of one command bound to the quest onto the state's stack.
void PushCommandClosure(lua_State* state, CQuest* quest, const SScriptCommand* command);

// The value at the stack index is a Lua string (numbers, booleans and nil are not).
bool IsStringArg(lua_State* state, int index);
// The bytes of the string at the index.
std::string GetStringArg(lua_State* state, int index);
// Pushes the text as a Lua string; answers the result count, 1.
int PushStringResult(lua_State* state, const std::string& text);
