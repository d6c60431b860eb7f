// The diary of a real quest's HUD: pages added by name (declared or not, twice), their numbered
// marks, the turn zones, clearing, the text layers of a page, the saved page list, the corner
// animations and the close button.
#include <gtest/gtest.h>

#include "foundation/xml_node.h"
#include "media/text_model.h"
#include "tests/screens/hud_fixture.h"
#include "ui/window_fader.h"

namespace {

class DiaryTest : public HudTest {
protected:
    Diary& Book() { return *Hud()->GetDiary(); }
    bool Visible(const std::string& model) {
        auto* sprite = DynamicCast<CSpriteTransformModel>(Book().GetAnimator().GetModel(model));
        return sprite != nullptr && sprite->IsVisible();
    }
    std::string Marks() {
        std::string marks;
        for (int i = 1; i <= 6; ++i) marks += Visible(std::to_string(i)) ? '1' : '0';
        return marks;
    }
    std::string Current() {
        CDiarySheet* sheet = Book().GetCurrentSheet();
        return sheet != nullptr ? sheet->GetPageName() : "<none>";
    }
};

TEST_F(DiaryTest, PagesEnterByNameAndShowTheirNumberedMarks) {
    Diary& diary = Book();
    EXPECT_EQ(diary.GetPages().size(), 3u);
    EXPECT_EQ(diary.GetPages().at("p2").layers.size(), 4u);
    EXPECT_TRUE(diary.GetPages().at("p3").layers.empty());  // a missing layer adds nothing
    EXPECT_EQ(Marks(), "000000");
    EXPECT_EQ(Current(), "<none>");

    EXPECT_TRUE(diary.AddPage("p1"));
    EXPECT_EQ(diary.GetCurrentSheet()->GetNumber(), 1);
    EXPECT_EQ(Marks(), "110000");
    EXPECT_FALSE(diary.GetLeftButton()->IsEnabled());
    EXPECT_FALSE(diary.GetRightButton()->IsEnabled());

    EXPECT_FALSE(diary.AddPage("p1"));   // already there: the current sheet stays
    EXPECT_TRUE(diary.AddPage("nope"));  // not declared: ignored
    EXPECT_EQ(diary.GetSheets().size(), 1u);

    EXPECT_TRUE(diary.AddPage("p2"));
    EXPECT_TRUE(diary.AddPage("p3"));
    EXPECT_EQ(Current(), "p3");
    EXPECT_EQ(diary.GetCurrentSheet()->GetNumber(), 5);
    EXPECT_EQ(Marks(), "000011");
    EXPECT_TRUE(diary.GetLeftButton()->IsEnabled());
    EXPECT_FALSE(diary.GetRightButton()->IsEnabled());

    // Turning: the left zone's command, then the right one's; another name turns nothing.
    diary.OnCommand("left");
    EXPECT_EQ(Current(), "p2");
    EXPECT_EQ(Marks(), "001100");
    EXPECT_TRUE(diary.GetRightButton()->IsEnabled());
    diary.OnCommand("left");
    EXPECT_EQ(Current(), "p1");
    EXPECT_FALSE(diary.GetLeftButton()->IsEnabled());
    EXPECT_FALSE(diary.TurnPage("left", true));
    EXPECT_FALSE(diary.TurnPage("up", true));
    EXPECT_EQ(Current(), "p1");
    EXPECT_TRUE(diary.TurnPage("right", false));
    EXPECT_EQ(Current(), "p1");  // the check alone does not turn
    diary.OnCommand("right");
    EXPECT_EQ(Current(), "p2");

    // Cleared, the numbering goes on from the counter.
    diary.ClearPages();
    EXPECT_TRUE(diary.GetSheets().empty());
    EXPECT_EQ(Current(), "<none>");
    EXPECT_EQ(Marks(), "000000");
    EXPECT_TRUE(diary.AddPage("p1"));
    EXPECT_EQ(diary.GetCurrentSheet()->GetNumber(), 7);
    EXPECT_EQ(Marks(), "000000");  // marks 7 and 8 are not in this book: nothing to show
}

// Text layers ("$" second) take the text of their id without the first two letters, the page
// name and "_label", or that id itself when the table lacks it.
TEST_F(DiaryTest, TextLayersOfAPageShowTheirLabels) {
    ASSERT_TRUE(Book().AddPage("p2"));
    CDiarySheet* sheet = Book().GetCurrentSheet();
    auto text = [sheet](const char* model) {
        auto* label = DynamicCast<CText>(sheet->GetModel(model));
        return label != nullptr ? label->GetText() : std::string("<no text>");
    };
    EXPECT_EQ(text("t$intro"), "ab");
    EXPECT_EQ(text("t$"), "ba");
    EXPECT_EQ(text("x$none"), "nonep2_label");
    EXPECT_EQ(text("p2_pic"), "<no text>");
    const TVec2 centre = sheet->GetVector("pos.h");
    EXPECT_EQ(centre.x, 200.0f / 2 + 80);  // the page's bounds are 200 x 220
    EXPECT_EQ(centre.y, 220.0f / 2 + 80);
}

TEST_F(DiaryTest, SavedPagesKeepTheirOrder) {
    for (const char* page : {"p2", "p1", "nope", "p1"}) Book().AddPage(page);
    TXmlNode root("DIARY");
    Book().SavePages(root);
    root.Finalize();
    std::string names;
    TXmlNode* child = nullptr;
    while (root.NextChild(child)) names += child->GetName() + ":" + child->GetAttribute("name") + ";";
    EXPECT_EQ(names, "PAGE:p2;PAGE:p1;");
}

// The book grows by 100 and moves up by 60; the corner animation follows the turn zone under the
// pointer.
TEST_F(DiaryTest, TheCornerOfTheZoneUnderThePointerShows) {
    Diary& diary = Book();
    EXPECT_EQ(diary.GetLocalRect().top, (768 - 400) / 2 - 60);
    EXPECT_EQ(diary.GetLocalRect().Height(), 500);
    EXPECT_TRUE(diary.OnMouseMove(TPoint(100, 100)));
    EXPECT_TRUE(Visible("left_page_anim_otvorot"));
    EXPECT_FALSE(Visible("right_page_anim_otvorot"));
    EXPECT_TRUE(diary.OnMouseMove(TPoint(400, 100)));
    EXPECT_FALSE(Visible("left_page_anim_otvorot"));
    EXPECT_TRUE(Visible("right_page_anim_otvorot"));
    EXPECT_FALSE(diary.OnMouseMove(TPoint(100, 350)));
    EXPECT_FALSE(Visible("left_page_anim_otvorot"));
    EXPECT_FALSE(Visible("right_page_anim_otvorot"));
}

// A click in a turn zone turns the page; one in a disabled zone does nothing.
TEST_F(DiaryTest, ClicksInTheTurnZonesTurnThePages) {
    Diary& diary = Book();
    diary.AddPage("p1");
    diary.AddPage("p2");
    auto click = [&diary](TPoint p) {
        diary.OnMouseDown(p);
        diary.OnMouseUp(p);
    };
    click(TPoint(400, 100));  // right: nothing follows
    EXPECT_EQ(Current(), "p2");
    click(TPoint(100, 100));
    EXPECT_EQ(Current(), "p1");
    click(TPoint(100, 100));
    EXPECT_EQ(Current(), "p1");
    click(TPoint(400, 100));
    EXPECT_EQ(Current(), "p2");
}

}  // namespace
