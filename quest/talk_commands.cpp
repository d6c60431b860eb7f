// The script commands of the talk box and the talk dialogs, the Professor, the medallion and the
// colour of a text task in the hidden-object list. Every command that changes anything does
// nothing during a dry run; GetSoulCount answers then too.
#include <memory>
#include <string>

#include "media/atlas.h"
#include "media/sound_effect.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/item_movers.h"
#include "scene/visual.h"
#include "screens/hidden_panel.h"
#include "screens/hog_task_list.h"
#include "screens/quest_hud.h"
#include "screens/soul_catcher.h"
#include "screens/text_task.h"
#include "ui/window_manager.h"

void CQuest::QuestTalk(const std::string& text, const std::string&) {
    if (IsDryRun() || hud_ == nullptr) return;
    // One talk line per press: the flag is cleared by the next press the HUD or a
    // hidden-object view handles.
    if (talkShown_ || hud_->IsTalkDialogRunning()) return;
    talkShown_ = true;
    hud_->ShowTalk(text);
}

void CQuest::QuestTalkDialog(const std::string& dialog, const std::string& item) {
    if (IsDryRun() || hud_ == nullptr || hud_->IsTalkDialogRunning()) return;
    hud_->HideTalk();
    hud_->StartTalkDialog(dialog, item);
}

void CQuest::AddProfFrase(const std::string& phrase) {
    if (IsDryRun() || hud_ == nullptr) return;
    hud_->AddProfessorPhrase(phrase);
}

void CQuest::ShowProf(const std::string& first, const std::string& second, const std::string& third) {
    if (IsDryRun() || hud_ == nullptr) return;
    hud_->ShowProfessor(first, second, third);
    // Under a dialog the Professor plays on at once, so that it is already there when the
    // dialog closes.
    if (GetTopOpenWindow() != this)
        for (int i = 0; i < 100; ++i) hud_->Update(0.1f);
}

void CQuest::SetHogTextTaskColor(const std::string& task, const std::string& colour) {
    if (IsDryRun() || hiddenPanel_ == nullptr) return;
    CHogContent* list = hiddenPanel_->GetHogList();
    if (list == nullptr) return;
    if (auto* text = DynamicCast<CTextTask>(list->FindShownTask(task))) text->SetColor(colour);
}

std::string CQuest::GetSoulCount() {
    const CSoulCatcher* catcher = hud_ != nullptr ? hud_->GetSoulCatcher() : nullptr;
    return std::to_string(catcher != nullptr ? catcher->GetSoulCount() : 0);
}

void CQuest::AcquireMedalion(const std::string& entity) {
    if (IsDryRun()) return;
    FlyEntityToHudLayer(entity, "medalion", &CQuest::OnMedallionAcquired);
}

void CQuest::OnMedallionAcquired() {
    if (hud_ == nullptr) return;
    hud_->AcquireMedallion();
    AddEffect(std::make_unique<CSoundEffect>("item_in_panel4"));
}

void CQuest::CatchSoul() {
    if (IsDryRun() || hud_ == nullptr) return;
    CSoulCatcher* catcher = hud_->GetSoulCatcher();
    if (catcher == nullptr || !catcher->IsAcquired() || !catcher->IsHolding()) return;
    catcher->ReleaseHand();
    catcher->StartCatch();
}
