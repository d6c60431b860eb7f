// The quest HUD of a real quest: the narrow-screen relayout and back, the saved and restored
// player entries ("hint" in the "%8.5f" form, "diary", the medal's entity name), the press areas,
// the hint corner through the window manager's input, and the diary book: pages that wait on
// the book, the diary opened from the HUD's book through the input path and closed again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "animation/common_handle_models.h"
#include "foundation/xml_node.h"
#include "screens/soul_catcher.h"
#include "tests/screens/hud_fixture.h"
#include "ui/window_fader.h"

namespace {

using Attributes = std::map<std::string, std::string>;

// The attributes of a binary profile entry of the current player; empty when absent.
Attributes Entry(const std::string& key, std::string* children = nullptr) {
    TSettings* settings = GetSettings();
    std::uint32_t size = 0;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> bytes(settings->GetBinary(key, size, settings->GetCurrentUser()),
                                                               &std::free);
    Attributes attributes;
    if (bytes == nullptr) return attributes;
    TXmlNode node;
    node.Attach(bytes.get(), size);
    if (!node.HasRecord()) return attributes;
    attributes["<name>"] = node.GetName();
    std::string name, value;
    node.ResetAttributes();
    while (node.NextAttribute(name, value)) attributes[name] = value;
    TXmlNode* child = nullptr;
    while (children != nullptr && node.NextChild(child)) *children += child->GetAttribute("name") + ";";
    return attributes;
}

void WriteEntry(const std::string& key, TXmlNode& node) {
    TSettings* settings = GetSettings();
    node.Finalize();
    std::uint8_t* bytes = nullptr;
    node.CopyTo(bytes);
    settings->SetBinary(key, bytes, node.GetDataSize(), settings->GetCurrentUser());
    std::free(bytes);
}

class QuestHudTest : public HudTest {
protected:
    std::map<std::string, float> ShiftXs() {
        std::map<std::string, float> xs;
        for (const auto& model : Hud()->GetModels())
            if (auto* shift = DynamicCast<CCommonShiftModel<TVec2, CVectorHandle>>(model.get()))
                xs[model->GetName()] = shift->GetShift().GetValue().x;
        return xs;
    }
    float Book() { return Hud()->GetFloat("book_trans.mult"); }
    TWindowFader* DiaryFader() { return DynamicCast<TWindowFader>(GetWindowManager()->FindChild("diary")); }
};

// 1280 to 1024: every shift model farther than 128 from the centre moves in by 128; back to
// 1280 each model has its layout's x again, also one that was within 128 of the centre once
// moved in (the lamp, 200 to the right).
TEST_F(QuestHudTest, GoingNarrowAndWideAgainGivesTheLayoutBack) {
    const std::map<std::string, float> original = ShiftXs();
    EXPECT_EQ(original.at("book_pos"), -570.0f);
    EXPECT_EQ(original.at("lamp_pos"), 200.0f);
    EXPECT_EQ(original.at("medalion_pos"), -20.0f);
    EXPECT_EQ(Hud()->GetLastWidth(), 1280);

    Hud()->Relayout(1024);
    std::map<std::string, float> narrow = ShiftXs();
    EXPECT_EQ(narrow.at("book_pos"), -442.0f);
    EXPECT_EQ(narrow.at("hint_pos"), 412.0f);
    EXPECT_EQ(narrow.at("lamp_pos"), 72.0f);
    EXPECT_EQ(narrow.at("medalion_pos"), -20.0f);
    EXPECT_EQ(Hud()->GetLastWidth(), 1024);
    Hud()->Update(0.0f);
    EXPECT_EQ(Hud()->GetHintButton()->GetPos().GetValue().x, 640.0f + 412.0f);  // the button follows

    Hud()->Relayout(1280);
    EXPECT_EQ(ShiftXs(), original);
    Hud()->Relayout(1280);  // no change of width, no move
    EXPECT_EQ(ShiftXs(), original);
}

// The player's entries: a full charge is " 1.00000"; charges, the diary's pages and its acquired
// flag come back in the next quest.
TEST_F(QuestHudTest, TheHudStateIsSavedAndRestoredWithThePlayer) {
    Hud()->Save();
    Attributes hint = Entry("hint");
    EXPECT_EQ(hint["<name>"], "HINT");
    EXPECT_EQ(hint["hint"], " 1.00000");
    EXPECT_EQ(hint["skip"], " 0.00000");
    EXPECT_EQ(Entry("diary")["visible"], "false");
    EXPECT_EQ(Entry("soulcatcher")["entity_name"], "01_cafe_state_kulon_kp");

    Button()->SetCharges(0.5f, 0.25f);
    Hud()->AcquireDiary();
    Hud()->AddDiaryPage("p2", false);
    Hud()->AddDiaryPage("p1", false);
    RestartQuest();  // the quest saves as it goes
    std::string pages;
    EXPECT_EQ(Entry("diary", &pages)["visible"], "true");
    EXPECT_EQ(pages, "p2;p1;");
    EXPECT_EQ(Entry("hint")["hint"], " 0.50000");

    EXPECT_EQ(Button()->GetHintCharge(), 0.5f);
    EXPECT_EQ(Button()->GetSkipCharge(), 0.25f);
    Diary* diary = Hud()->GetDiary();
    EXPECT_TRUE(diary->IsAcquired());
    ASSERT_EQ(diary->GetSheets().size(), 2u);
    EXPECT_EQ(diary->GetSheets()[0]->GetPageName(), "p2");
    EXPECT_EQ(diary->GetCurrentSheet()->GetPageName(), "p1");
    EXPECT_EQ(Book(), 1.0f);  // an acquired diary shows its book
    EXPECT_FALSE(Hud()->IsBookPending());  // not saved
}

// Without a "medal" entry the medallion's entity name is the default whatever the soul catcher
// kept; with one, its entity and visibility win.
TEST_F(QuestHudTest, TheMedalEntryGivesTheMedallionItsEntity) {
    TXmlNode soul("SOULCATCHER");
    soul.SetAttribute("pearl_cnt", "3");
    soul.SetAttribute("entity_name", "kept");
    soul.SetAttribute("acquired", "false");
    delete quest_;  // its own save would replace the entries written below
    WriteEntry("soulcatcher", soul);
    StartQuest();
    EXPECT_EQ(Hud()->GetSoulCatcher()->GetEntityName(), "01_cafe_state_kulon_kp");
    EXPECT_EQ(Hud()->GetSoulCatcher()->GetSoulCount(), 3);
    EXPECT_FALSE(Hud()->GetSoulCatcher()->IsAcquired());

    TXmlNode medal("MEDAL");
    medal.SetAttribute("visible", "true");
    medal.SetAttribute("entity", "amulet");
    delete quest_;
    WriteEntry("medal", medal);
    StartQuest();
    EXPECT_EQ(Hud()->GetSoulCatcher()->GetEntityName(), "amulet");
    EXPECT_TRUE(Hud()->GetSoulCatcher()->IsAcquired());
}

// Presses: nothing above y 555; a HUD picture swallows a press; one in the bottom-right corner
// asks for a hint, only while the button is charged.
TEST_F(QuestHudTest, TheBottomRightCornerAsksForAHintWhenCharged) {
    renderer_->RunFrame();  // the pictures are hit where they were drawn
    EXPECT_FALSE(Hud()->OnMouseDown(TPoint(600, 554)));
    EXPECT_TRUE(Hud()->OnMouseDown(TPoint(600, 555)));  // the panel picture
    EXPECT_EQ(quest_->requests, 0);

    ClickAt(TPoint(1200, 740));  // through the window manager, onto the hint button
    EXPECT_EQ(quest_->requests, 1);
    ClickAt(TPoint(1090, 740));  // the panel, left of the corner
    EXPECT_EQ(quest_->requests, 1);

    Hud()->StartHintRecharge(false);
    for (int i = 0; i < 10; ++i) Step(0.1f);
    EXPECT_FALSE(Hud()->IsHintReady());
    ClickAt(TPoint(1200, 740));
    EXPECT_EQ(quest_->requests, 1);
    quest_->OnHudCommand("hint");
    EXPECT_EQ(quest_->requests, 1);

    Button()->FillCharges();
    quest_->OnHudCommand("hint");
    EXPECT_EQ(quest_->requests, 2);
}

// The book: a page added without opening shows the book and waits; the HUD's book button then
// opens the diary at that page through the window manager's input, without replaying the book's
// arrival; a press on the book closes it again and the diary outlives its fader.
TEST_F(QuestHudTest, TheDiaryOpensFromTheBookWithItsPageAndClosesAgain) {
    ClickAt(TPoint(70, 680));  // not acquired: the book does nothing
    EXPECT_EQ(DiaryFader(), nullptr);

    Hud()->AcquireDiary();
    Hud()->ShowBook();
    quest_->AddPage("p2", "false");
    EXPECT_TRUE(Hud()->IsBookPending());
    EXPECT_EQ(Hud()->GetCurrentAnimationName(), "diary_show");
    const float scale = Hud()->GetFloat("book_scale.mult");

    ClickAt(TPoint(70, 680));
    TWindowFader* fader = DiaryFader();
    ASSERT_NE(fader, nullptr);
    EXPECT_TRUE(fader->HasFlags(TWindow::kModal));
    EXPECT_FALSE(Hud()->IsBookPending());
    EXPECT_EQ(Hud()->GetFloat("book_scale.mult"), scale);  // the waiting book is already open
    Diary* diary = Hud()->GetDiary();
    EXPECT_EQ(fader->GetPending(), std::vector<TWindow*>{diary});
    EXPECT_EQ(diary->GetCurrentSheet()->GetPageName(), "p2");
    ClickAt(TPoint(70, 680));  // a second open while the diary is shown does nothing
    EXPECT_EQ(DiaryFader(), fader);

    for (int i = 0; i < 6; ++i) Step(0.1f);
    ASSERT_TRUE(fader->IsShown());
    EXPECT_EQ(fader->GetChildren(), std::vector<TWindow*>{diary});

    ClickAt(TPoint(70, 680));  // the book closes the diary
    EXPECT_EQ(Hud()->GetCurrentAnimationName(), "diary_hide");
    for (int i = 0; i < 8; ++i) Step(0.1f);
    EXPECT_EQ(DiaryFader(), nullptr);
    EXPECT_EQ(Hud()->GetDiary(), diary);
    EXPECT_EQ(diary->GetParent(), nullptr);

    // Not pending: opening replays the book's arrival at once.
    Hud()->OpenDiary();
    ASSERT_NE(DiaryFader(), nullptr);
    EXPECT_EQ(Hud()->GetFloat("book_scale.mult"), 2.0f);
}

// The quest ending while the diary is open, pending or shown, takes the diary with it and
// closes its fader: nothing is left pointing at the diary and nothing is deleted twice.
TEST_F(QuestHudTest, TheQuestEndedWhileTheDiaryIsOpenClosesItsFader) {
    for (const float opening : {0.0f, 0.6f}) {
        SCOPED_TRACE(opening);
        Hud()->AcquireDiary();
        Hud()->OpenDiary();
        TWindowFader* fader = DiaryFader();
        ASSERT_NE(fader, nullptr);
        for (float t = 0.0f; t < opening; t += 0.1f) Step(0.1f);
        EXPECT_EQ(fader->IsShown(), opening > 0.0f);
        RestartQuest();
        EXPECT_EQ(DiaryFader(), nullptr);
        const auto& deleted = GetWindowManager()->WindowsToDelete();
        EXPECT_TRUE(deleted.empty());
        // The new quest's diary opens in a fader of its own.
        Hud()->AcquireDiary();
        Hud()->OpenDiary();
        ASSERT_NE(DiaryFader(), nullptr);
        EXPECT_EQ(DiaryFader()->GetPending(), std::vector<TWindow*>{Hud()->GetDiary()});
        DiaryFader()->Close();
        Step(0.0f);
    }
}

// The diary stays shut during a view change, over another top window, and in a hidden-object
// scene's "book"; "AddPage" with "true" opens it.
TEST_F(QuestHudTest, TheDiaryOpensOnlyOverTheQuestItself) {
    Hud()->AcquireDiary();
    ViewOpeningFlag = 1;
    Hud()->OpenDiary();
    ViewOpeningFlag = 0;
    EXPECT_EQ(DiaryFader(), nullptr);

    auto* other = new TWindow();
    ShowTopWindow(other);
    quest_->ShowDiary();
    Hud()->OpenDiary();
    EXPECT_EQ(DiaryFader(), nullptr);
    CloseTopWindow(other);
    Step(0.0f);

    quest_->SetDryRun();
    quest_->AddPage("p1", "true");
    EXPECT_TRUE(Hud()->GetDiary()->GetSheets().empty());
    quest_->ClearDryRun();
    quest_->AddPage("p1", "true");
    EXPECT_NE(DiaryFader(), nullptr);
    EXPECT_EQ(Hud()->GetDiary()->GetSheets().size(), 1u);
}

}  // namespace
