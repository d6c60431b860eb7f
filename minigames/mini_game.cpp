/*
 * Takes a game from its start through a win or a skip to its save and reload. Init raises the
 * rules box and the skip button. A win calls Complete, which starts the win effect and answers
 * false until the player's profile records that effect; a later call then marks the game done and
 * runs the script's "OnReady". The initialised and done flags live twice, as members for quick
 * tests and as view values for the saves, so both are written together. LoadChildren and Save form
 * a pair: element copies kept by the first are written by the second.
 */
#include "minigames/mini_game.h"

#include <algorithm>
#include <cstdio>

#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "quest/quest.h"
#include "quest/script.h"
#include "scene/mini_game_effects.h"
#include "scene/visual.h"
#include "screens/panel.h"
#include "screens/quest_hud.h"

namespace {

// The same index plays again only after more than this many milliseconds.
constexpr std::uint32_t kSoundRepeatMs = 50;

bool CheatsEnabled() {
    if (IsDeveloperMode()) return true;
    return GetText("enable_cheats") == "yes";
}

std::string ProfileString(const std::string& key) {
    const TSettings* settings = GetSettings();
    return settings != nullptr ? settings->GetString(key, "", settings->GetCurrentUser()) : std::string();
}

IPanel* PanelOf(CQuest* quest) { return quest != nullptr ? DynamicCast<IPanel>(quest->GetPanel()) : nullptr; }

// One value for the whole process, not one per quest; it changes even when the quest has no HUD.
bool hudSkipModeRequest = false;

}  // namespace

// ---- The calls into the quest HUD ----

void SetHudSkipMode(CQuest* quest, bool skip) {
    hudSkipModeRequest = skip;
    if (CQuestHud* hud = quest != nullptr ? quest->GetHud() : nullptr) hud->SetSkipMode(skip);
}

bool GetHudSkipModeRequest() { return hudSkipModeRequest; }

void RunHudCheatFill(CQuest* quest) {
    if (CQuestHud* hud = quest != nullptr ? quest->GetHud() : nullptr) hud->CheatFillAll();
}

CMiniGame* PlayableMiniGame(IView* view) {
    auto* game = DynamicCast<CMiniGame>(view);
    return game != nullptr && game->IsInitialized() && !game->IsComplete() ? game : nullptr;
}

// ---- CMiniGame ----

CMiniGame::CMiniGame(TXmlNode& definition, CQuest* quest, TAtlas* atlas)
    : CView(definition, quest, atlas), stateNode_(std::make_unique<TXmlNode>()) {
    SetKind(definition.GetName());
    // The locked flag has no view value, so a reloaded game starts unlocked unless its loading
    // locks it.
    initialized_ = GetValue("is_init") == "true";
    done_ = GetValue("is_done") == "true";
}

CMiniGame::~CMiniGame() {
    stateNode_.reset();
    // A channel's destructor removes its end callback before it frees the stream, so no end of
    // a freed channel is reported.
    playingSounds_.clear();
}

void CMiniGame::Init() {
    if (quest_ != nullptr && (quest_->GetCurrentView() == this || quest_->GetActiveView() == this)) ShowHint();
    initialized_ = true;
    SetValue("is_init", "true");
}

bool CMiniGame::Complete() {
    // Without a settings store the win cannot be recorded, and a win effect would only start
    // the next one when it ends: the game is then completed at once.
    if (GetSettings() != nullptr && ProfileString("eff_done_" + GetName()) != "true") {
        // Each call made before the profile string is "true" adds another effect, so a game must
        // not call this on every frame after its win.
        AddEffect(std::make_unique<CMiniFinish>(this), true);
        return false;
    }
    if (GetValue("is_done") != "true") {
        // Flag and value are set before the script runs, so a call back into Complete from
        // "OnReady" finds the game done and does not run the function again.
        done_ = true;
        SetValue("is_done", "true");
        HideHint();
        RunViewFunction("OnReady");
    }
    return true;
}

bool CMiniGame::FinishHook(bool) { return false; }

bool CMiniGame::Skip() {
    locked_ = true;
    return true;
}

bool CMiniGame::SkipGame() {
    // The qualified call bypasses virtual dispatch, so an override that would touch the board does
    // not run for a malformed game.
    if (malformed_) return CMiniGame::Skip();
    return Skip();
}

void CMiniGame::ShowHint() {
    const std::string textId = GetName() + "hint";
    // An existing box is given the new text instead of a second box being added; a view named
    // "pipes" asks for the text "pipeshint".
    if (CMiniHint* hint = CMiniHint::GetCurrent()) hint->ShowText(textId);
    else AddEffect(std::make_unique<CMiniHint>(textId), false);
    SetHudSkipMode(quest_, true);
    if (IPanel* panel = PanelOf(quest_)) {
        panel->DisableDraw();
        panel->DisableShow();
    }
}

void CMiniGame::HideHint() {
    if (CMiniHint* hint = CMiniHint::GetCurrent()) hint->HideText();
    SetHudSkipMode(quest_, false);
    if (IPanel* panel = PanelOf(quest_)) {
        panel->EnableDraw();
        panel->AllowShow();
    }
}

void CMiniGame::AddSound(int index, const std::string& file) { sounds_.emplace(index, SSound{file, 0}); }

void CMiniGame::PlaySound(int index, int tag) {
    playingSounds_.erase(std::remove_if(playingSounds_.begin(), playingSounds_.end(),
                                        [](const auto& channel) { return channel == nullptr || !channel->IsPlaying(); }),
                         playingSounds_.end());
    // Tag 0 leaves the remembered tag alone: after the tags 5, 0, 5 the last call is still a
    // repeat and returns.
    if (tag != 0) {
        if (tag == lastSoundTag_) return;
        lastSoundTag_ = tag;
    }
    // Indices must run from 0 without gaps: with sounds 0 and 2 registered the size is 2, so index
    // 2 is refused although the table holds it.
    if (index < 0 || index >= static_cast<int>(sounds_.size())) return;
    const auto entry = sounds_.find(index);
    if (entry == sounds_.end()) return;
    const std::uint32_t now = GetTimeMs();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms,
    // still a repeat.
    if (now - entry->second.lastPlay <= kSoundRepeatMs) return;
    TAssetMap* assets = TResourceManager::Get() != nullptr ? GetAssetMap() : nullptr;
    std::unique_ptr<TSoundChannel> channel(assets != nullptr ? assets->GetSound(entry->second.file) : nullptr);
    if (channel == nullptr || !channel->HasStream()) return;
    entry->second.lastPlay = now;
    // The quest's sound callback stops the channel at the end of its stream.
    channel->SetEndCallback(quest_);
    channel->Play();
    // The list takes ownership; left in the local pointer, the channel would be destroyed on
    // return and the sound cut off.
    playingSounds_.push_back(std::move(channel));
}

bool CMiniGame::OnKeyDown(int key) {
    if (!CheatsEnabled()) return true;
    if (key == kCompleteKey) Complete();
    else if (key == kFillKey && !done_ && !initialized_) RunHudCheatFill(quest_);
    return true;
}

void CMiniGame::OnOpen() {
    CView::OnOpen();
    if (!done_ && quest_ != nullptr && ProfileString("eff_done_" + GetName()) == "true") quest_->OnMiniFinish(GetName());
}

void CMiniGame::Save(TXmlNode& element) {
    CView::Save(element);
    if (stateNode_->IsName("MINI"))
        if (TXmlNode* copy = element.AddChild("MINI")) CopyXmlNode(*copy, *stateNode_);
    for (const auto& piece : pieceElements_)
        if (TXmlNode* copy = element.AddChild(piece->GetName())) CopyXmlNode(*copy, *piece);
}

// Needs a call from the derived constructor: there LoadElement resolves to the game's own
// override, while in the CMiniGame constructor it would reach the base version, which takes
// nothing.
void CMiniGame::LoadChildren(TXmlNode& element) {
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        if (child->IsName("MINI")) {
            // With several "MINI" children the last one stays.
            stateNode_ = std::make_unique<TXmlNode>();
            CopyXmlNode(*stateNode_, *child);
        }
        if (LoadElement(*child)) {
            // The copy is taken after LoadElement, so a change that call makes to the element is
            // saved with it.
            auto copy = std::make_unique<TXmlNode>();
            CopyXmlNode(*copy, *child);
            pieceElements_.push_back(std::move(copy));
        }
    }
    SortEntities();
}

bool CMiniGame::LoadElement(TXmlNode&) { return false; }

bool CMiniGame::RunViewFunction(const std::string& name) {
    if (!ScriptMentionsFunction(GetScript(), name)) return false;
    return RunScript(name, std::string(), std::string());
}

void CMiniGame::MarkMalformed(const std::string& reason) {
    if (!malformed_) {
        std::fprintf(stderr, "Mini-game view %s: %s; the game cannot be played and can only be skipped\n",
                     GetName().c_str(), reason.c_str());
        std::fflush(stderr);
    }
    malformed_ = true;
    locked_ = true;
}

std::unique_ptr<CVisual> CMiniGame::MakeEntityVisual() {
    auto visual = std::make_unique<CVisual>();
    visual->SetAtlas(GetAtlas());
    visual->CreateEntitySprite();
    return visual;
}

std::unique_ptr<CVisual> CMiniGame::MakeLayerVisual(const std::string& item, const std::string& what) {
    std::unique_ptr<CVisual> visual = MakeEntityVisual();
    if (!what.empty()) RequireLayer(item, what);
    AttachEntityTo(item, visual.get(), std::string());
    return visual;
}

bool CMiniGame::RequireLayer(const std::string& name, const std::string& what) {
    // A view without an atlas counts as missing the layer.
    if (atlas_ != nullptr && atlas_->FindLayer(name) != nullptr) return true;
    MarkMalformed(what + " \"" + name + "\" is not in the layout");
    return false;
}

bool CMiniGame::RequireEntity(const std::string& name, const std::string& what) {
    if (FindEntity(name) != nullptr) return true;
    MarkMalformed(what + " \"" + name + "\" is missing");
    return false;
}
