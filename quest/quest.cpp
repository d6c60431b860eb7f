#include "quest/quest.h"

#include <algorithm>

#include "app/application.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "media/atlas.h"
#include "media/sound_effect.h"
#include "platform/win32_window.h"
#include "quest/script_commands.h"
#include "quest/view.h"
#include "scene/base_entity.h"
#include "scene/visual.h"
#include "ui/cursor_manager.h"

unsigned char ViewSwitchFlag = 0;

namespace {
CQuest* currentQuest = nullptr;
}

CQuest::CQuest() : registered_(true) { currentQuest = this; }

CQuest::CQuest(NotRegistered) {}

CQuest::~CQuest() {
    if (registered_) {
        if (TSettings* settings = GetSettings()) settings->Save(false);
        if (currentQuest == this) currentQuest = nullptr;
    }
    // The effects first: they may refer to the views and their entities.
    effects_.clear();
    activeView_ = nullptr;
    views_.clear();
    atlases_.clear();
}

CQuest* CQuest::GetCurrent() { return currentQuest; }

void CQuest::Load(const std::string&) {}

void CQuest::Update(float seconds) {
    const TRenderer* renderer = GetRenderer();
    updatingEffects_ = true;
    UpdateEffectList(effects_, seconds, renderer != nullptr && renderer->IsRenderingToTexture());
    updatingEffects_ = false;
    if (CBaseEntity* held = hand_.Get()) held->Update(seconds);
    if (closeRequested_ && ScriptCallDepth == 0) {
        closeRequested_ = false;
        if (HWND window = GetMainWindow()) PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

void CQuest::DrawAfterChildren() { DrawEffectList(effects_); }

bool CQuest::AddEffect(std::unique_ptr<CBaseEffect> effect) {
    if (effect == nullptr) return false;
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
    // Taken out first: an end action may add effects, which then wait in the new list.
    TEffectList flushed;
    flushed.swap(effects_);
    for (auto& effect : flushed) {
        if (DynamicCast<CSoundEffect>(effect.get()) != nullptr && !effect->IsFinished()) {
            kept.push_back(std::move(effect));
            continue;
        }
        effect->OnFinish();
        effect.reset();
    }
    for (auto& effect : effects_) kept.push_back(std::move(effect));
    effects_.swap(kept);
}

IView* CQuest::AddView(std::unique_ptr<IView> view) {
    if (view == nullptr) return nullptr;
    views_.push_back(std::move(view));
    return views_.back().get();
}

IView* CQuest::FindView(const std::string& name) const {
    for (const auto& view : views_)
        if (view->GetName() == name) return view.get();
    if (viewUnderConstruction_ != nullptr && viewUnderConstruction_->GetName() == name) return viewUnderConstruction_;
    return nullptr;
}

TAtlas* CQuest::FindAtlas(const std::string& name) const {
    const auto found = atlases_.find(name);
    return found != atlases_.end() ? found->second.get() : nullptr;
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
    TAtlas* icons = FindAtlas("assets/images/icons/");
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

void CQuest::ClearHand() {
    hand_.Reset(nullptr);
    if (GetCursorManager() != nullptr && GetCursorName() != "default") SetCursorByName("default");
}

std::string CQuest::GetEntityCursor(CBaseEntity* entity) {
    return entity != nullptr ? entity->GetValue("cursor_over") : std::string();
}

CBaseEntity* CQuest::FindEntity(const std::string& name) const {
    if (CBaseEntity* held = hand_.Get(); held != nullptr && held->GetName() == name) return held;
    if (activeView_ != nullptr)
        if (CBaseEntity* found = activeView_->FindEntity(name)) return found;
    for (const auto& view : views_)
        if (CBaseEntity* found = view->FindEntity(name)) return found;
    return nullptr;
}

void CQuest::PostEvent(const SQuestEvent& event, int queue) {
    if (queue >= 0 && queue < static_cast<int>(queues_.size())) queues_[queue].push_back(event);
}

const std::vector<SQuestEvent>& CQuest::PendingEvents(int queue) const {
    static const std::vector<SQuestEvent> none;
    return queue >= 0 && queue < static_cast<int>(queues_.size()) ? queues_[queue] : none;
}

void CQuest::CancelQuestMenuEvent() {
    auto& events = queues_[2];
    const auto found = std::find_if(events.begin(), events.end(),
                                    [](const SQuestEvent& event) { return event.type == "open_questmenu"; });
    if (found != events.end()) events.erase(found);
}

void CQuest::RegisterCommands(CLuaStatePool* pool, ILuaManager* manager) {
    RegisterScriptCommands(pool, static_cast<CQuest*>(manager));
}

void CQuest::CreateScript(const std::string& text) {
    CLuaStatePool pool(1);
    RegisterCommands(&pool, this);
    pool.RunInitChunk(text);
}

void CQuest::SetScriptText(const std::string& text) {
    script_.reset();
    scriptText_ = text;
    script_ = std::make_unique<TMScript<CQuest>>(this, &scriptText_, 1);
}

void CQuest::DeleteObject(const std::string&) {}

// Values, scripts, messages and the mini-game handshake.

void CQuest::DelayAction(const std::string&, const std::string&) {}
void CQuest::SetValue(const std::string& entity, const std::string& key, const std::string& value) {
    if (CBaseEntity* found = FindEntity(entity)) found->SetValue(key, value);
}

std::string CQuest::GetValue(const std::string& entity, const std::string& key) {
    const CBaseEntity* found = FindEntity(entity);
    return found != nullptr ? found->GetValue(key) : std::string();
}
void CQuest::SetViewValue(const std::string&, const std::string&, const std::string&) {}
std::string CQuest::GetViewValue(const std::string&, const std::string&) { return std::string(); }
void CQuest::Activise(const std::string&) {}

std::string CQuest::RunGlobal(const std::string& function, const std::string& argument1,
                              const std::string& argument2) {
    if (IsDryRun() || scriptText_.empty() || !ScriptDefinesFunction(script_.get(), function))
        return "false";
    CLuaStatePool* pool = script_->GetState();
    if (!argument1.empty()) pool->PushArgument(argument1);
    if (!argument2.empty()) pool->PushArgument(argument2);
    return pool->CallFunction(function, true);
}

std::string CQuest::RunGlobalView(const std::string&, const std::string&, const std::string&,
                                  const std::string&) {
    return "false";
}

void CQuest::PushMessage(const std::string& view, const std::string& luaText) {
    messages_.emplace_back(view, luaText);
}
void CQuest::InitMiniGame(const std::string&) {}
void CQuest::OnMiniFinish(const std::string&) {}

std::string CQuest::IsTutorSkipped() {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return "false";
    return settings->GetString("disable_tutor", "", settings->GetCurrentUser()) == "true" ? "true"
                                                                                         : "false";
}

void CQuest::ShowTutorConfirm() {}

// View navigation, films, sounds and music.

void CQuest::ShowFilm(const std::string&, const std::string&, const std::string&) {}
void CQuest::ShowFilmDouble(const std::string&, const std::string&, const std::string&,
                            const std::string&) {}
void CQuest::DeleteView(const std::string&) {}
void CQuest::OpenView(const std::string&, const std::string&) {}
void CQuest::OpenViewShot(const std::string&) {}
void CQuest::CloseView(const std::string&) {}
void CQuest::CloseViewInstant(const std::string&) {}
void CQuest::AddLoopSound(const std::string&, const std::string&, const std::string&,
                          const std::string&) {}
void CQuest::StopLoopSound(const std::string&, const std::string&, const std::string&) {}
void CQuest::SoundEvent(const std::string&, const std::string&) {}
void CQuest::SetMusic(const std::string&) {}
void CQuest::PlaySound(const std::string&) {}

// Entities, the hand, the inventory and hidden objects.

void CQuest::PutToCont(const std::string&, const std::string&) {}
std::string CQuest::Exist(const std::string&) { return "false"; }
void CQuest::PushFromHand() {}
std::string CQuest::GetHandName() { return std::string(); }
void CQuest::ToDiary(const std::string&, const std::string&) {}
void CQuest::PickObj(const std::string&, const std::string&, const std::string&) { pickMarker_ = "true"; }
void CQuest::CatchObj(const std::string&) {}
void CQuest::DeleteObj(const std::string& name) { DeleteObject(name); }
void CQuest::PutObj(const std::string&, const std::string&, const std::string&) {}
void CQuest::AcquireItem(const std::string&, const std::string&) {}
void CQuest::Collect(const std::string&) {}
void CQuest::AddItem(const std::string&) {}
void CQuest::HogReplace(const std::string&) {}
void CQuest::AddHogTool(const std::string&) {}
void CQuest::AddHogTask(const std::string&) {}
std::string CQuest::GetCurHog() { return std::string(); }

// Models, animations, clips and effects.

void CQuest::AttachController(const std::string&) {}
void CQuest::MoveLift(const std::string&, const std::string&) {}
void CQuest::SetModel(const std::string&, const std::string&) {}
void CQuest::SetModelRender(const std::string&, const std::string&, const std::string&) {}
void CQuest::PlaceTo(const std::string&, const std::string&) {}
void CQuest::SetEffect(const std::string&, const std::string&) {}
void CQuest::Show(const std::string&, const std::string&) {}
void CQuest::SetCenter(const std::string&, const std::string&, const std::string&) {}
void CQuest::GlueOn(const std::string&, const std::string&) {}
void CQuest::ShowAnimItem(const std::string&, const std::string&, const std::string&) {}
void CQuest::CloseAnimation(const std::string&) {}
void CQuest::LinkToAnim(const std::string&, const std::string&) {}
std::string CQuest::RunEffect(const std::string&, const std::string&, const std::string&) { return "true"; }
void CQuest::SetAnimator(const std::string&, const std::string&) {}
void CQuest::SetAnimation(const std::string&, const std::string&) {}
void CQuest::Animate(const std::string&) {}
void CQuest::NextAnim(const std::string&) {}
void CQuest::Terminate(const std::string&, const std::string&) {}
void CQuest::Revert(const std::string&, const std::string&) {}
void CQuest::SetViewEffect(const std::string&, const std::string&, const std::string&) {}
void CQuest::PlayClip(const std::string&) {}
void CQuest::StopClip(const std::string&) {}
void CQuest::PlayClipFB(const std::string&) {}
void CQuest::ShowLastClipFrame(const std::string&) {}

// The HUD, the diary, the Professor, talk and text.

void CQuest::SetText(const std::string&, const std::string&) {}
void CQuest::ScrollText(const std::string&) {}
void CQuest::AddTextFrase(const std::string&, const std::string&) {}
void CQuest::QuestTalk(const std::string&, const std::string&) {}
void CQuest::QuestTalkDialog(const std::string&, const std::string&) {}
void CQuest::AddProfFrase(const std::string&) {}
void CQuest::ShowProf(const std::string&, const std::string&, const std::string&) {}
void CQuest::ShowDiary() {}
void CQuest::AddPage(const std::string&, const std::string&) {}
void CQuest::ClearDiary() {}
void CQuest::AcquireDiary(const std::string&) {}
void CQuest::SetHogTextTaskColor(const std::string&, const std::string&) {}
std::string CQuest::GetSoulCount() { return "0"; }
void CQuest::AcquireMedalion(const std::string&) {}
void CQuest::CatchSoul() {}
