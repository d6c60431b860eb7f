// Diary: the journal book of a quest. The HUD builds one, shows it inside a pause fader, adds
// pages to it by name, clears it and saves its page list with the HUD state. The pages that may
// exist are declared in "pages.xml" of the diary folder; each added page becomes a sheet, one of
// which is current and drawn over the book. The invisible zones "left" and "right" turn the
// pages, the button "close" closes the book.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "ui/button.h"
#include "ui/dialog.h"

class CQuest;
class Diary;
class TAtlas;
class TXmlNode;
struct TAtlasLayer;

// One page that "pages.xml" declares: its name and its layers of the diary folder's atlas.
struct SDiaryPage {
    std::string name;
    std::vector<TAtlasLayer*> layers;
};

// One page in the diary: an animator of the page's layers.
class CDiarySheet : public CAnimator {
public:
    CDiarySheet(Diary* diary, const SDiaryPage& page, int number);

    const std::string& GetPageName() const { return name_; }
    int GetNumber() const { return number_; }

private:
    std::string name_;
    Diary* diary_;
    int number_;
};

// An invisible turn zone of the diary that refuses clicks while disabled.
class CDiaryTurnButton : public CInvisibleButton<TDialog> {
public:
    CDiaryTurnButton(TDialog* owner, const std::string& name, const TRect& rect)
        : CInvisibleButton<TDialog>(owner, name, rect) {}
    bool OnMouseDown(const TPoint& point) override { return enabled_ && CInvisibleButton::OnMouseDown(point); }
    bool OnMouseUp(const TPoint& point) override { return enabled_ && CInvisibleButton::OnMouseUp(point); }
    void Disable() override { enabled_ = false; }
    void Enable() override { enabled_ = true; }
    bool IsEnabled() const { return enabled_; }

private:
    bool enabled_ = true;
};

class Diary : public TDialog {
public:
    ENGINE_TYPE(Diary, TDialog)
    static constexpr const char* kFolder = "assets/diary/";
    static constexpr int kNumberedModels = 92;

    explicit Diary(CQuest* quest);
    ~Diary() override;

    // False when a sheet of that name is already in the diary; true otherwise, also when
    // "pages.xml" declares no such page (nothing is added then).
    bool AddPage(const std::string& name);
    // Every sheet goes; the counter keeps its value.
    void ClearPages();
    // One child "PAGE" with the attribute "name" per sheet, in sheet order.
    void SavePages(TXmlNode& parent) const;
    // "left" or "right": whether the turn is possible; with apply it also turns.
    bool TurnPage(const std::string& direction, bool apply);

    void Draw() override;
    void Update(float seconds) override;
    // A press on the HUD's book button closes the diary; then the buttons get the point.
    bool OnMouseDown(const TPoint& point) override;
    // The dialog's buttons, then the turn zones.
    bool OnMouseUp(const TPoint& point) override;
    // The corner animation of the turn zone under the pointer.
    bool OnMouseMove(const TPoint& point) override;
    void OnCommand(const std::string& name) override;
    void OnFilmEnd() override {}

    // The acquired flag that the HUD saves.
    void Acquire() { acquired_ = true; }
    bool IsAcquired() const { return acquired_; }

    // (width / 2 + 80, height / 2 + 80).
    static TVec2 GetSheetCenter(int width, int height);
    TAtlas* GetSheetAtlas() const { return sheetAtlas_; }
    const std::vector<std::unique_ptr<CDiarySheet>>& GetSheets() const { return sheets_; }
    // The current sheet, or null.
    CDiarySheet* GetCurrentSheet() const { return current_ < sheets_.size() ? sheets_[current_].get() : nullptr; }
    int GetCounter() const { return counter_; }
    const std::map<std::string, SDiaryPage>& GetPages() const { return pages_; }
    CDiaryTurnButton* GetLeftButton() const { return left_.get(); }
    CDiaryTurnButton* GetRightButton() const { return right_.get(); }
    CAnimator& GetAnimator() { return layers_; }

private:
    void AddTurnButton(std::unique_ptr<CDiaryTurnButton>& slot, const std::string& name, const std::string& layer);
    void UpdateTurnButtons();
    void ShowSheetModels(const CDiarySheet* sheet, bool visible);
    void SetModelVisible(const std::string& name, bool visible);

    std::vector<std::unique_ptr<CDiarySheet>> sheets_;
    std::map<std::string, SDiaryPage> pages_;
    std::size_t current_ = 0;
    CQuest* quest_;
    std::unique_ptr<CDiaryTurnButton> left_;
    std::unique_ptr<CDiaryTurnButton> right_;
    int counter_ = 0;
    TAtlas* sheetAtlas_ = nullptr;
    bool acquired_ = false;
};
