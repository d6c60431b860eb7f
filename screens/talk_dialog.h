// The talk-dialog player: it plays its sentences in the HUD's talk box (CQuestTalk,
// scene/talk_effects.h).
//
// CTalkDialogPlayer reads the dialogs of "dialogs.xml" (root "DIALOGS",
// "QUESTTALKDIALOG" with "id", "SENTENCE" with "string_id" and "color") and plays one at a time
// in the bubble, one sentence per click. While a dialog runs the quest's current panel may not
// slide in; the click after the last sentence ends the dialog: the box hides, the panel may slide
// in again, the item named at the start is acquired and the active view's "OnDialogComplete"
// runs with the dialog's id.
#pragma once

#include <string>
#include <vector>

#include "foundation/rect.h"
#include "scene/talk_effects.h"

class CQuest;

struct SQuestTalkSentence {
    std::string stringId;
    std::string colour;
};

struct SQuestTalkDialog {
    std::string id;
    std::vector<SQuestTalkSentence> sentences;
    std::size_t current = 0;
    bool finished = false;

    void Reset() {
        current = 0;
        finished = false;
    }
    // The current sentence, then the next one becomes current; finished once the last was
    // taken. Without sentences: an empty sentence, finished.
    SQuestTalkSentence NextSentence();
    bool IsFinished() const { return finished; }
};

class CTalkDialogPlayer {
public:
    CTalkDialogPlayer(CQuest* quest, CQuestTalk* talk, const std::string& path);

    void LoadDialogs(const std::string& path);
    // An unknown id does nothing.
    void StartDialog(const std::string& id, const std::string& item);
    // The next sentence (true), or the end of the dialog (false): the bubble hides, the item is
    // handed over and the active view's "OnDialogComplete" runs with the dialog's id.
    bool OnClick(TPoint point);
    bool IsRunning() const { return running_; }
    const std::vector<SQuestTalkDialog>& GetDialogs() const { return dialogs_; }

private:
    void ShowSentence(const SQuestTalkSentence& sentence);

    CQuest* quest_;
    CQuestTalk* talk_;
    std::vector<SQuestTalkDialog> dialogs_;
    std::string path_;   // the dialog file
    bool read_ = false;  // it was found
    std::size_t current_ = 0;
    bool running_ = false;
    std::string item_;
};
