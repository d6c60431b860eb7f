// CQuest: the window of one location.
//
// The least the shell needs until the quest engine is built: the current game quest, its
// event queues, the close request, and the process-wide script-call and view-switch flags.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "quest/quest_event.h"
#include "ui/window.h"

// Number of script calls in progress; the window procedure defers a close while it is above 0.
extern int ScriptCallDepth;
// Set while a full view switch is in progress.
extern unsigned char ViewSwitchFlag;

class CQuest : public TWindow {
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

    void Update(float seconds) override;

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

protected:
    // The main-menu quest is never registered as the current game quest.
    struct NotRegistered {};
    explicit CQuest(NotRegistered);

private:
    bool registered_ = false;
    bool closeRequested_ = false;
    std::array<std::vector<SQuestEvent>, 3> queues_;
};
