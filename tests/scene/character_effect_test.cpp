// The character speech bubble: its fade in 0.35 s steps on a driven clock, the hold that ends
// it only with auto-hide, the bubble sized to the text and raised above the pivot, and an id
// without a text that changes nothing.
#include "scene/character_effect.h"

#include <gtest/gtest.h>

#include "app/application.h"
#include "foundation/string_table.h"
#include "media/text_model.h"
#include "tests/media/text_fixture.h"
#include "tests/support/test_environment.h"

namespace {

class CharacterEffectTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        LoadTestFonts();
        Write("assets/effects/character.xml",
              testing_support::ReadFile(testing_support::TestDataPath("screens/professor/character.xml")));
        Write("assets/strings.xml",
              "<?xml version=\"1.0\"?><Workbook><Worksheet><Table><Row><Cell><Data>line</Data></Cell>"
              "<Cell><Data>aaa</Data></Cell></Row></Table></Worksheet></Workbook>");
        strings_.Load();
        SetApplication(new TApplication());
        GetApplication()->SetStringTable(&strings_);
    }
    void TearDown() override {
        delete GetApplication();
        SetApplication(nullptr);
        TextTest::TearDown();
    }
    TStringTable strings_;
};

}  // namespace

TEST_F(CharacterEffectTest, FadesInHoldsAndFadesOutByItselfOnlyWithAutoHide) {
    for (bool autoHide : {true, false}) {
        CCharacterEffect effect("assets/effects/character.xml", 800.0f, 350.0f, autoHide);
        CAnimator& animator = effect.GetAnimator();
        EXPECT_TRUE(effect.IsBubbleHidden());
        EXPECT_EQ(animator.GetFloat("bubble.trans"), 0.0f);

        // An id without a text: refused, nothing changes.
        EXPECT_FALSE(effect.SetText("nothing", 1.0f));
        EXPECT_TRUE(effect.IsBubbleHidden());
        EXPECT_TRUE(effect.IsExpired());

        ASSERT_TRUE(effect.SetText("line", 1.0f));
        const TVec2 text = DynamicCast<CText>(animator.GetModel("bubble_text"))->GetStyleOffset();
        EXPECT_EQ(animator.GetVector("bubble.size").x, text.x);
        EXPECT_EQ(animator.GetVector("bubble.size").y, text.y);
        EXPECT_EQ(animator.GetVector("bubble_pivot.h").y, 350.0f + text.y / 2.0f);

        // The opacity of each update is the fade's time before it: 0, 0.1 / 0.35, ... then 1.
        effect.Update(0.1f);
        EXPECT_EQ(animator.GetFloat("bubble.trans"), 0.0f);
        effect.Update(0.1f);
        EXPECT_NEAR(animator.GetFloat("bubble_text.trans"), 0.1f / 0.35f, 1e-5f);
        effect.Update(0.1f);
        effect.Update(0.1f);
        EXPECT_TRUE(effect.IsBubbleShown());
        // The hold (1 s) runs from the update that reached the full bubble.
        for (int i = 0; i < 10; ++i) effect.Update(0.1f);
        EXPECT_TRUE(effect.IsExpired());
        for (int i = 0; i < 4; ++i) effect.Update(0.1f);
        EXPECT_EQ(effect.IsBubbleHidden(), autoHide) << autoHide;
        if (!autoHide) {
            EXPECT_TRUE(effect.IsBubbleShown());
            effect.HideBubble();
            for (int i = 0; i < 4; ++i) effect.Update(0.1f);
            EXPECT_TRUE(effect.IsBubbleHidden());
        }
        EXPECT_EQ(animator.GetFloat("bubble.trans"), 0.0f);
    }
}
