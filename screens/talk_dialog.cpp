/*
 * Reads talk dialogs from a file and plays one of them, a sentence per click. StartDialog rewinds
 * the chosen dialog and shows its first sentence; OnClick shows the next one, or closes the dialog
 * once the last has been taken. The place within a dialog is kept in its record in dialogs_, while
 * current_ tells which record is playing.
 */
#include "screens/talk_dialog.h"

#include "foundation/error_log.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "screens/panel.h"

// With two sentences the first call returns number 0; the second returns number 1 and already sets
// finished. A dialog thus counts as finished while its last sentence is on screen, and the next
// click ends it. Further calls repeat the last sentence.
SQuestTalkSentence SQuestTalkDialog::NextSentence() {
    if (sentences.empty()) {
        finished = true;
        return {};
    }
    SQuestTalkSentence sentence = current < sentences.size() ? sentences[current] : sentences.back();
    if (current < sentences.size()) ++current;
    if (current >= sentences.size()) finished = true;
    return sentence;
}

CTalkDialogPlayer::CTalkDialogPlayer(CQuest* quest, CQuestTalk* talk, const std::string& path)
    : quest_(quest), talk_(talk) {
    LoadDialogs(path);
}

void CTalkDialogPlayer::LoadDialogs(const std::string& path) {
    TXmlNode document;
    path_ = path;
    // Lets StartDialog tell an unreadable file from an absent talk. A file that loads but has
    // another root leaves this true, so its talks are reported as absent.
    read_ = document.Load(path);
    TXmlNode* root = nullptr;
    // The document's first element must be "DIALOGS".
    if (!document.NextChild(root) || !root->IsName("DIALOGS")) return;
    TXmlNode* dialog = nullptr;
    while (root->NextChild(dialog)) {
        if (!dialog->IsName("QUESTTALKDIALOG")) continue;
        SQuestTalkDialog record;
        record.id = dialog->GetAttribute("id");
        TXmlNode* sentence = nullptr;
        while (dialog->NextChild(sentence))
            if (sentence->IsName("SENTENCE"))
                record.sentences.push_back({sentence->GetAttribute("string_id"), sentence->GetAttribute("color")});
        dialogs_.push_back(std::move(record));
    }
}

void CTalkDialogPlayer::ShowSentence(const SQuestTalkSentence& sentence) {
    if (talk_ == nullptr) return;
    talk_->SetClickToClose(true);
    // A sentence without a colour leaves the box in the colour set before it.
    if (!sentence.colour.empty()) talk_->SetTextColor(sentence.colour);
    GetNamedText(sentence.stringId);  // an id the string table lacks is named in the error log
    talk_->Show(sentence.stringId);
}

void CTalkDialogPlayer::StartDialog(const std::string& id, const std::string& item) {
    std::size_t index = 0;
    while (index < dialogs_.size() && dialogs_[index].id != id) ++index;
    if (index == dialogs_.size()) {
        // Leaves before any state has changed, so a dialog that is already running goes on.
        LogErrorOnce(read_ ? "The talk " + QuoteLoggedName(id) + " is not in " + path_
                           : "The dialog file " + path_ + " cannot be read; the talk " + QuoteLoggedName(id) + " says nothing");
        return;
    }
    // A dialog that replaces a running one takes its line out of the box first: the box would
    // keep the old line on screen and refuse the new one while the old one fades in.
    if (running_ && talk_ != nullptr) talk_->Hide();
    current_ = index;
    running_ = true;
    item_ = item;
    dialogs_[index].Reset();
    ShowSentence(dialogs_[index].NextSentence());
    if (auto* panel = DynamicCast<IPanel>(quest_ != nullptr ? quest_->GetPanel() : nullptr)) panel->DisableShow();
}

bool CTalkDialogPlayer::OnClick(TPoint) {
    if (current_ >= dialogs_.size()) return false;
    SQuestTalkDialog& dialog = dialogs_[current_];
    if (dialog.IsFinished()) {
        if (talk_ != nullptr) talk_->Hide();
        if (auto* panel = DynamicCast<IPanel>(quest_ != nullptr ? quest_->GetPanel() : nullptr)) panel->AllowShow();
        running_ = false;
        // Copied, and running_ cleared beforehand, in case the calls below start another dialog:
        // that would overwrite item_, and its own running_ must stay set.
        const std::string item = item_;
        const std::string id = dialog.id;
        if (quest_ != nullptr && !item.empty()) quest_->AcquireItem(item, "");
        if (IView* view = quest_ != nullptr ? quest_->GetActiveView() : nullptr) view->RunScript("OnDialogComplete", id, "");
        return false;
    }
    const SQuestTalkSentence sentence = dialog.NextSentence();
    if (talk_ != nullptr) talk_->Hide();
    ShowSentence(sentence);
    return true;
}
