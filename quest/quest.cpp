#include "quest/quest.h"

#include <algorithm>
#include <cstdlib>

#include "animation/anim_function.h"
#include "foundation/main_window.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "media/asset_map.h"
#include "media/atlas.h"
#include "media/music_player.h"
#include "media/sound.h"
#include "media/sound_effect.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "quest/script_commands.h"
#include "quest/view.h"
#include "screens/quest_menu.h"
#include "scene/base_entity.h"
#include "screens/quest_hud.h"
#include "scene/entity.h"
#include "scene/hog_item.h"
#include "scene/item_movers.h"
#include "scene/mini_game_effects.h"
#include "scene/talk_effects.h"
#include "scene/tutorial.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/hidden_panel.h"
#include "screens/item_popup.h"
#include "screens/quest_panel.h"
#include "ui/cursor_manager.h"
#include "quest/view_fader.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"
#include "foundation/xml_node.h"

unsigned char ViewSwitchFlag = 0;
unsigned char QuestLoadingFlag = 0;
unsigned char ViewOpeningFlag = 0;
const char* const kIconsFolder = "assets/images/icons/";

namespace {
CQuest* currentQuest = nullptr;
unsigned char developerFlag = 0;

bool CheatsEnabled() {
    if (IsDeveloperMode()) return true;
    return GetText("enable_cheats") == "yes";
}

bool RenderingToTexture() {
    const TRenderer* renderer = GetRenderer();
    return renderer != nullptr && renderer->IsRenderingToTexture();
}
}  // namespace

bool IsDeveloperMode() { return developerFlag == 1; }

bool ToggleDeveloperMode() {
    const bool old = IsDeveloperMode();
    developerFlag = old ? 0 : 1;
    return old;
}

void CQuest::SaveCallBack::OnCallBack(std::intptr_t value) { SetReadingMiniBlock(value != 0); }

CQuest::CQuest() : CQuest(NotRegistered{}) {
    registered_ = true;
    currentQuest = this;
    ViewOpeningFlag = 0;
    // The inventory panel is a child window and the current panel; the hidden-object panel waits
    // for a hidden-object view; the HUD, made next, places itself over them and lays out the
    // inventory panel's buttons.
    questPanel_ = std::make_unique<CQuestPanel>(this);
    AttachChild(questPanel_.get());
    currentPanel_ = questPanel_.get();
    hiddenPanel_ = std::make_unique<CHiddenPanel>(this);
    CreateHud();
    // The scroll buttons, from the buttons folder's atlas, where the HUD's layout puts them.
    GetAtlas("assets/buttons/");
    questPanel_->AddButton("button_left", "_button_left", "panel_left", "MU", {"button_over", "button_click"});
    questPanel_->AddButton("button_right", "_button_right", "panel_right", "MU", {"button_over", "button_click"});
    // The frame-rate display is switched on by a file in the user-data folder.
    if (TSettings* settings = GetSettings()) {
        const std::u16string folder = settings->GetDataFolder();
        if (!folder.empty() && GetFileAttributesW((folder + u"\\fps.txt").c_str()) != INVALID_FILE_ATTRIBUTES)
            fpsMeter_ = std::make_unique<CFpsMeter>();
    }
}

CQuest::CQuest(NotRegistered) {
    assetMap_ = std::make_unique<TAssetMap>();
    events_ = std::make_unique<CEventManager>(this);
    events_->SetHandler([this](const SQuestEvent& event) { OnEvent(event); });
    hintInterval_ = RandomFloat(10.0f, 15.0f);
}

CQuest::~CQuest() {
    // An item popup still waiting for its click records its item, to be saved with the quest.
    if (TDialogFader* fader = GetTopDialogFader()) {
        if (auto* popup = DynamicCast<CGetItem>(fader->GetDialog())) popup->PostPendingAcquire();
    }
    if (registered_ && currentQuest == this) {
        SaveState();
        if (TSettings* settings = GetSettings()) settings->Save(false);
        currentQuest = nullptr;
        if (CMusicPlayer* music = GetMusicPlayer()) music->ClearLine();
    }
    // After the save; its diary, professor and penalty window go with it.
    hud_.reset();
    // The effects first: they may refer to the views and their entities.
    effects_.clear();
    // The panel and the views leave whatever window shows them (the quest, a close-up's frame)
    // as they go; the faders, the quest's own children, go after them.
    currentPanel_ = nullptr;
    questPanel_.reset();
    views_.clear();
    atlases_.clear();
    definitions_.clear();
    script_.reset();
    events_.reset();
    assetMap_.reset();
}

CQuest* CQuest::GetCurrent() { return currentQuest; }

TWindow* CQuest::GetPanel() const { return currentPanel_; }

TWindow* CQuest::GetQuestPanel() const { return questPanel_.get(); }

IView* CQuest::GetCurrentView() const {
    const std::vector<TWindow*>& children = GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto* fader = DynamicCast<TViewFader>(*it)) return fader->GetView();
    }
    return nullptr;
}

bool CQuest::IsViewInFader(const IView* view) const {
    for (TWindow* child : GetChildren()) {
        auto* fader = DynamicCast<TViewFader>(child);
        if (fader != nullptr && fader->GetView() == view) return true;
    }
    return false;
}

void CQuest::CloseViewFaders() {
    // A copy: each close takes the fader out of the child list.
    const std::vector<TWindow*> children = GetChildren();
    for (TWindow* child : children) {
        if (auto* fader = DynamicCast<TViewFader>(child)) fader->Close();
    }
}

void CQuest::Update(float seconds) {
    // Entities deleted by a script since the last frame: their scripts have returned by now.
    disposedEntities_.clear();
    const bool toTexture = RenderingToTexture();
    updatingEffects_ = true;
    UpdateEffectList(effects_, seconds, toTexture);
    updatingEffects_ = false;
    if (CBaseEntity* held = hand_.Get()) held->Update(seconds);
    if (!toTexture) events_->Drain(2);
    if (hud_ != nullptr) hud_->Update(seconds);
    if (fpsMeter_ != nullptr) fpsMeter_->Update(seconds);

    // The relax-mode automatic hint: the clock always runs, the hint only fires while this
    // quest is on top.
    hintClock_ += seconds;
    if (GetTopOpenWindow() == this && currentQuest != nullptr && hintClock_ > hintInterval_) {
        hintInterval_ = RandomFloat(10.0f, 15.0f);
        hintClock_ = 0.0f;
        TSettings* settings = GetSettings();
        const std::string mode =
            settings != nullptr ? settings->GetString("game_mode_" + settings->GetCurrentUser(), "", "default") : "";
        if (mode == "relax") {
            autoHint_ = true;
            const std::size_t before = hintedTargets_.size();
            RequestHint();
            if (hintedTargets_.size() == before) {
                // Nothing new to point at: start over from the first target.
                hintedTargets_.clear();
                RequestHint();
            }
            autoHint_ = false;
        }
    }

    if (closeRequested_ && ScriptCallDepth == 0) {
        closeRequested_ = false;
        if (HWND window = GetMainWindow()) PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

void CQuest::DrawAfterChildren() {
    if (hud_ != nullptr) hud_->Draw();
    // The tutorial window once more, above the HUD.
    if (CTutorWindow* tutorial = CTutorWindow::GetCurrent(); tutorial != nullptr && tutorial->GetParent() == this)
        tutorial->Draw();
    DrawEffectList(effects_);
    if (fpsMeter_ != nullptr) fpsMeter_->Draw();
    // An item that shows itself in place of a cursor picture.
    if (CBaseEntity* held = hand_.Get(); held != nullptr && GetCursorName() == "apply" && held->GetValue("cursor") == "none")
        held->Draw();
}

bool CQuest::OnMouseDown(const TPoint& point) {
    if (hud_ != nullptr) hud_->OnMouseDown(point);
    return true;
}

bool CQuest::OnMouseUp(const TPoint& point) {
    if (hud_ != nullptr) hud_->OnMouseUp(point);
    return true;
}
bool CQuest::OnMouseMove(const TPoint&) { return true; }

bool CQuest::OnKeyDown(int key) {
    if (key == VK_F7) {
        if (!CheatsEnabled()) return false;
        if (hud_ != nullptr) hud_->CheatFillAll();
        return true;
    }
    if (key == VK_ESCAPE) {
        OnHudCommand("menu");
        return true;
    }
    if (key == VK_F12) {
        const TWindowManager* manager = GetWindowManager();
        if (manager != nullptr && manager->IsShiftDown() && manager->IsCtrlDown()) ToggleDeveloperMode();
    }
    return false;
}

bool CQuest::OnChar(int key) {
    if (key == VK_ESCAPE && currentQuest == this) OpenQuestMenu(this);
    return key == VK_ESCAPE || key == 'p';
}

bool CQuest::AddEffect(std::unique_ptr<CBaseEffect> effect) {
    if (effect == nullptr) return false;
    // While a location loads or a view opens only a mini-game's rules box is taken.
    if ((QuestLoadingFlag != 0 || ViewOpeningFlag != 0) && DynamicCast<CMiniHint>(effect.get()) == nullptr) return false;
    effects_.push_back(std::move(effect));
    return true;
}

void CQuest::FlushEffects() {
    if (updatingEffects_) {
        // Called from inside an effect's update (a delayed action that opens a view): the
        // effect that runs must not be deleted under it, so every effect is settled and marked
        // finished, and the walks of the next frames delete them.
        for (std::size_t i = 0; i < effects_.size(); ++i) {
            CBaseEffect* effect = effects_[i].get();
            if (DynamicCast<CSoundEffect>(effect) != nullptr && !effect->IsFinished()) continue;
            effect->OnFinish();
            effect->SetFinished(true);
        }
        return;
    }
    TEffectList kept;
    // An item mover that its end did not finish is marked finished and kept for one more pass:
    // the next update deletes it.
    TEffectList movers;
    // Taken out first: an end action may add effects, which then wait in the new list.
    TEffectList flushed;
    flushed.swap(effects_);
    for (auto& effect : flushed) {
        if (DynamicCast<CSoundEffect>(effect.get()) != nullptr && !effect->IsFinished()) {
            kept.push_back(std::move(effect));
            continue;
        }
        effect->OnFinish();
        if (DynamicCast<CEntityMover>(effect.get()) != nullptr && !effect->IsFinished()) {
            effect->SetFinished(true);
            movers.push_back(std::move(effect));
            continue;
        }
        effect.reset();
    }
    for (auto& effect : effects_) kept.push_back(std::move(effect));
    for (auto& mover : movers) kept.push_back(std::move(mover));
    effects_.swap(kept);
}

void CQuest::ClearHand() {
    hand_.Reset();
    if (GetCursorManager() != nullptr && GetCursorName() != "default") SetCursorByName("default");
}

IView* CQuest::AddView(std::unique_ptr<IView> view) {
    if (view == nullptr) return nullptr;
    views_.push_back(std::move(view));
    return views_.back().get();
}

IView* CQuest::GetActiveView() const { return activeView_.Get(); }
void CQuest::SetViewUnderConstruction(IView* view) { constructing_.Reset(view); }
IView* CQuest::GetViewUnderConstruction() const { return constructing_.Get(); }

IView* CQuest::FindView(const std::string& name) const {
    for (const auto& view : views_)
        if (view->GetName() == name) return view.get();
    if (IView* building = constructing_.Get(); building != nullptr && building->GetName() == name) return building;
    return nullptr;
}

void CQuest::RegisterAtlas(const std::string& name, std::unique_ptr<TAtlas> atlas) {
    atlases_[name] = std::move(atlas);
}

void CQuest::AttachLinkedEntity(const std::string& reference, CVisual* visual, const std::string& model) {
    if (visual == nullptr) return;
    std::string viewPart, name;
    CVisual::SplitAnimationPath(reference, viewPart, name);
    if (CView* view = DynamicCast<CView>(FindView(viewPart))) {
        view->AttachEntityTo(name, visual, model);
        return;
    }
    TAtlas* icons = FindAtlas(kIconsFolder);
    const TAtlasLayer* layer = icons != nullptr ? icons->FindLayer(name) : nullptr;
    if (layer == nullptr) return;
    if (name.empty() || name[0] != '_') {
        std::string itemName = name;
        const std::size_t hash = itemName.find('#');
        if (hash != std::string::npos && hash > 0) itemName.resize(hash);
        visual->SetTexture(icons->FindItem(itemName), viewPart + "!" + name, model.empty() ? "entity" : model);
    }
    visual->SetLevel(layer->index);
    if (!model.empty()) return;
    const TVec2 position(static_cast<float>(layer->rect.left + layer->rect.Width() / 2),
                         static_cast<float>(layer->rect.top + layer->rect.Height() / 2));
    if (!visual->HasAttribute("entity.pos"))
        visual->SetVector(visual->GetHandle("pos.h") != nullptr ? "pos.h" : "entity.pos", position);
    if (!visual->HasAttribute("size"))
        visual->SetVector("size", TVec2(static_cast<float>(layer->rect.Width()), static_cast<float>(layer->rect.Height())));
}

CBaseEntity* CQuest::FindEntity(const std::string& name) const {
    return SearchEntity(name, true, nullptr);
}

CBaseEntity* CQuest::FindEntityOrVisual(const std::string& name, IView*& view) const {
    view = nullptr;
    return SearchEntity(name, false, &view);
}

CBaseEntity* CQuest::SearchEntity(const std::string& name, bool withMovers, IView** view) const {
    if (CBaseEntity* held = hand_.Get(); held != nullptr && held->GetName() == name) return held;
    if (IView* active = activeView_.Get()) {
        if (CBaseEntity* found = active->FindEntity(name)) {
            if (view != nullptr) *view = active;
            return found;
        }
    }
    for (const auto& loaded : views_) {
        if (CBaseEntity* found = loaded->FindEntity(name)) {
            if (view != nullptr) *view = loaded.get();
            return found;
        }
    }
    // An item in flight.
    if (withMovers) {
        for (const auto& effect : effects_) {
            const auto* mover = DynamicCast<CEntityMover>(effect.get());
            CBaseEntity* carried = mover != nullptr ? mover->GetEntity() : nullptr;
            if (carried != nullptr && carried->GetName() == name) return carried;
        }
    }
    if (IView* building = constructing_.Get())
        if (CBaseEntity* found = building->FindEntity(name)) return found;
    if (ICollectPanel* content = GetCurrentContent()) return content->GetEntity(name);
    return nullptr;
}

TAtlas* CQuest::FindAtlas(const std::string& name) const {
    if (iconsAtlas_ != nullptr && name == kIconsFolder) return iconsAtlas_;
    const auto found = atlases_.find(name);
    return found != atlases_.end() ? found->second.get() : nullptr;
}

bool CQuest::HasBlockingFader(bool check) const {
    if (!check) return false;
    const auto& children = GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (DynamicCast<TWindowFader>(*it) == nullptr) continue;
        return DynamicCast<TDialogFader>(*it) == nullptr;
    }
    return false;
}

void CQuest::PostEvent(const SQuestEvent& event, int queue) { events_->Post(event, queue); }

std::vector<SQuestEvent> CQuest::PendingEvents(int queue) const { return events_->GetEvents(queue); }

void CQuest::CancelQuestMenuEvent() { events_->Remove("open_questmenu", 2); }

void CQuest::OnEvent(const SQuestEvent& event) {
    const std::string first = event.params.empty() ? std::string() : event.params.front();
    const std::string last = event.params.empty() ? std::string() : event.params.back();
    if (event.type == "acquire") {
        CBaseEntity* entity = FindEntity(first);
        if (entity != nullptr && entity->GetView() != nullptr) {
            // Taken out of its view, told, then deleted.
            std::unique_ptr<CBaseEntity> taken = entity->GetView()->RemoveEntity(entity);
            if (taken != nullptr) taken->RunScript("OnAcquireItem", first, "");
            return;
        }
        if (IView* active = activeView_.Get()) active->RunScript("OnAcquireItem", first, "");
    } else if (event.type == "prof_talk") {
        if (IView* active = activeView_.Get()) active->RunScript("OnProfTalk", "", "");
    } else if (event.type == "show_acquire") {
        AcquireItem(first, event.params.size() > 1 && last != first ? last : std::string());
    } else if (event.type == "sound_event") {
        SoundEvent(first, last);
    } else if (event.type == "video_event") {
        auto param = [&event](std::size_t i) { return i < event.params.size() ? event.params[i] : std::string(); };
        OpenFilmWindow(param(0), param(1), param(2), param(3));
    } else if (event.type == "video_next_event") {
        if (GetTopOpenWindow() == this) {
            SQuestEvent film(event);
            film.type = "video_event";
            OnEvent(film);
        } else {
            SQuestEvent later(event);
            later.type = "video_event";
            events_->Post(later, 0);
        }
    } else if (event.type == "open_questmenu") {
        OnHudCommand("menu");
    }
}

void CQuest::OnReturnToQuest() { events_->Drain(0); }

void CQuest::OnSoundCallBack(TSoundChannel* channel) {
    if (currentQuest != nullptr && channel != nullptr) channel->Stop();
}

void CQuest::OnCallBack(std::intptr_t value) { OnSoundCallBack(reinterpret_cast<TSoundChannel*>(value)); }

void CQuest::RegisterCommands(CLuaStatePool* pool, ILuaManager* manager) {
    RegisterScriptCommands(pool, static_cast<CQuest*>(manager));
}

void CQuest::SetScriptText(const std::string& text) {
    script_.reset();
    scriptText_ = text;
    script_ = std::make_unique<TMScript<CQuest>>(this, &scriptText_, 1);
}

// Values, scripts, messages and the mini-game handshake: quest/value_commands.cpp.

// ShowTutorConfirm and PlaySound: quest/menu_commands.cpp.

// Entities, the hand, the inventory and hidden objects.

// PutToCont, Exist, PushFromHand, GetHandName, ToDiary, PickObj, CatchObj, DeleteObj, PutObj
// and AddItem: quest/entity_commands.cpp.

// Models, animations, clips and effects: quest/model_commands.cpp.

// The HUD, the diary, the Professor, talk and text.

// SetText, ScrollText and AddTextFrase: quest/text_commands.cpp.
// The talk, Professor, medallion and text-task colour commands: quest/talk_commands.cpp.
