// The quest operations of the front end: the main-menu form of the quest, the script commands
// PlaySound and ShowTutorConfirm, and the tutorial question's answer.
#include <memory>

#include "foundation/error_log.h"
#include "foundation/settings.h"
#include "media/sound.h"
#include "media/sound_effect.h"
#include "quest/quest.h"
#include "screens/main_menu.h"
#include "ui/button.h"
#include "ui/window_manager.h"

CQuest::CQuest(CQuestMenuFlavour) : CQuest(NotRegistered{}) {
    autoHint_ = false;
    closeRequested_ = false;
    dryRun_ = false;
    ViewOpeningFlag = 1;
}

void CQuest::PlaySound(const std::string& sound) {
    if (IsDryRun() || GetTopOpenWindow() != this) return;
    // Straight into the list: the loading filter of AddEffect does not apply to sounds.
    effects_.push_back(std::make_unique<CSoundEffect>(sound));
}

void CQuest::PlayScriptSound(const std::string& sound) {
    if (IsDryRun() || GetTopOpenWindow() != this) return;
    PlaySound(sound);
    // PlaySound has just appended the sound's effect.
    const auto* played = static_cast<const CSoundEffect*>(effects_.back().get());
    if (played != nullptr && (played->GetChannel() == nullptr || !played->GetChannel()->HasStream()))
        LogErrorOnce("The sound " + QuoteLoggedName(sound) + " that a script plays cannot be read");
}

void CQuest::ShowTutorConfirm() {
    TSettings* settings = GetSettings();
    const std::string mode =
        settings != nullptr ? settings->GetString("game_mode_" + settings->GetCurrentUser(), "default") : "default";
    if (IsDryRun() || mode == "expert") return;
    OpenConfirmMenu("show_tutor", std::make_unique<EnterCallBack<CQuest>>(this, &CQuest::OnTutorAnswer), true);
}

bool CQuest::OnTutorAnswer(const std::string& answer) {
    if (answer == "yes") {
        RunGlobal("OnTutorStart", "", "");
    } else if (TSettings* settings = GetSettings()) {
        settings->SetString("disable_tutor", "true", settings->GetCurrentUser());
    }
    return true;
}
