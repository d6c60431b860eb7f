// CQuest: the window of one location, and the object that answers the script commands.
//
// So far the least the shell, the script host, the entities and the effects need until the quest
// engine is built: the current game quest, its event queues, the close request, the
// process-wide view-switch flag, the quest script, the dry-run flag, the hand, the views and the
// active view, the effect list and the message list, the script-call context, and the 80 script
// command handlers (most of them the least form that keeps a script running; the quest engine
// fills them in).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quest/lua_state_pool.h"
#include "quest/quest_event.h"
#include "quest/script.h"
#include "scene/base_entity.h"
#include "scene/effect_list.h"
#include "ui/window.h"

class CVisual;
class IView;
class TAtlas;

// Set while a full view switch is in progress.
extern unsigned char ViewSwitchFlag;

class CQuest : public TWindow, public ILuaManager {
public:
    ENGINE_TYPE(CQuest, TWindow)
    // A game quest registers itself as the current quest.
    CQuest();
    // Saves the settings (unforced) and clears the registration.
    ~CQuest() override;

    static CQuest* GetCurrent();

    // Loads the quest's files and views by name. The least the start-up needs until the quest
    // engine is built: nothing is read.
    virtual void Load(const std::string& questName);

    // The effect list's walk (no finished effect leaves it while a render-to-texture pass
    // runs), the held entity's update, then the pending close.
    void Update(float seconds) override;
    // The effects in list order.
    void DrawAfterChildren() override;

    // The effect list: the quest owns an added effect from then on.
    bool AddEffect(std::unique_ptr<CBaseEffect> effect);
    TEffectList& GetEffects() { return effects_; }
    // Settles the running effects: every effect except a sound effect that has not finished
    // gets OnFinish and is deleted; the unfinished sounds stay. Called from inside an effect's
    // update, the effects are settled and marked finished instead, and leave the list on the
    // following frames.
    void FlushEffects();

    // The hand: the entity the cursor carries, or null. Not owned here yet (the hand commands
    // give the hand its ownership rules); a held entity that dies empties the hand.
    CBaseEntity* GetHandEntity() const { return hand_.Get(); }
    void SetHandEntity(CBaseEntity* entity) { hand_.Reset(entity); }

    // The loaded views, owned by the quest, and the active (current scene) view. Setting the
    // current view only records it so far; loading adds the view's sounds and profile entry.
    IView* AddView(std::unique_ptr<IView> view);
    // The first loaded view of that name, else the view under construction of that name.
    IView* FindView(const std::string& name) const;
    // The view whose definition is being read, so that lookups find it while its children load.
    void SetViewUnderConstruction(IView* view) { viewUnderConstruction_ = view; }
    // The view on screen in a close-up frame, and whether a frame shows the view; no close-up
    // frames exist yet, so none.
    IView* GetCurrentView() const { return nullptr; }
    bool IsViewInFader(const IView*) const { return false; }

    // The atlases of the loaded views (and the item icons) by name, owned by the quest.
    virtual TAtlas* FindAtlas(const std::string& name) const;
    void RegisterAtlas(const std::string& name, std::unique_ptr<TAtlas> atlas);
    // "view!name": the picture and layout place of another view's layer, else of the item-icon
    // atlas's layer of that name.
    void AttachLinkedEntity(const std::string& reference, CVisual* visual, const std::string& model);
    // The hand becomes empty and the cursor "default".
    void ClearHand();
    // The cursor an entity asks for; so far only its value "cursor_over".
    std::string GetEntityCursor(CBaseEntity* entity);
    // Whether the named view has something to do now; every view does until the hint rules exist.
    bool IsNodeActive(const std::string&) { return true; }
    IView* GetActiveView() const { return activeView_; }
    void SetCurrentView(IView* view) { activeView_ = view; }
    // The held entity when its name matches, then the active view, then each loaded view in
    // list order; null when none matches.
    virtual CBaseEntity* FindEntity(const std::string& name) const;

    // The messages queued for views: pairs of view name and Lua text.
    const std::vector<std::pair<std::string, std::string>>& GetMessages() const { return messages_; }

    // The script-call context that an entity's script call resets before it runs and that the
    // cursor, the view's press handling and the hint search read afterwards.
    void ClearOpenViewContext() {
        lastOpenedView_.clear();
        lastRefusedView_.clear();
    }
    void ClearScriptCallContext() {
        ClearOpenViewContext();
        pickMarker_.clear();
        catchMarker_.clear();
        acquireMarker_.clear();
    }
    const std::string& GetLastOpenedView() const { return lastOpenedView_; }
    const std::string& GetLastRefusedView() const { return lastRefusedView_; }
    const std::string& GetPickMarker() const { return pickMarker_; }
    const std::string& GetCatchMarker() const { return catchMarker_; }
    const std::string& GetAcquireMarker() const { return acquireMarker_; }
    void SetScriptEntity(CBaseEntity* entity) { scriptEntity_.Reset(entity); }
    CBaseEntity* GetScriptEntity() const { return scriptEntity_.Get(); }

    // Appends the event to queue 0 (openers), 1 (closers) or 2 (per frame).
    void PostEvent(const SQuestEvent& event, int queue);
    // Removes a pending "open_questmenu" event from queue 2.
    void CancelQuestMenuEvent();
    // The events waiting in a queue; an empty list for a number that names no queue.
    const std::vector<SQuestEvent>& PendingEvents(int queue) const;

    // Marks a close request; the update posts WM_CLOSE once no script call is running.
    void RequestClose() { closeRequested_ = true; }
    bool IsCloseRequested() const { return closeRequested_; }

    TWindow* GetQuestPanel() const { return nullptr; }

    // Registers the script commands into the pool, bound to the quest the manager belongs to
    // (always a CQuest), and makes that quest the pool's registration hook.
    void RegisterCommands(CLuaStatePool* pool, ILuaManager* manager) override;

    // Runs the Lua text once in a new one-state pool holding this quest's commands, then closes
    // the pool: the text sees no quest, view or entity script globals, and its own are lost.
    void CreateScript(const std::string& text);

    // The quest script. For now only replaces the text and builds the script from it (one
    // state); quest loading will call it with the text of its quest files.
    void SetScriptText(const std::string& text);
    const std::string& GetScriptText() const { return scriptText_; }
    TMScript<CQuest>* GetScript() const { return script_.get(); }

    // While set, every command that changes state returns at once.
    void SetDryRun() { dryRun_ = true; }
    void ClearDryRun() { dryRun_ = false; }
    bool IsDryRun() const { return dryRun_; }

    // Deletes the entity or view of that name; does nothing yet (the least until entities and
    // views live in the quest). Derived quests may override it; DeleteObj forwards to it.
    virtual void DeleteObject(const std::string& name);

    // The script commands, by area. Arguments are the strings that scripts pass; missing ones
    // are empty. Unless a line says otherwise, a handler does nothing yet and a handler with a
    // result answers the value a missing object gives ("", "false", "0"), which keeps a
    // calling script running until the quest engine gives it its effect.

    // Values, scripts, messages and the mini-game handshake.
    void DelayAction(const std::string& seconds, const std::string& luaText);
    // The value of the entity found by FindEntity; nothing, or "", when none is found.
    void SetValue(const std::string& entity, const std::string& key, const std::string& value);
    std::string GetValue(const std::string& entity, const std::string& key);
    void SetViewValue(const std::string& view, const std::string& key, const std::string& value);
    std::string GetViewValue(const std::string& view, const std::string& key);
    void Activise(const std::string& view);
    // Calls the quest script's function with the non-empty arguments (an empty first argument
    // lets the second arrive first) and answers its result text; "false" during a dry run, with
    // no quest script, or when the script does not define the function.
    std::string RunGlobal(const std::string& function, const std::string& argument1,
                          const std::string& argument2);
    // Answers "false" (no view is loaded yet).
    std::string RunGlobalView(const std::string& view, const std::string& function,
                              const std::string& argument1, const std::string& argument2);
    // Appends the pair to the message list.
    void PushMessage(const std::string& view, const std::string& luaText);
    void InitMiniGame(const std::string& view);
    void OnMiniFinish(const std::string& view);
    // "true" when the current player's profile string "disable_tutor" is "true", else "false".
    std::string IsTutorSkipped();
    void ShowTutorConfirm();

    // View navigation, films, sounds and music.
    void ShowFilm(const std::string& film, const std::string& name, const std::string& followUp);
    void ShowFilmDouble(const std::string& film, const std::string& second, const std::string& third,
                        const std::string& fourth);
    void DeleteView(const std::string& view);
    void OpenView(const std::string& view, const std::string& layer);
    void OpenViewShot(const std::string& view);
    void CloseView(const std::string& view);
    void CloseViewInstant(const std::string& view);
    void AddLoopSound(const std::string& list, const std::string& sound, const std::string& play,
                      const std::string& fade);
    void StopLoopSound(const std::string& list, const std::string& sound, const std::string& fade);
    void SoundEvent(const std::string& name, const std::string& flag);
    void SetMusic(const std::string& playlist);
    void PlaySound(const std::string& sound);

    // Entities, the hand, the inventory and hidden objects.
    void PutToCont(const std::string& first, const std::string& second);  // never does anything
    std::string Exist(const std::string& name);
    void PushFromHand();
    std::string GetHandName();
    void ToDiary(const std::string& entity, const std::string& page);
    // So far only sets the pick marker.
    void PickObj(const std::string& entity, const std::string& source, const std::string& object);
    void CatchObj(const std::string& entity);
    void DeleteObj(const std::string& name);
    void PutObj(const std::string& entity, const std::string& view, const std::string& layer);
    void AcquireItem(const std::string& item, const std::string& second);
    void Collect(const std::string& name);
    void AddItem(const std::string& entity);
    void HogReplace(const std::string& entity);
    void AddHogTool(const std::string& entity);
    void AddHogTask(const std::string& taskGroup);
    std::string GetCurHog();

    // Models, animations, clips and effects.
    void AttachController(const std::string& entity);
    void MoveLift(const std::string& entity, const std::string& stage);
    void SetModel(const std::string& entity, const std::string& texture);
    void SetModelRender(const std::string& target, const std::string& first, const std::string& second);
    void PlaceTo(const std::string& first, const std::string& second);  // never does anything
    void SetEffect(const std::string& entity, const std::string& kind);
    void Show(const std::string& first, const std::string& second);     // never does anything
    void SetCenter(const std::string& entity, const std::string& x, const std::string& y);
    void GlueOn(const std::string& first, const std::string& second);   // never does anything
    void ShowAnimItem(const std::string& entity, const std::string& item, const std::string& flag);
    void CloseAnimation(const std::string& entity);
    void LinkToAnim(const std::string& entity, const std::string& item);
    // Does nothing and answers "true".
    std::string RunEffect(const std::string& first, const std::string& second, const std::string& third);
    void SetAnimator(const std::string& entity, const std::string& file);
    void SetAnimation(const std::string& entity, const std::string& animation);
    void Animate(const std::string& entity);
    void NextAnim(const std::string& entity);
    void Terminate(const std::string& entity, const std::string& flag);
    void Revert(const std::string& entity, const std::string& animation);
    void SetViewEffect(const std::string& view, const std::string& first, const std::string& second);
    void PlayClip(const std::string& entity);
    void StopClip(const std::string& entity);
    void PlayClipFB(const std::string& entity);
    void ShowLastClipFrame(const std::string& entity);

    // The HUD, the diary, the Professor, talk and text.
    void SetText(const std::string& entity, const std::string& text);
    void ScrollText(const std::string& entity);
    void AddTextFrase(const std::string& entity, const std::string& phrase);
    void QuestTalk(const std::string& text, const std::string& second);
    void QuestTalkDialog(const std::string& dialog, const std::string& second);
    void AddProfFrase(const std::string& phrase);
    void ShowProf(const std::string& first, const std::string& second, const std::string& third);
    void ShowDiary();
    void AddPage(const std::string& page, const std::string& flag);
    void ClearDiary();
    void AcquireDiary(const std::string& entity);
    void SetHogTextTaskColor(const std::string& task, const std::string& colour);
    // Answers "0" (no soul catcher yet).
    std::string GetSoulCount();
    void AcquireMedalion(const std::string& entity);
    void CatchSoul();

protected:
    // The main-menu quest is never registered as the current game quest.
    struct NotRegistered {};
    explicit CQuest(NotRegistered);

private:
    bool registered_ = false;
    bool closeRequested_ = false;
    bool dryRun_ = false;
    std::string scriptText_;
    std::unique_ptr<TMScript<CQuest>> script_;
    std::array<std::vector<SQuestEvent>, 3> queues_;
    TEffectList effects_;
    bool updatingEffects_ = false;
    TSafePointer<CBaseEntity*> hand_;
    std::vector<std::unique_ptr<IView>> views_;
    IView* activeView_ = nullptr;
    IView* viewUnderConstruction_ = nullptr;
    std::map<std::string, std::unique_ptr<TAtlas>> atlases_;
    std::vector<std::pair<std::string, std::string>> messages_;
    std::string lastOpenedView_;
    std::string lastRefusedView_;
    std::string pickMarker_;
    std::string catchMarker_;
    std::string acquireMarker_;
    TSafePointer<CBaseEntity*> scriptEntity_;
};
