// CQuest: the window of one location, and the object that answers the script commands.
//
// The quest owns everything of its location: the loaded views and their atlases, the view
// definitions, the event manager, the running effects and delayed actions, the hand, the
// location script and its own asset map. Every frame it updates its effects and the hand,
// drains the per-frame event queue, runs the relax-mode hint timer and closes the application
// window when a close was requested during a script call. It routes keys to the in-game menu and
// the developer keys, and answers the lookups by name that scripts and other objects use.
//
// Loading a location and its view set lives in quest/quest_loader.cpp, the saved state in
// quest/quest_state.cpp, the navigation, film, sound and music commands in
// quest/navigation_commands.cpp, the value, script, message and mini-game handshake commands
// (and AcquireItem) in quest/value_commands.cpp, the model, animation, clip and effect commands
// in quest/model_commands.cpp, the entity, hand and inventory commands in
// quest/entity_commands.cpp, the other script command handlers in quest/quest.cpp.
// The game quest owns its inventory panel and its hidden-object panel; the current one is a
// child window. The HUD's commands live in quest/hud_commands.cpp.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/call_back.h"
#include "foundation/critical_section.h"
#include "foundation/safe_pointer.h"
#include "foundation/scoped_value.h"
#include "foundation/vector.h"
#include "quest/lua_state_pool.h"
#include "quest/quest_event.h"
#include "quest/script.h"
#include "scene/base_entity.h"
#include "scene/effect_list.h"
#include "ui/window.h"

class CEntity;
class CFpsMeter;
class CHiddenPanel;
class CHintEffect;
class CQuestPanel;
class CQuestHud;
class CVisual;
class ICollectPanel;
class IPanel;
class IView;
struct SHintAnswer;
class IVisual;
class TAssetMap;
class TAtlas;
class TDialogFader;
class TSoundChannel;
class TXmlNode;

// Set while a full view switch is in progress.
extern unsigned char ViewSwitchFlag;
// Set while a quest (or the main menu) loads.
extern unsigned char QuestLoadingFlag;
// Set while OpenView or OpenViewShot settle the running effects, and from the construction of
// the main-menu quest until the end of its load.
extern unsigned char ViewOpeningFlag;

// The developer flag, toggled by Shift+Ctrl+F12.
bool IsDeveloperMode();
// Flips the flag and answers its old value.
bool ToggleDeveloperMode();

// The folder of the item icons' atlas; also its name in the quest's atlas map.
extern const char* const kIconsFolder;

class CQuest : public TWindow, public ILuaManager, public ICallBack {
public:
    ENGINE_TYPE(CQuest, TWindow)
    // The game quest: registers itself as the current quest, creates its asset map and event
    // manager and draws its relax-mode hint interval.
    CQuest();
    // The current game quest saves its state and the settings (unforced) and clears the
    // registration and the music line; then everything the quest owns is freed.
    ~CQuest() override;

    static CQuest* GetCurrent();

    // The effect list's walk, the held entity, the per-frame events (not during a
    // render-to-texture pass), the relax-mode hint timer, then the pending close.
    void Update(float seconds) override;
    // The effects in list order, then the held entity when it shows itself as the cursor.
    void DrawAfterChildren() override;
    // The quest always takes mouse presses, releases and moves; presses and releases that no
    // child took go to the HUD.
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    // F7 (developer fill, with the developer flag or "enable_cheats" = "yes"), Escape (the
    // in-game menu) and Shift+Ctrl+F12 (toggles the developer flag, not handled).
    bool OnKeyDown(int key) override;
    // Escape opens the in-game menu; 'p' is swallowed.
    bool OnChar(int key) override;

    // The effect list: the quest owns an added effect from then on. While the loading or the
    // view-opening flag is set only a mini-game hint box would be accepted; every other effect
    // is destroyed and the call answers false.
    bool AddEffect(std::unique_ptr<CBaseEffect> effect);
    TEffectList& GetEffects() { return effects_; }
    // Settles the running effects: every effect except a sound effect that has not finished
    // gets OnFinish and is deleted; the unfinished sounds stay. Called from inside an effect's
    // update, the effects are settled and marked finished instead, and leave the list on the
    // following frames.
    void FlushEffects();

    // The hand: the entity the cursor carries, or null. The hand only points at it: an item out
    // of its place or a caught object is kept by the quest (KeepEntity); a held entity that
    // dies empties the hand.
    CBaseEntity* GetHandEntity() const { return hand_.Get(); }
    void SetHandEntity(CBaseEntity* entity) { hand_.Reset(entity); }
    // Empties the hand and puts the cursor "default" back when another one is in effect.
    void ClearHand();

    // The loaded views, owned by the quest, and the active (current scene) view. AddView appends
    // a view built elsewhere (as the view loader's tests do).
    IView* AddView(std::unique_ptr<IView> view);
    const std::vector<std::unique_ptr<IView>>& GetViews() const { return views_; }
    // The first loaded view of that name, else the view under construction when it has that
    // name, else null.
    IView* FindView(const std::string& name) const;
    IView* GetActiveView() const;
    // The view whose constructor runs (set by the view, cleared by CreateView).
    void SetViewUnderConstruction(IView* view);
    IView* GetViewUnderConstruction() const;
    // The held entity when its name matches, the active view, each loaded view in list order,
    // the view under construction; null when none matches.
    // The view of the topmost view fader among the quest's children (the open close-up), or
    // null; and whether some view fader child shows that view.
    IView* GetCurrentView() const;
    bool IsViewInFader(const IView* view) const;
    // Closes every view fader child at once (the switchers, before they take the screen).
    void CloseViewFaders();
    // False without a view fader child; else true when the topmost one holds no window of its
    // own (its view is not attached while the frame opens or closes).
    bool IsFaderIdle() const;
    // The topmost dialog fader (a menu) among the quest's children, or null.
    TDialogFader* GetTopDialogFader() const;
    // The child window of that name, searched from the top, or null.
    TWindow* FindChildWindow(const std::string& name) const;
    // Silences the music player (before a film).
    void StopMusic();
    // Back from a film: the active view's loop and ambience lists, the remembered music, the
    // silence lifted and the line restarted. Nothing without an active view.
    void RestoreViewSounds();
    // Opens the film window with its four strings, started at once with the music silenced: in
    // the quest's place when the quest is the top open window, else on top of what is there.
    void OpenFilmWindow(const std::string& film, const std::string& second, const std::string& third,
                        const std::string& fourth);
    void RegisterAtlas(const std::string& name, std::unique_ptr<TAtlas> atlas);
    // "view!name": the picture and layout place of another view's layer, else of the item-icon
    // atlas's layer of that name.
    void AttachLinkedEntity(const std::string& reference, CVisual* visual, const std::string& model);
    // The cursor for a hovered entity: its "cursor_over", else what a dry run of its Pick
    // would do ("lupa", "away", "hand"), else "six" when it asks for it, else "" (none). Lives
    // in quest/entity_cursor.cpp.
    std::string GetEntityCursor(CBaseEntity* entity);
    virtual CBaseEntity* FindEntity(const std::string& name) const;
    // The same search; view is set to the active or loaded view the entity was found in, and to
    // null for the held entity, one of the view under construction, or none found.
    virtual CBaseEntity* FindEntityOrVisual(const std::string& name, IView*& view) const;
    // The atlas registered under that name: a loaded view's, or the icons atlas under its folder.
    virtual TAtlas* FindAtlas(const std::string& name) const;
    TAtlas* GetIconsAtlas() const { return iconsAtlas_; }
    // With check set: true when the topmost fader among the quest's children that is not a view
    // fader blocks (any fader but a dialog fader). False with check clear.
    bool HasBlockingFader(bool check) const;
    // ---- Panels ----
    // The current panel: the one that suits the current view's kind (null in the main menu).
    virtual TWindow* GetPanel() const;
    // The same as a panel.
    IPanel* GetCurrentPanel() const { return currentPanel_; }
    // The inventory panel, or null (the main menu has none).
    TWindow* GetQuestPanel() const;
    CQuestPanel* GetInventoryPanel() const { return questPanel_.get(); }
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
    // ---- Animated entities ----
    // The script-call context an animated entity's script call resets: all but the acquire
    // marker.
    void ClearScriptCallContextKeepingAcquire() {
        ClearOpenViewContext();
        pickMarker_.clear();
        catchMarker_.clear();
    }

    const std::string& GetLastOpenedView() const { return lastOpenedView_; }
    const std::string& GetLastRefusedView() const { return lastRefusedView_; }
    const std::string& GetPickMarker() const { return pickMarker_; }
    const std::string& GetCatchMarker() const { return catchMarker_; }
    const std::string& GetAcquireMarker() const { return acquireMarker_; }
    void SetScriptEntity(CBaseEntity* entity) { scriptEntity_.Reset(entity); }
    CBaseEntity* GetScriptEntity() const { return scriptEntity_.Get(); }

    // Posts into the event manager: queue 0 (openers), 1 (closers) or 2 (per frame).
    void PostEvent(const SQuestEvent& event, int queue);
    // Removes a pending "open_questmenu" event from queue 2.
    void CancelQuestMenuEvent();
    // The events waiting in a queue; an empty list for a number that names no queue.
    std::vector<SQuestEvent> PendingEvents(int queue) const;
    CEventManager* GetEventManager() const { return events_.get(); }
    // The quest's event handler (types "acquire", "prof_talk", "show_acquire", "sound_event",
    // "video_event", "video_next_event", "open_questmenu"; any other type is ignored).
    virtual void OnEvent(const SQuestEvent& event);
    // Control came back to the quest (a film window, a fader or a switcher closed): the openers
    // queue is drained.
    void OnReturnToQuest();
    // A sound's callback: while a current game quest exists, the channel is stopped.
    void OnSoundCallBack(TSoundChannel* channel);
    void OnCallBack(std::intptr_t value) override;

    // ---- Loading and the loaded view set ----
    // Loads the location: the music loops, loc.xml's start view, the quest parts (quest.xml,
    // quest2.xml ... quest10.xml, up to the first missing or empty one) with the saved
    // definitions of the player's profile, the start view with its links, the saved messages,
    // activations and events, and hint.xml. The game quest is always loaded as "start".
    virtual void Load(const std::string& name);
    // Builds the view of one definition (VIEW, MINI, HOG, HOGCHILD or a mini-game tag), appends
    // it to the loaded views and runs its pending messages and activation; an unknown tag loads
    // the atlas but makes no view.
    void CreateView(TXmlNode& definition);
    // Loads the atlas of the view the definition names into the atlas map.
    void LoadViewAtlas(TXmlNode& definition);
    // Makes the loaded set the named view and the views its first LINKS names, saving the quest
    // state (and writing the profile files) first when views are loaded. A name without a
    // definition unloads every view that is not wanted and loads nothing new.
    void LoadViewWithLinks(const std::string& name);
    // The same change of set without the save; every unloaded view is folded into its
    // definition (or, when deleted, into the profile's deleted marker and values).
    void ReloadViewWithLinks(const std::string& name);
    // Makes a loaded view (or null) the current one: "cur_view", the music lists, OnOpen, the
    // child window, "curView" of "default". The former current view leaves the child windows.
    void SetCurrentView(IView* view);
    // Empty notification hooks: after every view-set load, and when a view fader closed.
    virtual void OnViewLoaded(TAtlas*) {}
    virtual void OnViewFaderClosed(const std::string&) {}

    const std::string& GetQuestName() const { return questName_; }
    // The definition of that name (the file's element or its saved form), or null.
    TXmlNode* FindDefinition(const std::string& name) const;
    const std::map<std::string, std::unique_ptr<TXmlNode>>& GetDefinitions() const { return definitions_; }
    bool IsViewDeleted(const std::string& name) const { return deletedViews_.count(name) != 0; }
    const std::map<std::string, std::unique_ptr<TAtlas>>& GetViewAtlases() const { return atlases_; }
    // The hint points of hint.xml by name.
    const std::map<std::string, TVec2>& GetHintPoints() const { return hintPoints_; }

    // ---- Saved state ----
    // Writes the whole state into the current player's in-memory profile: every loaded view's
    // saved definition (or the deleted marker and its values), "cur_view", "panel", "messages",
    // "activates", "events" and the music player's "music". Nothing while the settings store is
    // locked.
    void SaveState();
    // The pending activations (view names).
    const std::vector<std::string>& GetActivations() const { return activations_; }
    // Applies and removes the pending activation of that view.
    void ApplyPendingActivation(const std::string& view);

    // ---- Hints (quest/hint_search.cpp) ----
    // The hint search: simulates the scripts in a dry run to find the next useful action and
    // points at it. True when a quick path (item in hand, quick apply or pick) answered.
    virtual bool RequestHint();
    // The searched view's hint pick, under the dry run.
    bool TryHintPick();
    // The inventory items tried on the searched view in random order, under the dry run.
    bool TryHintApplyItems(std::vector<std::string> itemNames);
    // Whether the named view has something to do now (loaded or from its definition), and why.
    SHintAnswer IsNodeActive(const std::string& view);
    TXmlNode* GetDefinition(const std::string& view) const { return FindDefinition(view); }
    bool IsActivationPending(const std::string& view) const;
    // The targets the automatic hint marked, as weak pointers: an entity that dies drops out,
    // and a new entity at its address is not taken for it.
    void AddHintedTarget(CBaseEntity* entity);
    bool IsNotYetHinted(CBaseEntity* entity) const;
    std::size_t GetHintedTargetCount() const { return hintedTargets_.size(); }
    bool IsAutoHint() const { return autoHint_; }
    // A point of hint.xml by name, (0, 0) when there is none.
    TVec2 GetHintPoint(const std::string& name) const;
    // The first hint flight of the effect list, whether it runs, and its end on a view change.
    CHintEffect* FindHintEffect() const;
    bool IsHintEffectRunning() const;
    void FinishHintEffect();
    // Whether a found hidden object is flying to its task (the HUD waits for it).
    bool HasHogFlyEffect() const;
    // The names of the items in the inventory strip.
    virtual std::vector<std::string> GetInventoryItemNames() const;
    float GetHintInterval() const { return hintInterval_; }
    float GetHintClock() const { return hintClock_; }

    // Marks a close request; the update posts WM_CLOSE once no script call is running.
    void RequestClose() { closeRequested_ = true; }
    bool IsCloseRequested() const { return closeRequested_; }

    // ---- The HUD (quest/hud_commands.cpp) ----
    // The HUD of the game quest; null for the main-menu quest.
    CQuestHud* GetHud() const { return hud_.get(); }
    // The HUD buttons' commands "book", "medalion", "hint" and "menu"; also the Escape key.
    void OnHudCommand(const std::string& name);
    // Set by a talk line, cleared by the next press the HUD handles.
    bool IsTalkShown() const { return talkShown_; }
    void SetTalkShown() { talkShown_ = true; }
    void ClearTalkShown() { talkShown_ = false; }
    // The end of the diary book's flight onto the HUD: the book shows, the diary is acquired.
    void OnDiaryAcquired();
    // Takes the entity out of its view and flies it to the centre of the HUD layout's layer
    // (the quest keeps it meanwhile); the arrival member runs when the flight ends. An entity
    // without a picture is only taken away. Plays "click_mini_wnd".
    void FlyEntityToHudLayer(const std::string& entity, const std::string& layer, void (CQuest::*arrival)());

    // Registers the script commands into the pool, bound to the quest the manager belongs to
    // (always a CQuest), and makes that quest the pool's registration hook.
    void RegisterCommands(CLuaStatePool* pool, ILuaManager* manager) override;

    // Runs the Lua text once in a new one-state pool holding this quest's commands, then closes
    // the pool: the text sees no quest, view or entity script globals, and its own are lost.
    void CreateScript(const std::string& text);

    // The quest script: replaces the text and builds the script from it (one state). Quest
    // loading calls it with the text of each SCRIPT element of its quest files; a later one
    // replaces an earlier one.
    void SetScriptText(const std::string& text);
    const std::string& GetScriptText() const { return scriptText_; }
    TMScript<CQuest>* GetScript() const { return script_.get(); }

    // While set, every command that changes state returns at once.
    void SetDryRun() { dryRun_ = true; }
    void ClearDryRun() { dryRun_ = false; }
    bool IsDryRun() const { return dryRun_; }
    // The dry run (or, with false, a pause in it) for as long as the guard lives; the flag as it
    // was comes back when the guard goes. Nothing without a quest.
    [[nodiscard]] static TScopedValue<bool> ScopedDryRun(CQuest* quest, bool on = true) {
        return TScopedValue<bool>(quest != nullptr ? &quest->dryRun_ : nullptr, on);
    }

    // Deletes the entity of that name: out of the inventory, the hidden-object list and its view,
    // and out of the hand. Derived quests may override it; DeleteObj forwards to it.
    virtual void DeleteObject(const std::string& name);

    // The script commands, by area. Arguments are the strings that scripts pass; missing ones
    // are empty. A handler with a result answers the value a missing object gives ("", "false",
    // "0") when its object is missing, which keeps a calling script running.

    // Values, scripts, messages and the mini-game handshake (quest/value_commands.cpp).
    // A CDelay with the text and the seconds (atof: a text that is no number gives 0), appended
    // to the effect list directly, so it is taken also while the location loads or a view opens.
    void DelayAction(const std::string& seconds, const std::string& luaText);
    // The value of the entity found by FindEntity; nothing, or "", when none is found.
    void SetValue(const std::string& entity, const std::string& key, const std::string& value);
    std::string GetValue(const std::string& entity, const std::string& key);
    // Only a loaded view (or the view under construction) is changed.
    void SetViewValue(const std::string& view, const std::string& key, const std::string& value);
    // A loaded view's value; else a deleted view's value from the profile's view + "_values";
    // else the value in the view's saved definition; else "".
    std::string GetViewValue(const std::string& view, const std::string& key);
    // A loaded view whose "active" is "false" becomes "true"; a view that is not loaded joins the
    // activation list once.
    void Activise(const std::string& view);
    // Calls the quest script's function with the non-empty arguments (an empty first argument
    // lets the second arrive first) and answers its result text; "false" during a dry run, with
    // no quest script, or when the script does not define the function.
    std::string RunGlobal(const std::string& function, const std::string& argument1,
                          const std::string& argument2);
    // Calls the loaded view's script function with the non-empty arguments: "true" when it
    // answered the string "true", else "false" (also during a dry run, for a view that is not
    // loaded, and for a function the view's script does not define).
    std::string RunGlobalView(const std::string& view, const std::string& function,
                              const std::string& argument1, const std::string& argument2);
    // Appends the pair to the message list; the text runs when a view of that name is next
    // created.
    void PushMessage(const std::string& view, const std::string& luaText);
    // A loaded mini-game view is initialised.
    void InitMiniGame(const std::string& view);
    // A loaded mini-game view whose finish hook does not take the finish is completed and its
    // script's OnClose runs.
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
    // The script command PlaySound: PlaySound, and a sound that cannot be read is named in the
    // error log the first time.
    void PlayScriptSound(const std::string& sound);

    // Entities, the hand, the inventory and hidden objects.
    void PutToCont(const std::string& first, const std::string& second);  // never does anything
    std::string Exist(const std::string& name);
    void PushFromHand();
    std::string GetHandName();
    void ToDiary(const std::string& entity, const std::string& page);
    void PickObj(const std::string& entity, const std::string& source, const std::string& object);
    void CatchObj(const std::string& entity);
    void DeleteObj(const std::string& name);
    void PutObj(const std::string& entity, const std::string& view, const std::string& layer);
    // Sets the acquire marker, also during a dry run; otherwise opens the item popup for the
    // item (the second argument is the popup's collector name) in a dialog fader of the quest.
    virtual void AcquireItem(const std::string& item, const std::string& second);
    void Collect(const std::string& name);
    void AddItem(const std::string& entity);
    void HogReplace(const std::string& entity);
    void AddHogTool(const std::string& entity);
    void AddHogTask(const std::string& taskGroup);
    std::string GetCurHog();
    // The point of the hidden-object panel where the named item's task waits, the end of the
    // item's flight; nothing is collected. (0, 0) without the panel.
    virtual TVec2 CollectAt(const std::string& name);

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
    // Talk, the Professor, the medallion and the text-task colour (quest/talk_commands.cpp).
    void SetHogTextTaskColor(const std::string& task, const std::string& colour);
    // The souls caught, in decimal; also during a dry run. "0" without a HUD.
    std::string GetSoulCount();
    void AcquireMedalion(const std::string& entity);
    void CatchSoul();
    // The end of the medallion's flight onto the HUD: the medallion is acquired and shows.
    void OnMedallionAcquired();

    // ---- The main-menu scene and the tutorial question ----
    // The answer to the tutorial question: "yes" runs the quest script's OnTutorStart, any other
    // answer stores "disable_tutor" = "true" for the current player. Always true.
    bool OnTutorAnswer(const std::string& answer);

    // ---- The hidden-object panel ----
    // The panel of hidden-object scenes, made with the game quest (none for the main menu); a
    // hidden-object view attaches its task list to it while the view is open.
    CHiddenPanel* GetHiddenPanel() const { return hiddenPanel_.get(); }

    // ---- Entities, the hand and the inventory (quest/entity_commands.cpp) ----
    // The contents of the inventory panel, of the current panel (the one of the current view's
    // kind) and of the hidden-object panel; null without the panel.
    ICollectPanel* GetInventoryContent() const;
    ICollectPanel* GetCurrentContent() const;
    ICollectPanel* GetHiddenContent() const;
    // Puts an item of the current panel into the hand. An item already held goes back to its
    // place first; when it cannot, it is pushed from the hand and the new item is not taken.
    void TakeToHand(CBaseEntity* entity);
    // Deletes the held entity (at the start of the next update) and empties the hand; an entity
    // that another holder owns (the soul catcher's medallion) only leaves the hand.
    void DestroyHand();
    // The end of a pick's flight: "draw" and "pick" := "true", the item enters its place in the
    // inventory strip (then in the hidden-object list), its OnPicked runs, and an item with an
    // "acquire" value posts the "acquire" event.
    void ReceivePickedItem(CBaseEntity* entity);
    // PutObj for an entity already found: into the view (at the layer's centre when the view's
    // layout has it), out of the current panel; the hand is emptied when it is empty or holds
    // the entity.
    void PutEntity(CEntity* entity, IView* view, const std::string& layer);
    // Entities that belong to no view and no place (a caught object, an item taken from its
    // place into the hand, an item in flight) are kept by the quest. DetachEntity takes an
    // entity out of whatever owns it (the quest, its view's list, its place in the inventory)
    // and hands it over; null when the owner is not one of these. DisposeEntity deletes at the
    // start of the next update, so an entity may delete itself from its own script.
    CBaseEntity* KeepEntity(std::unique_ptr<CBaseEntity> entity);
    std::unique_ptr<CBaseEntity> DetachEntity(CBaseEntity* entity);
    void DisposeEntity(std::unique_ptr<CBaseEntity> entity);
    bool IsKept(const CBaseEntity* entity) const;

    // ---- The frame-rate display ----
    // Made by the game quest when "fps.txt" exists in the user-data folder; updated after the
    // hand and drawn after the effects. Null otherwise.
    CFpsMeter* GetFpsMeter() const { return fpsMeter_.get(); }

private:
    // Returns a held item that a catch replaces to its place, or to its view.
    void ReturnHeldItem(CBaseEntity* held);
    // Puts the item into its place in the content: an item the quest keeps is handed over, one
    // that another holder owns is only shown there. False, the item left as it was, when the
    // content has no place for it.
    bool PutIntoPlace(ICollectPanel* content, CBaseEntity* entity);
    // FindEntity (with the items in flight) and FindEntityOrVisual (without).
    CBaseEntity* SearchEntity(const std::string& name, bool withMovers, IView** view) const;

    std::vector<std::unique_ptr<CBaseEntity>> keptEntities_;
    std::vector<std::unique_ptr<CBaseEntity>> disposedEntities_;

protected:
    // The main-menu quest is never registered as the current game quest.
    struct NotRegistered {};
    explicit CQuest(NotRegistered);
    // The main-menu form: not registered, no automatic hint, and the view-opening flag raised
    // until the menu's load has ended.
    struct CQuestMenuFlavour {};
    explicit CQuest(CQuestMenuFlavour);
    // The menu scene reads its own quest file into the definitions.
    friend class Menu;

private:
    // Raises and lowers the inside-MINI flag while the view loader descends into a MINI block.
    class SaveCallBack : public ICallBack {
    public:
        void OnCallBack(std::intptr_t value) override;
    };

    // The two forms of OpenView: a scene through the view switcher, a close-up in its frame.
    void OpenScene(const std::string& view, const std::string& layer);
    void OpenCloseUp(const std::string& view, const TXmlNode& definition);
    // The view class for the definition's tag, or null for any other tag.
    std::unique_ptr<IView> MakeView(TXmlNode& definition, TAtlas* atlas);
    // The set change shared by the load and the reload.
    void ChangeViewSet(const std::string& name, bool fold);
    // The views a set change to the name wants: the view and those its first LINKS names.
    std::vector<std::string> ViewSetOf(const std::string& name);
    // The atlas folder of a view name; empty for a name that would leave the game folder.
    static std::string ViewAtlasFolder(const std::string& name);
    // As a change to the view is asked: the pictures of the views it will load (those of its set
    // not loaded now) are decoded ahead, during the transition before the change.
    void DecodeViewSetAhead(const std::string& name);
    // Replaces the view's definition by its saved form; a view whose value "deleted" is set
    // (and, with keepWhenMessaged, to which no message is pending) instead gets the deleted
    // marker and its values in the profile and loses its definition.
    void FoldViewIntoDefinition(IView& view, bool keepWhenMessaged, const std::string& user);
    void ReadQuestParts(const std::string& user);
    std::string ReadDefaultView() const;
    void ReadHintPoints();
    void RestoreMessages(const std::string& user);
    void RestoreActivationsAndEvents(const std::string& user);
    // The saved inventory "panel": each item comes back into the inventory panel.
    void RestorePanel(const std::string& user);
    // One ENTITY element per command-line item word, each put into the inventory as a saved
    // item is (without the icon search).
    void AddCommandLineItems(const std::vector<std::string>& words);
    // Loads the element as an entity in a scratch view and puts it into the inventory; with
    // searchIcon, an entity without a picture gets one from the icons atlas.
    void RestoreInventoryItem(TXmlNode& element, bool searchIcon);
    void UnloadView(IView* view);
    // The HUD with its buttons, placed over the bottom of the screen.
    void CreateHud();

    bool registered_ = false;
    bool closeRequested_ = false;
    bool dryRun_ = false;
    bool autoHint_ = false;
    float hintClock_ = 0.0f;
    float hintInterval_ = 0.0f;
    std::vector<TSafePointer<CBaseEntity*>> hintedTargets_;
    std::string questName_;
    std::string scriptText_;
    std::unique_ptr<TMScript<CQuest>> script_;
    std::unique_ptr<TAssetMap> assetMap_;
    std::unique_ptr<CEventManager> events_;
    TEffectList effects_;
    bool updatingEffects_ = false;
    TSafePointer<CBaseEntity*> hand_;
    std::vector<std::unique_ptr<IView>> views_;
    TSafePointer<IView*> activeView_;
    TSafePointer<IView*> constructing_;
    std::map<std::string, std::unique_ptr<TXmlNode>> definitions_;
    std::set<std::string> deletedViews_;
    // One atlas per loaded view; the icons atlas belongs to the atlas registry.
    std::map<std::string, std::unique_ptr<TAtlas>> atlases_;
    TAtlas* iconsAtlas_ = nullptr;
    std::map<std::string, TVec2> hintPoints_;
    std::vector<std::pair<std::string, std::string>> messages_;
    std::vector<std::string> activations_;
    SaveCallBack saveCallBack_;
    TCriticalSection lock_;
    std::string lastOpenedView_;
    std::string lastRefusedView_;
    std::string pickMarker_;
    std::string catchMarker_;
    std::string acquireMarker_;
    TSafePointer<CBaseEntity*> scriptEntity_;
    // The inventory panel, attached to the game quest as a child window while it is the current
    // panel; the current panel is one of the quest's panels, or null.
    std::unique_ptr<CQuestPanel> questPanel_;
    IPanel* currentPanel_ = nullptr;
    std::unique_ptr<CQuestHud> hud_;
    bool talkShown_ = false;
    // Last, so that it goes first: the views have let go of it by then.
    std::unique_ptr<CHiddenPanel> hiddenPanel_;
    std::unique_ptr<CFpsMeter> fpsMeter_;
};
