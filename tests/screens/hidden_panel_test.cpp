// The hidden-object panel in the cellar game: its layout from its background, the tool strip
// and the unplaced clipper, its slide in from any height in its share of 0.65 s, and that it
// never slides out by itself. Also that a panel task and an animated entity share one record of
// a named entity.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "scene/anim_entity.h"
#include "screens/panel_task.h"
#include "tests/quest/hog_scene_fixture.h"
#include "ui/clipper.h"

namespace {

std::string Rect(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

float GoEndTime(CHiddenPanel* panel) {
    CAnimator::CAnim* go = panel->GetLayers().FindAnimation("go");
    auto* move = go != nullptr ? DynamicCast<CAnimFunction2D>(go->FindFunction("move")) : nullptr;
    return move != nullptr && !move->GetPoints().GetKeys().empty() ? move->GetPoints().GetKeys().back().t : -1.0f;
}

TEST(NamedEntityTest, PanelTasksAndAnimatedEntitiesShareTheRecord) {
    std::map<std::string, SNamedEntity> controlled;
    controlled["door"] = SNamedEntity{"door", {}};
    EXPECT_EQ(controlled["door"].entity.Get(), nullptr);
    static_assert(std::is_same_v<decltype(std::declval<IVisualTask&>().GetEntities()),
                                 std::map<std::string, SNamedEntity>&>);
}

TEST_F(HogSceneTest, ThePanelLaysItselfOutFromItsBackground) {
    CQuest* quest = StartGame();
    Frames(2);
    CHiddenPanel* panel = quest->GetHiddenPanel();
    // A 1000 x 150 background on the 1280 x 768 canvas.
    EXPECT_EQ(Rect(panel->GetLocalRect()), "140,618,1140,768");
    EXPECT_EQ(Rect(panel->GetPanelRect()), "140,618,1140,768");
    EXPECT_EQ(Rect(panel->GetActiveRect()), "140,618,1140,768");
    EXPECT_EQ(panel->GetDropPoint().x, 140);
    EXPECT_EQ(panel->GetDropPoint().y, 618);
    EXPECT_EQ(panel->GetHiddenCorner().y, 768);
    auto* back = DynamicCast<CSpriteAnimModel>(panel->GetLayers().GetModel("hog_panel_back"));
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->GetPos().GetValue().x, 500.0f);  // the sprite covers the panel exactly
    EXPECT_FLOAT_EQ(back->GetPos().GetValue().y, 75.0f);
    // One place for the tool; the clipper stays unplaced, the whole canvas, and no child.
    EXPECT_EQ(Rect(panel->GetContent()->GetRect()), "800,25,874,112");
    ASSERT_NE(panel->GetClipper(), nullptr);
    EXPECT_EQ(Rect(panel->GetClipper()->GetLocalRect()), "0,0,1280,768");
    EXPECT_EQ(panel->GetClipper()->GetParent(), nullptr);
    EXPECT_TRUE(panel->GetButtons().empty());
    EXPECT_TRUE(DynamicCast<CQuestPanel>(panel) != nullptr);
    QuitQuest(quest);
}

TEST_F(HogSceneTest, ThePanelSlidesInInItsShareOfTheFullTimeAndStaysThere) {
    CQuest* quest = StartGame();
    Frames(2);
    CHiddenPanel* panel = quest->GetHiddenPanel();
    // Standing shown: Show starts nothing.
    panel->Show();
    EXPECT_LT(GoEndTime(panel), 0.65f * 0.99f);
    // Never out by itself, whatever the mouse does.
    Frames(30);
    EXPECT_EQ(panel->GetPosition().y, 618);

    struct Case {
        int from;
        float seconds;
    } cases[] = {{768, 0.65f}, {693, 0.325f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        panel->SetPosition(140, c.from);
        panel->Show();
        EXPECT_NEAR(GoEndTime(panel), c.seconds, 1e-5f);
        EXPECT_TRUE(panel->IsShown());
        EXPECT_EQ(Rect(panel->GetActiveRect()), "140,618,1140,768");
        Frames(1);
        EXPECT_GT(panel->GetPosition().y, 618);
        EXPECT_LT(panel->GetPosition().y, c.from);
        Frames(7);
        EXPECT_EQ(panel->GetPosition().y, 618);
    }

    // Hidden by the quest it slides a panel height down, below the canvas, and back in again.
    panel->Hide();
    Frames(7);
    EXPECT_EQ(panel->GetPosition().y, 768);
    EXPECT_FALSE(panel->IsShown());
    panel->Show();
    EXPECT_NEAR(GoEndTime(panel), 0.65f, 1e-5f);
    Frames(8);
    EXPECT_EQ(panel->GetPosition().y, 618);
    QuitQuest(quest);
}

}  // namespace
