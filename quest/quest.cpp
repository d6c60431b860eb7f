#include "quest/quest.h"

#include <algorithm>

#include "app/application.h"
#include "foundation/settings.h"
#include "platform/win32_window.h"

int ScriptCallDepth = 0;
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
}

CQuest* CQuest::GetCurrent() { return currentQuest; }

void CQuest::Load(const std::string&) {}

void CQuest::Update(float) {
    if (closeRequested_ && ScriptCallDepth == 0) {
        closeRequested_ = false;
        if (HWND window = GetMainWindow()) PostMessageA(window, WM_CLOSE, 0, 0);
    }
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
