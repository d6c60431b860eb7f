// Text entities by their pixels: a caption from the string table, from its value "text" and
// from its key, rewritten by SetText; a scrolling text clipped to its window, scrolled a line at
// a time, hidden at its end and reported once to OnFraseComplete.
#include <gtest/gtest.h>

#include "media/text_model.h"
#include "scene/text_entity.h"
#include "tests/scene/kinds_fixture.h"
#include "ui/clipper.h"

namespace {

// The rows of the caption's layer.
const TRect kCaptionRows(0, 90, 1280, 150);

class TextEntityTest : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        WriteLayout("desk", {{"caption", 400, 100, 100, 40, 0},
                             {"sign", 400, 200, 100, 40, 0},
                             {"plain", 400, 300, 100, 40, 0},
                             {"note", 100, 100, 60, 40, 0}});
    }
    CTextEntity* Text(const std::string& id) const { return DynamicCast<CTextEntity>(view_->FindEntity(id)); }
    CScrollTextEntity* Scroll(const std::string& id) const {
        return DynamicCast<CScrollTextEntity>(view_->FindEntity(id));
    }
};

}  // namespace

TEST_F(TextEntityTest, ACaptionShowsItsLabelTextOrItsValueOrItsKeyAndSetTextRewritesIt) {
    WriteStrings({{"caption_label", "aa"}});
    BuildView(R"(<VIEW name="desk" type="base">
  <TEXT id="caption"/>
  <TEXT id="sign" text="aa" style="green"/>
  <TEXT id="plain"/>
  <ENTITY id="cup"/>
</VIEW>)");
    CTextEntity* caption = Text("caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetType(), "TEXT");
    EXPECT_FALSE(caption->TracksMouse());
    EXPECT_EQ(caption->GetValue("pick"), "false");

    std::vector<DWORD> pixels = DrawView();
    // The string-table text keeps the style's alignment (top left of its box).
    EXPECT_EQ(Str(BoundsOf(pixels, kRed, kCaptionRows)), "400,100,420,120");
    // The value "text" is centred in its box, in the style the element names.
    EXPECT_EQ(Str(BoundsOf(pixels, kGreen)), "440,210,460,230");
    // Neither: the key itself, centred.
    CText* plain = GetEntityText(Text("plain")->GetVisual());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetText(), "plain_label");
    EXPECT_EQ(plain->GetStyle().alignX, 1);
    EXPECT_EQ(plain->GetStyle().alignY, 1);

    // SetText shows the text as it stands, centred.
    Run("SetText('caption', 'aaaa')");
    EXPECT_EQ(caption->GetValue("text"), "aaaa");
    pixels = DrawView();
    EXPECT_EQ(Str(BoundsOf(pixels, kRed, kCaptionRows)), "430,110,470,130");
    // An empty text only empties the value.
    Run("SetText('caption', '')");
    EXPECT_EQ(caption->GetValue("text"), "");
    EXPECT_EQ(Str(BoundsOf(DrawView(), kRed, kCaptionRows)), "430,110,470,130");
    // Another kind, or no entity of the name, changes nothing.
    Run("SetText('cup', 'aa') SetText('nobody', 'aa') ScrollText('caption') AddTextFrase('caption', 'x')");
    EXPECT_EQ(view_->FindEntity("cup")->GetValue("text"), "");
    EXPECT_EQ(Str(BoundsOf(DrawView(), kRed, kCaptionRows)), "430,110,470,130");
    // In a dry run the command is refused.
    quest_->SetDryRun();
    Run("SetText('caption', 'aa')");
    quest_->ClearDryRun();
    EXPECT_EQ(caption->GetValue("text"), "");
}

TEST_F(TextEntityTest, APhraseScrollsALineAtATimeInsideItsWindowThenHidesAndIsReportedOnce) {
    CopyKindsFixture("scroll_text.xml", CScrollTextEntity::kAnimatorFile);
    // Three lines of 20 pixels in a window 40 high: 20 pixels lie below it. 'a' inks its whole
    // cell, 'b' only its top 5 rows.
    WriteStrings({{"story", "aaaaaa&lt;br&gt;bbbbbb&lt;br&gt;bbbbbb"}});
    BuildView(R"(<VIEW name="desk" type="base">
  <SCROLLTEXT id="note">
    <SCRIPT>function OnFraseComplete(key) SetValue(myId, 'heard', GetValue(myId, 'heard') .. key .. '[' .. GetValue(myId, 'frase') .. ']') end</SCRIPT>
  </SCROLLTEXT>
</VIEW>)");
    CScrollTextEntity* note = Scroll("note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Str(note->GetWindow()), "100,100,160,140");
    EXPECT_EQ(note->GetValue("in_proc"), "false");
    CText* text = GetEntityText(note->GetVisual());
    ASSERT_NE(text, nullptr);
    // Ten windows of text room, its top at the window's top.
    EXPECT_EQ(Str(text->GetTextSize()), V(60, 400));

    // Half a second of animation, then a frame that passes the shift on to the text.
    auto settle = [&] {
        view_->Update(0.5f);
        view_->Update(0.0f);
    };
    auto rowRed = [&](const std::vector<DWORD>& pixels, int y) { return CountIn(pixels, TRect(90, y, 170, y + 1), kRed); };
    Run("AddTextFrase('note', 'story')");
    EXPECT_TRUE(note->IsBusy());
    EXPECT_EQ(note->GetValue("in_proc"), "true");
    EXPECT_EQ(note->GetValue("frase"), "story");
    EXPECT_EQ(note->GetOverflow(), 20);
    EXPECT_EQ(note->GetLineHeight(), 20);
    // Ignored while a phrase is shown, and not remembered.
    Run("AddTextFrase('note', 'other')");
    EXPECT_EQ(note->GetPhrase(), "story");
    settle();
    std::vector<DWORD> pixels = DrawView();
    EXPECT_EQ(rowRed(pixels, 110), 60);  // the first line, all ink
    EXPECT_EQ(rowRed(pixels, 122), 60);  // the top of the second line
    EXPECT_EQ(rowRed(pixels, 130), 0);
    EXPECT_EQ(CountIn(pixels, TRect(0, 140, 1280, 768), kRed), 0);  // the third line is clipped away

    // One line up.
    Run("ScrollText('note')");
    settle();
    pixels = DrawView();
    EXPECT_EQ(rowRed(pixels, 102), 60);  // the second line now at the top
    EXPECT_EQ(rowRed(pixels, 110), 0);
    EXPECT_EQ(rowRed(pixels, 122), 60);  // the third line
    EXPECT_EQ(CountIn(pixels, TRect(0, 0, 1280, 100), kRed), 0);

    // The end has been shown: the next scroll hides the phrase, and the update after the end of
    // "hide" reports it once, with "frase" already empty.
    Run("ScrollText('note')");
    EXPECT_EQ(note->GetValue("heard"), "");
    view_->Update(0.1f);
    Run("ScrollText('note')");  // "hide" runs already: nothing
    EXPECT_EQ(note->GetValue("heard"), "");
    view_->Update(0.5f);
    view_->Update(0.5f);
    EXPECT_EQ(note->GetValue("heard"), "story[]");
    EXPECT_FALSE(note->IsBusy());
    EXPECT_EQ(note->GetValue("in_proc"), "false");
    EXPECT_EQ(CountIn(DrawView(), TRect(0, 0, 1280, 768), kRed), 0);

    // A phrase that fits its window hides at the first scroll; a key without a text shows
    // itself. The new phrase slides back from where the last one was.
    Run("AddTextFrase('note', 'aa')");
    EXPECT_EQ(note->GetOverflow(), 0);
    EXPECT_EQ(text->GetText(), "aa");
    settle();
    pixels = DrawView();
    EXPECT_EQ(rowRed(pixels, 110), 20);
    Run("ScrollText('note')");
    view_->Update(0.5f);
    view_->Update(0.5f);
    EXPECT_EQ(note->GetValue("heard"), "story[]aa[]");
}

TEST_F(TextEntityTest, TheClipperLeavesTheViewWithItsEntityAndAPhraseAttributeShowsAtOnce) {
    CopyKindsFixture("scroll_text.xml", CScrollTextEntity::kAnimatorFile);
    BuildView(R"(<VIEW name="desk" type="base"><SCROLLTEXT id="note" frase="aa"/></VIEW>)");
    CScrollTextEntity* note = Scroll("note");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsBusy());
    EXPECT_EQ(note->GetValue("in_proc"), "true");
    ASSERT_EQ(view_->GetChildren().size(), 1u);
    EXPECT_EQ(view_->GetChildren().front(), static_cast<TWindow*>(note->GetClipper()));
    EXPECT_EQ(Str(note->GetClipper()->GetRect()), "100,100,160,140");
    view_->DeleteEntity(note);
    view_->Update(0.0f);
    EXPECT_TRUE(view_->GetChildren().empty());
}
