// CPunishment: the misclick-penalty window of a game location. The HUD builds one and keeps it;
// a run of misclicks shows it as a top window (CQuestHud::ShowPunishment), the window manager's
// until it ends and goes back to the HUD. While it runs, the
// pointer is locked hidden, so every mouse event is dropped: the player waits out the penalty.
//
// The window is a dialog of the folder "assets/dialogs/punishment/" (its "layers.xml" and
// "animator.xml"). Start plays the animation "show"; when "show" has stopped playing (at the
// next update when the folder has none) the window ends: the pointer is unlocked, the cursor
// "default" chosen again and the window leaves the top windows for the HUD, to be shown again
// later.
#pragma once

#include "ui/dialog.h"

class CQuest;

class CPunishment : public TDialog {
public:
    ENGINE_TYPE(CPunishment, TDialog)
    static constexpr const char* kFolder = "assets/dialogs/punishment/";

    explicit CPunishment(CQuest* quest);
    // A running penalty releases the pointer.
    ~CPunishment() override;

    // Locks the pointer hidden and starts "show". A penalty that runs already starts over.
    void Start();
    // The dialog's update; then the end once the show sequence has stopped.
    void Update(float seconds) override;

    bool IsRunning() const { return running_; }
    CQuest* GetQuest() const { return quest_; }
    // Told by a HUD that goes while the penalty runs: the window closes (and is deleted) when it
    // ends rather than going back to the HUD.
    void CloseWhenEnded() { closeWhenEnded_ = true; }

private:
    void End();

    CQuest* quest_;
    bool running_ = false;
    bool closeWhenEnded_ = false;
};
