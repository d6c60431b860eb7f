// The script commands for values, scripts, messages and the mini-game handshake, the one-shot
// script runs behind queued texts, the pending activations, and AcquireItem, which opens the
// item popup.
//
// The binding skips every changing command during a dry run (quest/script_commands.cpp); the
// reading ones answer as usual. Mini-games call some of these handlers directly.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "minigames/mini_game.h"
#include "quest/quest.h"
#include "screens/quest_hud.h"
#include "quest/script.h"
#include "quest/view.h"
#include "scene/base_entity.h"
#include "scene/delay.h"
#include "screens/item_popup.h"
#include "ui/window_fader.h"

namespace {

// The attribute of the VALUELIST tree stored under the entry in the current player's profile
// ("" when the tree lacks it); nothing without the entry.
std::optional<std::string> StoredViewValue(const std::string& entry, const std::string& key) {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return std::nullopt;
    std::uint32_t size = 0;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> bytes(
        settings->GetBinary(entry, size, settings->GetCurrentUser()), &std::free);
    if (bytes == nullptr) return std::nullopt;
    TXmlNode values;
    values.Attach(bytes.get(), size);
    return values.HasRecord() ? values.GetAttribute(key) : std::string();
}

// A view-script call of a function the text only mentions (a call, a comment) would end the
// process: such a name is not called.
bool RunDefinedViewFunction(IView* view, const std::string& function, const std::string& argument1,
                            const std::string& argument2) {
    if (!ScriptMentionsFunction(view->GetScript(), function)) return false;
    return view->RunScript(function, argument1, argument2);
}

}  // namespace

void CQuest::CreateScript(const std::string& text) {
    CLuaStatePool pool(1);
    RegisterCommands(&pool, this);
    pool.RunInitChunk(text);
}

void CQuest::DelayAction(const std::string& seconds, const std::string& luaText) {
    // Straight into the list: a delay is taken also while a location loads or a view opens.
    effects_.push_back(std::make_unique<CDelay>(this, luaText, StringToFloat(seconds)));
}

void CQuest::SetValue(const std::string& entity, const std::string& key, const std::string& value) {
    if (CBaseEntity* found = FindEntity(entity)) found->SetValue(key, value);
}

std::string CQuest::GetValue(const std::string& entity, const std::string& key) {
    const CBaseEntity* found = FindEntity(entity);
    return found != nullptr ? found->GetValue(key) : std::string();
}

void CQuest::SetViewValue(const std::string& view, const std::string& key, const std::string& value) {
    if (IView* found = FindView(view)) found->SetValue(key, value);
}

std::string CQuest::GetViewValue(const std::string& view, const std::string& key) {
    if (IView* found = FindView(view)) return found->GetValue(key);
    // A deleted view's values are stored apart in the profile.
    if (std::optional<std::string> stored = StoredViewValue(view + "_values", key)) return *stored;
    // Any other view that is not loaded keeps its values in its saved definition (the only
    // definitions marked "loaded"); one that was never loaded has none.
    TXmlNode* definition = FindDefinition(view);
    if (definition != nullptr && definition->GetAttribute("loaded") == "true") return definition->GetAttribute(key);
    return std::string();
}

void CQuest::Activise(const std::string& view) {
    if (IView* loaded = FindView(view)) {
        if (loaded->GetValue("active") == "false") loaded->SetValue("active", "true");
        return;
    }
    if (std::find(activations_.begin(), activations_.end(), view) == activations_.end()) activations_.push_back(view);
}

void CQuest::ApplyPendingActivation(const std::string& view) {
    const auto found = std::find(activations_.begin(), activations_.end(), view);
    if (found == activations_.end()) return;
    if (IView* loaded = FindView(view); loaded != nullptr && loaded->GetValue("active") == "false")
        loaded->SetValue("active", "true");
    activations_.erase(found);
}

std::string CQuest::RunGlobal(const std::string& function, const std::string& argument1,
                              const std::string& argument2) {
    if (IsDryRun() || scriptText_.empty() || !ScriptDefinesFunction(script_.get(), function)) return "false";
    CLuaStatePool* pool = script_->GetState();
    if (!argument1.empty()) pool->PushArgument(argument1);
    if (!argument2.empty()) pool->PushArgument(argument2);
    return pool->CallFunction(function, true);
}

std::string CQuest::RunGlobalView(const std::string& view, const std::string& function,
                                  const std::string& argument1, const std::string& argument2) {
    if (IsDryRun()) return "false";
    IView* found = FindView(view);
    if (found == nullptr) return "false";
    return RunDefinedViewFunction(found, function, argument1, argument2) ? "true" : "false";
}

void CQuest::PushMessage(const std::string& view, const std::string& luaText) {
    messages_.emplace_back(view, luaText);
}

void CQuest::InitMiniGame(const std::string& view) {
    if (auto* game = DynamicCast<CMiniGame>(FindView(view))) game->Init();
}

void CQuest::OnMiniFinish(const std::string& view) {
    auto* game = DynamicCast<CMiniGame>(FindView(view));
    if (game == nullptr || game->FinishHook(true)) return;
    game->Complete();
    RunDefinedViewFunction(game, "OnClose", "", "");
}

std::string CQuest::IsTutorSkipped() {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return "false";
    return settings->GetString("disable_tutor", "", settings->GetCurrentUser()) == "true" ? "true" : "false";
}

void CQuest::AcquireItem(const std::string& item, const std::string& second) {
    acquireMarker_ = "true";
    if (IsDryRun()) return;
    if (hud_ != nullptr) hud_->CloseTopDialog();
    // The fader makes itself the quest's child, which owns it from then on; it owns the popup.
    auto* fader = new TDialogFader(FaderFilePath("mini_view.xml"), this);
    fader->AddPending(std::make_unique<CGetItem>(this, item, second));
    fader->Show();
}
