/*
 * Adds up frame time until a delay is reached, then hands the script text to a quest; OnFinish
 * serves both the timed end and an early one, and fired_ tells them apart.
 */
#include "scene/delay.h"

#include "quest/quest.h"
#include "quest/view.h"

CDelay::CDelay(CQuest* quest, const std::string& action, float seconds) : action_(action), delay_(seconds) {
    if (quest != nullptr) view_.Reset(quest->GetActiveView());
}

void CDelay::Update(float dt) {
    elapsed_ += dt;
    if (delay_ <= elapsed_) {
        // Set before OnFinish, which would otherwise queue the text as a message instead of
        // running it.
        fired_ = true;
        OnFinish();
        SetFinished(true);
    }
}

void CDelay::OnFinish() {
    if (IsFinished()) return;
    // Finished before the action runs: the action may flush the list this delay is in.
    SetFinished(true);
    CQuest* current = CQuest::GetCurrent();
    IView* view = view_.Get();
    if (view == nullptr && current != nullptr) view = current->GetActiveView();
    CQuest* quest = view != nullptr && view->GetQuest() != nullptr ? view->GetQuest() : current;
    if (quest == nullptr) return;
    if (fired_)
        quest->CreateScript(action_);
    else if (view != nullptr)
        quest->PushMessage(view->GetName(), action_);
}
