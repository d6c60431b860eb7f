// Writes the reference of the script commands, in Markdown, from the command table itself.
//
//   script_reference <out.md>
//
// Every command of the table gets one row: its name, its arguments, whether it answers a
// string, what it does during a dry run (a hover, a save, the hint search), and what it does.
// The names of the arguments and the texts live in the table below, keyed by command name; the
// tool stops with a message and writes nothing when a command of the table has no text, when a
// text names no command of the table, or when a text names more or fewer arguments than the
// command takes, so the reference cannot fall behind the table.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "quest/script_commands.h"

namespace {

struct SCommandText {
    const char* name;
    std::vector<const char*> arguments;
    const char* does;
};

// Entity names find the entity in any loaded view, the strip, the hidden-object panel or the
// hand; a name that finds nothing makes a command do nothing.
const SCommandText kTexts[] = {
    {"DelayAction", {"seconds", "lua"}, "Runs the Lua text after the given seconds; cut short by a view change, it waits as a message until the view it was set in comes back."},
    {"AttachController", {"entity"}, "Gives the mesh of an animated entity a controller bound to the quest."},
    {"ShowTutorConfirm", {}, "Asks \"show_tutor\" (yes/no) unless the player plays expert; \"yes\" runs the location script's `OnTutorStart`, \"no\" turns the tutorial off for the player."},
    {"MoveLift", {"entity", "stage"}, "Does nothing: no entity of this game takes a lift stage."},
    {"SetModel", {"entity", "picture"}, "Gives the entity another picture: \"<view>!<layer>\", \"icons!<icon>\", or a layer of the entity's own view."},
    {"SetModelRender", {"target", "first", "second"}, "Draws the two entities into one picture and gives it to the target, placed over both."},
    {"PlaceTo", {"entity", "place"}, "Does nothing."},
    {"PutToCont", {"entity", "container"}, "Does nothing."},
    {"SetEffect", {"entity", "kind"}, "Puts a shine on the entity's picture: \"shine_point\", \"shine_dno\" or \"shine_leaf\"."},
    {"Exist", {"entity"}, "Answers \"true\" while the entity exists and is not deleted, else \"false\"."},
    {"RunGlobal", {"function", "argument1", "argument2"}, "Calls a function of the location script (the SCRIPT of quest.xml outside every view) with the non-empty arguments; answers its result, or \"false\" when there is no such function."},
    {"RunGlobalView", {"view", "function", "argument1", "argument2"}, "Calls a function of a loaded view's script; answers \"true\" when it ran, else \"false\"."},
    {"Show", {"entity", "flag"}, "Does nothing."},
    {"SetCenter", {"entity", "x", "y"}, "Moves the entity so that its centre is at the screen point."},
    {"GlueOn", {"entity", "other"}, "Does nothing."},
    {"PushFromHand", {}, "Puts the item in the hand back into its place in the strip."},
    {"GetHandName", {}, "Answers the name of the item in the hand, or the empty string."},
    {"SetText", {"entity", "text"}, "Sets the text of a text entity."},
    {"ShowFilm", {"film", "unused", "view"}, "Plays the film assets/video/<film>.webm over the game; when it ends, the view (if given) opens."},
    {"ScrollText", {"entity"}, "Scrolls a scrolling text entity on."},
    {"AddTextFrase", {"entity", "phrase"}, "Adds a phrase to a scrolling text entity."},
    {"QuestTalk", {"string id", "unused"}, "Shows one line in the HUD's talk box, once for each press of the player."},
    {"QuestTalkDialog", {"dialog", "item"}, "Starts a talk dialog of dialogs.xml in the HUD's talk box."},
    {"AddProfFrase", {"string id"}, "Gives the companion a phrase to say."},
    {"ShowProf", {"string id", "item", "extra"}, "Shows the companion saying the string (only when effects/professor.xml exists)."},
    {"ShowDiary", {}, "Opens the diary, when the quest is on top."},
    {"AddPage", {"page", "flag"}, "Adds a page to the diary; with \"true\" the diary opens at it, otherwise the HUD's book shows that a page came."},
    {"ClearDiary", {}, "Takes every page out of the diary."},
    {"ToDiary", {"entity", "page"}, "Flies the entity into the diary; when it arrives the entity goes and the page is added, with the diary opened."},
    {"AcquireDiary", {"entity"}, "Flies the entity to the HUD's book, which then shows: the player has the diary from then on."},
    {"AddLoopSound", {"list", "sound", "play", "fade"}, "Adds a sound to a back or music list of playlists.xml; it plays unless play is \"false\", faded in when fade is \"true\"."},
    {"StopLoopSound", {"list", "sound", "fade"}, "Stops a sound of a loop list, faded out unless fade is \"false\"."},
    {"SoundEvent", {"name", "flag"}, "Hands the event to the music player (held back while a film plays); the music player does nothing with it."},
    {"SetMusic", {"list"}, "Plays the music list of that name, and plays it again after every later view change."},
    {"PlaySound", {"sound"}, "Plays assets/sounds/<sound>.ogg once, when the quest is on top."},
    {"ShowAnimItem", {"entity", "item", "flag"}, "Shows (flag \"true\") or hides an object of an animated entity's model."},
    {"CloseAnimation", {"entity"}, "Ends the animation chain of an animated entity of several states."},
    {"LinkToAnim", {"entity", "item"}, "Hands an entity (also the one in the hand) to an animated entity, which holds it from then on."},
    {"Activise", {"view"}, "Makes a view whose \"active\" is \"false\" active (at its next loading, when not loaded)."},
    {"RunEffect", {"effect", "first", "second"}, "Does nothing and answers \"true\"."},
    {"SetAnimator", {"entity", "file"}, "Loads another animator file for the entity's picture."},
    {"SetAnimation", {"entity", "animation"}, "Plays the named animation of an animated entity, or switches a plain entity's picture to it."},
    {"Animate", {"entity"}, "Plays an animated entity's animation."},
    {"NextAnim", {"entity"}, "Plays the next state of an animated entity (nothing past the last)."},
    {"Terminate", {"entity", "flag"}, "Stops an animated entity's animation after its current loop and ends its looping; \"true\" as flag jumps to the animation's end."},
    {"Revert", {"entity", "animation"}, "Turns the playing direction of an animated entity round, while the named animation is its current one."},
    {"ShowFilmDouble", {"film", "unused", "next film", "view"}, "Plays the film as soon as the quest is on top, then the next film (given), then opens the view (given; with no next film the third argument is the view)."},
    {"DeleteView", {"view"}, "Marks the view deleted: it stays on screen, and from the next save on it is gone for the player."},
    {"OpenView", {"view", "layer"}, "Opens the view: a scene (type \"base\") replaces the current one through the view switcher, a close-up opens over it; a mini-game needs `InitMiniGame` first."},
    {"OpenViewShot", {"view"}, "Opens a scene through the shot switcher, hiding an open menu first."},
    {"CloseView", {"view"}, "Closes the open close-up of that name (the topmost one when empty), fading."},
    {"CloseViewInstant", {"view"}, "Closes the close-up of that name (the current one when empty) at once."},
    {"SetViewEffect", {"view", "first", "second"}, "The view captures itself and swirls."},
    {"SetViewValue", {"view", "key", "value"}, "Sets a value of a loaded view (saved with the view)."},
    {"GetViewValue", {"view", "key"}, "Answers a value of a view, also of one not loaded or deleted."},
    {"PushMessage", {"view", "lua"}, "Runs the Lua text when the view is next loaded (kept in the saved game until then)."},
    {"SetValue", {"entity", "key", "value"}, "Sets a value of an entity (\"draw\", \"pick\", \"del\" and others the engine reads, or any of one's own)."},
    {"GetValue", {"entity", "key"}, "Answers a value of an entity, or the empty string."},
    {"PickObj", {"entity", "source", "object"}, "Flies the entity into the inventory strip (from the source entity's object when given) and plays its \"custom_sound\" or \"pick_obj1\"."},
    {"CatchObj", {"entity"}, "Takes the entity into the hand; the item held so far goes back to its place."},
    {"DeleteObj", {"entity"}, "Deletes the entity from its view, the strip or the hand."},
    {"PutObj", {"entity", "view", "layer"}, "Puts the entity into the view at the place of the layer, out of the strip and the hand."},
    {"AcquireItem", {"item", "second"}, "Shows the popup of an item gained."},
    {"Collect", {"task"}, "Collects the hidden-object panel's task of that name."},
    {"AddItem", {"entity"}, "Puts the entity straight into the inventory strip."},
    {"HogReplace", {"entity"}, "Turns an animated entity into a found hidden object with its current picture, and collects it."},
    {"AddHogTool", {"entity"}, "Gives the hidden-object panel the entity as a tool (and the strip keeps it)."},
    {"AddHogTask", {"group"}, "Opens the tasks of a GROUP of the active hidden-object scene."},
    {"GetCurHog", {}, "Answers the active hidden-object scene's current task, or the empty string."},
    {"SetHogTextTaskColor", {"task", "colour"}, "Sets the colour of a shown text task of the hidden-object list."},
    {"InitMiniGame", {"view"}, "Makes the loaded mini-game of that view playable (sets its \"is_init\" and shows its rules when it is on screen); call it before `OpenView` of a mini-game."},
    {"OnMiniFinish", {"view"}, "Completes the mini-game and runs its view's `OnClose`."},
    {"PlayClip", {"entity"}, "Plays a clip entity."},
    {"StopClip", {"entity"}, "Stops a clip entity."},
    {"PlayClipFB", {"entity"}, "Plays a clip entity forwards, then backwards."},
    {"ShowLastClipFrame", {"entity"}, "Shows a clip entity at its last frame."},
    {"GetSoulCount", {}, "Answers the count of the HUD's soul catcher."},
    {"AcquireMedalion", {"entity"}, "Flies the entity to the HUD's medallion place, which then shows the soul catcher."},
    {"CatchSoul", {}, "Lets the soul catcher held in the hand catch."},
    {"IsTutorSkipped", {}, "Answers \"true\" when the player turned the tutorial off."},
};

const char* DryRunText(EDryRunClass dryRun) {
    switch (dryRun) {
        case EDryRunClass::Gated: return "skipped";
        case EDryRunClass::Reads: return "answers";
        case EDryRunClass::Acts: return "acts";
        case EDryRunClass::Empty: return "nothing";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: script_reference <out.md>\n");
        return 2;
    }
    std::map<std::string, const SCommandText*> texts;
    for (const SCommandText& text : kTexts) texts[text.name] = &text;

    std::ostringstream out;
    out << "# Script commands\n\n"
           "Written by the build from the engine's command table (tools/script_reference.cpp); do not edit.\n\n"
           "Every argument is a string: the first that is not a Lua string (a number, a boolean, nil), and every "
           "one after it, arrives as the empty string; arguments past a command's count are ignored. A command "
           "whose name finds nothing does nothing. \"Dry run\" says what the command does while a script runs "
           "only to learn something (a hover's cursor choice, a save, the hint search): skipped (a result is "
           "\"false\"), answers as usual, acts anyway, or does nothing in any case.\n\n"
           "| Command | Arguments | Answers | Dry run | What it does |\n"
           "|---|---|---|---|---|\n";
    bool ok = true;
    std::map<std::string, bool> used;
    for (const SScriptCommand& command : GetScriptCommands()) {
        const auto found = texts.find(command.name);
        if (found == texts.end()) {
            std::fprintf(stderr, "script_reference: the command %s has no text\n", command.name);
            ok = false;
            continue;
        }
        used[command.name] = true;
        const SCommandText& text = *found->second;
        const CommandSignature signature = command.Signature();
        if (static_cast<int>(text.arguments.size()) != signature.argumentCount) {
            std::fprintf(stderr, "script_reference: the text of %s names %zu argument(s), the command takes %d\n",
                         command.name, text.arguments.size(), signature.argumentCount);
            ok = false;
            continue;
        }
        out << "| `" << command.name << "` | ";
        for (std::size_t i = 0; i < text.arguments.size(); ++i) out << (i > 0 ? ", " : "") << "*" << text.arguments[i] << "*";
        if (text.arguments.empty()) out << "(none)";
        out << " | " << (signature.hasResult ? "a string" : "nothing") << " | " << DryRunText(command.dryRun) << " | "
            << text.does << " |\n";
    }
    for (const SCommandText& text : kTexts) {
        if (used.count(text.name) == 0 && FindScriptCommand(text.name) == nullptr) {
            std::fprintf(stderr, "script_reference: the text of %s names no command of the table\n", text.name);
            ok = false;
        }
    }
    if (!ok) return 1;

    const std::filesystem::path path(argv[1]);
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    const std::string temporary = path.string() + ".new";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file || (std::filesystem::rename(temporary, path, error), error)) {
        std::fprintf(stderr, "script_reference: cannot write %s\n", path.string().c_str());
        return 1;
    }
    return 0;
}
