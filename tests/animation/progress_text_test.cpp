// Texts built from values in code, and progress texts revealed through their clipping window,
// drawn with the test font and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/progress_text.h"
#include "animation/text_model_builder.h"
#include "foundation/xml_node.h"
#include "media/sprite.h"
#include "media/text_model.h"
#include "tests/media/text_fixture.h"
#include "ui/window.h"

namespace {

class ProgressTextTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        LoadTestFonts();
    }
    std::vector<DWORD> Render(TWindow& window) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        window.RenderTree();
        return TargetPixels();
    }
    // "aaaa" in red, a 40 x 20 box at (200, 100), loaded with the extra attributes.
    CSpriteProgressText* AddText(TWindow& window, const char* vert) {
        auto* text = window.GetLayers().AddModel(std::make_unique<CSpriteProgressText>(&window.GetLayers(), "bar"));
        TXmlNode element("MODEL");
        for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"text", "aaaa"}, {"font", "T"}, {"size", "20"}, {"w", "40"}, {"h", "20"}, {"align_x", "left"},
                 {"align_y", "top"}, {"red", "1"}, {"x", "200"}, {"y", "100"}, {"degree", "0.5"}})
            element.SetAttribute(name, value);
        if (vert != nullptr) element.SetAttribute("vert", vert);
        element.Finalize();
        text->LoadXml(element);
        return text;
    }
};

}  // namespace

TEST_F(ProgressTextTest, TheBuildersComposeTheTextsElement) {
    CAnimator animator;
    std::unique_ptr<CText> plain(CreateTextModel(&animator, "caption", "aa", "T", 100.7f, 40.0f, 20.0f,
                                                 TColor(255, 0, 0, 128), "left", "bottom", 1.5f));
    ASSERT_NE(plain, nullptr);
    const TTextStyle style = plain->GetStyle();
    EXPECT_EQ(plain->GetName(), "caption");
    EXPECT_EQ(plain->GetText(), "aa");
    EXPECT_EQ(style.font, "T");
    EXPECT_EQ(style.width, 100);
    EXPECT_EQ(style.height, 40);
    EXPECT_EQ(style.size, 20);
    EXPECT_EQ(style.alignX, 0);
    EXPECT_EQ(style.alignY, 2);
    // Red 255 is written as 1.000000; the alpha is not written, so the text is opaque.
    EXPECT_EQ(style.color.r, 255);
    EXPECT_EQ(style.color.g, 0);
    EXPECT_EQ(style.color.a, 255);
    EXPECT_EQ(style.textureId, "");
    EXPECT_EQ(style.textWidth, 20);

    std::unique_ptr<CText> named(CreateTextModelEx(&animator, "caption", "aa", "T", 100.0f, 40.0f, 20.0f,
                                                   TColor(0, 0, 255, 255), "center", "center", 0.0f));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetStyle().textureId, "auto");
    EXPECT_EQ(named->GetStyle().color.b, 255);
}

TEST_F(ProgressTextTest, AProgressTextIsRevealedThroughItsClipper) {
    struct Case {
        const char* vert;
        int x0, y0, x1, y1;
    } cases[] = {
        {nullptr, 180, 100, 200, 110},  // bottom-anchored: half the width and half the height
        {"true", 180, 90, 200, 110},    // the whole height, half the width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vert == nullptr ? "no vert" : c.vert);
        TWindow window;
        CSpriteProgressText* text = AddText(window, c.vert);
        EXPECT_EQ(text->IsBottomAnchored(), c.vert == nullptr);
        // Without a parent nothing clips: the whole text shows.
        ExpectRect(Render(window), kWidth, 180, 90, 220, 110, kRed);

        text->ResetRect(&window);
        ASSERT_NE(text->GetClipper(), nullptr);
        EXPECT_EQ(text->GetClipper()->GetParent(), &window);
        ExpectRect(Render(window), kWidth, c.x0, c.y0, c.x1, c.y1, kRed);

        text->GetDegree().Set(1.0f);
        window.Update(0.0f);
        ExpectRect(Render(window), kWidth, 180, 90, 220, 110, kRed);
        // The clipper takes no input.
        EXPECT_FALSE(text->GetClipper()->OnMouseDown(TPoint(1, 1)));
    }
}

TEST_F(ProgressTextTest, TheClipperLeavesWithWhicheverOfTextAndParentGoesFirst) {
    // The text goes first: it takes its clipper out of the parent.
    TWindow parent;
    auto text = std::make_unique<CSpriteProgressText>(&parent.GetLayers(), "bar");
    text->ResetRect(&parent);
    EXPECT_EQ(parent.GetChildren().size(), 1u);
    text.reset();
    EXPECT_TRUE(parent.GetChildren().empty());

    // The parent goes first: it lets go of the clipper, which stays the text's; the text, left
    // without a parent, still updates, and its clipper joins its next parent.
    auto doomed = std::make_unique<TWindow>();
    CSpriteProgressText survivor(&parent.GetLayers(), "survivor");
    survivor.ResetRect(doomed.get());
    doomed.reset();
    ASSERT_NE(survivor.GetClipper(), nullptr);
    EXPECT_EQ(survivor.GetClipper()->GetParent(), nullptr);
    EXPECT_EQ(survivor.GetParentWindow(), nullptr);
    survivor.Update(0.0f);
    survivor.ResetRect(&parent);
    ASSERT_EQ(parent.GetChildren().size(), 1u);
    EXPECT_EQ(parent.GetChildren()[0], survivor.GetClipper());
}
