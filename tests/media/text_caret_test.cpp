// The text caret: editing keys and typed characters over a UTF-16 view of the text, the blink,
// the line drawn by pixels, and the line made again after a device reset.
#include <gtest/gtest.h>

#include "animation/animator.h"
#include "media/text_caret.h"
#include "media/text_model.h"
#include "tests/media/text_fixture.h"
#include "ui/window.h"

namespace {

class TextCaretTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        LoadTestFonts();
        window_.SetPosition(100, 50);
        text_ = std::make_unique<CText>(&animator_, "name");
        TTextStyle style = Style(200, 32);
        style.alignX = 1;
        style.alignY = 1;
        text_->SetStyle(style);
        text_->GetPos().SetValue(TVec2(200.0f, 100.0f));
    }
    void TearDown() override {
        caret_.reset();
        text_.reset();
        TextTest::TearDown();
    }
    void Start(const std::string& text) {
        text_->SetText(text);
        caret_ = std::make_unique<TTextCaret>([this](const TPoint& point) { return window_.LocalToParent(point); },
                                              text_.get());
    }
    // The white pixels of the back buffer after drawing the caret over black.
    std::vector<DWORD> DrawCaret() {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        caret_->Draw();
        return TargetPixels();
    }
    // The text's centre on the screen is (300, 150); the caret line is 20 high from y 140.
    void ExpectAt(int caret, int x, const std::string& text) {
        EXPECT_EQ(caret_->GetCaret(), caret);
        EXPECT_EQ(caret_->GetX(), x);
        EXPECT_EQ(caret_->GetY(), 140);
        EXPECT_EQ(text_->GetText(), text);
    }

    TWindow window_;
    CAnimator animator_;
    std::unique_ptr<CText> text_;
    std::unique_ptr<TTextCaret> caret_;
};

// 'a' and 'b' are 10 wide, U+00E9 7: "a\u00E9" is 17 wide and two UTF-16 units long. The text
// is centred on x 300, so an odd width puts its left edge on a half pixel: 300 - 8.5 + offset,
// truncated.
TEST_F(TextCaretTest, KeysMoveInsertAndDeleteOverUtf16Units) {
    Start("a\xC3\xA9");
    EXPECT_EQ(TTextCaret::GetCurrent(), caret_.get());
    EXPECT_EQ(caret_->GetLineHeight(), 20);
    ExpectAt(2, 308, "a\xC3\xA9");
    EXPECT_TRUE(caret_->HandleKey(37));
    ExpectAt(1, 308 - 7, "a\xC3\xA9");
    EXPECT_TRUE(caret_->HandleKey(37));
    ExpectAt(0, 291, "a\xC3\xA9");
    EXPECT_TRUE(caret_->HandleKey(37));  // at the start: nothing
    ExpectAt(0, 291, "a\xC3\xA9");
    EXPECT_TRUE(caret_->HandleKey(46));  // Delete takes the first character
    ExpectAt(0, 296, "\xC3\xA9");       // 300 - 3.5
    EXPECT_TRUE(caret_->HandleKey(39));
    ExpectAt(1, 296 + 7, "\xC3\xA9");
    EXPECT_TRUE(caret_->HandleKey(39));  // at the end: nothing
    EXPECT_TRUE(caret_->HandleKey(46));
    ExpectAt(1, 303, "\xC3\xA9");
    caret_->InsertText(u"b");
    ExpectAt(2, 308, "\xC3\xA9" "b");
    EXPECT_TRUE(caret_->HandleKey(37));
    EXPECT_TRUE(caret_->HandleKey(8));  // Backspace takes the accented letter
    ExpectAt(0, 300 - 5, "b");
    caret_->InsertText(u"ab");  // only the first unit goes in, before the caret
    ExpectAt(1, 300 - 10 + 10, "ab");
    EXPECT_FALSE(caret_->HandleKey(65));
    ExpectAt(1, 300, "ab");
    // Home and End: the line's start and end.
    EXPECT_TRUE(caret_->HandleKey(36));
    ExpectAt(0, 290, "ab");
    EXPECT_TRUE(caret_->HandleKey(35));
    ExpectAt(2, 310, "ab");
    EXPECT_TRUE(caret_->HandleKey(35));
    ExpectAt(2, 310, "ab");
}

TEST_F(TextCaretTest, EmptyTextAndAnsiText) {
    Start("");
    for (int key : {8, 35, 36, 37, 39, 46}) EXPECT_TRUE(caret_->HandleKey(key));
    ExpectAt(0, 300, "");
    caret_->InsertText(u"a");
    ExpectAt(1, 300 - 5 + 10, "a");

    // In Windows-1252 mode the edited text stays in that code page.
    caret_.reset();
    text_->SetMode(2);
    Start("a");
    caret_->InsertText(u"\u00E9");
    ExpectAt(2, 308, "a\xE9");
    EXPECT_TRUE(caret_->HandleKey(8));
    ExpectAt(1, 300 - 5 + 10, "a");
}

TEST_F(TextCaretTest, BlinksEverySecondAndShowsAtOnceAfterAKey) {
    Start("ab");
    caret_->Update(0.6f);
    EXPECT_TRUE(caret_->IsVisible());
    caret_->Update(0.4f);
    EXPECT_FALSE(caret_->IsVisible());
    EXPECT_EQ(DrawCaret(), std::vector<DWORD>(kWidth * kHeight, kBlack));
    caret_->HandleKey(37);
    EXPECT_TRUE(caret_->IsVisible());
    caret_->Update(0.9f);
    EXPECT_TRUE(caret_->IsVisible());
    caret_->Update(0.1f);
    EXPECT_FALSE(caret_->IsVisible());
}

TEST_F(TextCaretTest, LineIsDrawnAndMadeAgainAfterADeviceReset) {
    Start("ab");
    const auto [inside, outside] = CountInsideOutside(DrawCaret(), kWidth, 310, 140, 311, 161, 0xFFFFFFFFu);
    EXPECT_GE(inside, 20);
    EXPECT_EQ(outside, 0);

    caret_->HandleKey(37);
    renderer_->ResetDevice(false);  // fails while a line lives, so the caret must let it go
    EXPECT_FALSE(caret_->IsLineCreated());
    EXPECT_EQ(DrawCaret(), std::vector<DWORD>(kWidth * kHeight, kBlack));
    caret_->Update(0.0f);
    EXPECT_TRUE(caret_->IsLineCreated());
    EXPECT_EQ(caret_->GetCaret(), 2);  // back at the end of the text
    const auto again = CountInsideOutside(DrawCaret(), kWidth, 310, 140, 311, 161, 0xFFFFFFFFu);
    EXPECT_GE(again.first, 20);
    EXPECT_EQ(again.second, 0);

    caret_->Destroy();
    EXPECT_EQ(TTextCaret::GetCurrent(), nullptr);
    EXPECT_FALSE(caret_->IsLineCreated());
}

}  // namespace
