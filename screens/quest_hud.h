// CQuestHud: the in-game head-up display of one location. The game quest creates one, keeps it
// for its whole life and forwards to it its update, mouse presses, releases and moves, its
// drawing after its children and its state saving.
//
// The HUD is itself an animator: the layout of the panel atlas (assets/dialogs/panel/) and the
// models of "panel.xml", the buttons "menu", "book" and "medalion", the hint/skip button, the
// caption "_$hint" and the diary book models. It owns the talk bubble, the talk-dialog player,
// the soul catcher and the diary window. Its book operations (the diary opening and closing,
// pages added by scripts) live here; the commands its buttons send go to CQuest::OnHudCommand
// (quest/hud_commands.cpp).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "foundation/rect.h"
#include "foundation/screen_size.h"
#include "foundation/vector.h"
#include "ui/window_ref.h"

class CClipAnimModel;
class CHintButton;
class CPunishment;
class CQuest;
class CQuestTalk;
class CSoulCatcher;
class CTalkDialogPlayer;
class Diary;
class IButton;
class Professor;
class TAtlas;
class TWindowFader;

class CQuestHud : public CAnimator {
public:
    static constexpr const char* kPanelFolder = "assets/dialogs/panel/";
    // Shift models whose |x| is at most this stay where they are when the visible width changes;
    // the others move in or out by it.
    static constexpr float kRelayoutShift = 128.0f;

    explicit CQuestHud(CQuest* quest);
    ~CQuestHud() override;
    CQuestHud(const CQuestHud&) = delete;
    CQuestHud& operator=(const CQuestHud&) = delete;

    // "pos.h" := p, then an update by 0.
    void SetPosition(TPoint p);
    // A HUD button over the panel atlas (else the buttons folder's atlas) whose click runs
    // CQuest::OnHudCommand with its name; shown on the model (the name when empty). Sounds only
    // with letters and files.
    void AddButton(const std::string& name, const std::string& model, const std::string& picture,
                   const std::string& soundLetters, const std::vector<std::string>* soundFiles);
    // The text model shows the string-table text of the id, in a copy of the style sized to the
    // panel atlas's layer of the model's name.
    void SetButtonText(const std::string& model, const std::string& textId, const std::string& style, bool bold,
                       bool italic);

    void Update(float dt);
    // The visible width changed to width: the shift models move (see the .cpp). Update calls it
    // with the narrower of the back buffer and the viewport.
    void Relayout(int width);
    bool OnMouseDown(TPoint p);
    bool OnMouseUp(TPoint p);
    // The cursor over the scene's bottom ("arrow_down" over the arrow area); always true.
    bool ChooseCursor(TPoint p);
    void Draw();
    // The player's entries "diary", "hint" and "soulcatcher".
    void Save();

    TVec2 GetMedallionPoint() const;
    TVec2 GetPanelPoint() const;
    void OnItemArrived() {}
    void RelayoutTexts();
    void SetSkipMode(bool skip);
    // A hint was spent: the button recharges (in 2 s with quick) and the sound "hint" plays;
    // nothing during the relax mode's automatic hint.
    void StartHintRecharge(bool quick);
    // The same, as the hint search and the views call it once a hint has pointed somewhere.
    void StartHintDelay(bool quick) { StartHintRecharge(quick); }
    bool IsHintReady() const;
    // The developer fill: both charges full, the medallion and the diary acquired.
    void CheatFillAll();
    CSoulCatcher* GetSoulCatcher() const { return soulCatcher_.get(); }

    void ShowTalk(const std::string& text);
    void HideTalk();
    void StartTalkDialog(const std::string& id, const std::string& item);
    bool IsTalkDialogRunning() const;
    void DismissTalk();
    bool IsTalkVisible() const;

    // Nothing without a Professor window: the HUD makes one when the data has
    // "assets/effects/professor.xml".
    void ShowProfessor(const std::string& text, const std::string& item, const std::string& extra);
    void AddProfessorPhrase(const std::string& text);

    void ResetMisclicks() { misclicks_ = 0; }
    // One more misclick; the fifth shows the penalty window. The game itself counts none: a
    // press that no entity takes has no effect.
    void CountMisclick();
    // The count starts over and the penalty window runs as a top window.
    void ShowPunishment();

    // The diary book.
    void ShowBook();
    void HideBook();
    void AcquireDiary();
    void AcquireMedallion();
    void ClearDiary();
    // The page enters the diary; with open the diary opens, else the book shows and waits.
    void AddDiaryPage(const std::string& name, bool open);
    // The diary in a modal pause fader "diary" of "mini_view.xml", once acquired, while the
    // quest is the top window and no view is opening.
    void OpenDiary();
    // "diary_hide" while the diary's fader is shown.
    void CloseDiary();
    // The diary's fader is asked to hide.
    void CloseDiaryDialog();
    void CloseTopDialog() { CloseDiaryDialog(); }
    bool HitTestBookButton(TPoint p) const;

    CQuest* GetQuest() const { return quest_; }
    Diary* GetDiary() const { return diary_.get(); }
    CPunishment* GetPunishment() const;
    // The penalty window comes back when its run has ended, kept for the next penalty.
    void KeepPunishment(std::unique_ptr<CPunishment> window);
    CHintButton* GetHintButton() const { return hintButton_; }
    CQuestTalk* GetTalk() const { return talk_.get(); }
    CTalkDialogPlayer* GetTalkPlayer() const { return talkPlayer_.get(); }
    Professor* GetProfessor() const { return professor_.get(); }
    const std::vector<std::unique_ptr<IButton>>& GetButtons() const { return buttons_; }
    IButton* FindButton(const std::string& name) const;
    bool IsBookPending() const { return bookPending_; }
    const TRect& GetArrowRect() const { return arrowRect_; }
    int GetLastWidth() const { return lastWidth_; }
    int GetMisclicks() const { return misclicks_; }

private:
    void SetFloat(const std::string& path, float value);
    // The strip of the quest panel's content on the screen, or an empty rectangle.
    TRect GetStripRect() const;
    // The conditions under which the bottom area does not follow the view's "arrow"; the cursor
    // choice does not ask about a running win effect.
    bool IsArrowBlocked(TPoint p, const TRect& strip, bool testWinEffect) const;
    void UpdateArrowRect();
    void RestoreDiary();
    void RestoreMedal();
    void CreateHintButton();

    CQuest* quest_;
    TAtlas* atlas_ = nullptr;
    std::vector<std::unique_ptr<IButton>> buttons_;
    int lastWidth_ = kScreenWidth;
    // Each shift model's x as the layout gave it, so that a narrow layout is derived from it and
    // the wide one is that x again.
    std::map<const CHandle*, float> originalShift_;
    // Wider changes of the visible width minus narrower ones since construction.
    int layoutSteps_ = 0;
    std::unique_ptr<CQuestTalk> talk_;
    std::unique_ptr<CTalkDialogPlayer> talkPlayer_;
    TRect arrowRect_{0, 0, 0, 0};
    // The HUD's windows: attached to the quest, a fader or the top windows while they show.
    std::unique_ptr<Professor> professor_;
    std::unique_ptr<Diary> diary_;
    // The fader the diary was last opened in, closed with the HUD.
    TWindowRef<TWindowFader> diaryFader_;
    std::unique_ptr<CSoulCatcher> soulCatcher_;
    // Kept here while it is not on screen; while it runs it is an open top window, which the
    // window manager owns (and deletes at its teardown).
    std::unique_ptr<CPunishment> punishment_;
    TWindowRef<CPunishment> shownPunishment_;
    int misclicks_ = 0;
    CHintButton* hintButton_ = nullptr;  // owned by the animator
    CClipAnimModel* diaryClip_ = nullptr;
    CClipAnimModel* entryClip_ = nullptr;
    bool bookPending_ = false;
};
