// Blockers: presses and hovers stop at a blocker, its own script never runs from a click, and a
// "background" blocker without an area hides every lower entity from the hint pick. The mesh
// visual's operations answer for a visual without mesh models.
#include <gtest/gtest.h>

#include "ambient/dynamic_object.h"
#include "ambient/mesh_object.h"
#include "scene/blocker.h"
#include "scene/max_visual.h"
#include "tests/ambient/mesh_fixture.h"
#include "tests/scene/kinds_fixture.h"

namespace {

// Appends one "x" to the entity's own "picks" at each call, so the length of the value is the
// number of picks and an empty value means the script never ran.
constexpr const char* kPick =
    "<SCRIPT>function Pick() SetValue(myId, 'picks', GetValue(myId, 'picks') .. 'x') return 'true' end</SCRIPT>";

}  // namespace

TEST_F(KindsTest, ABlockerStopsPressesAndHoversForWhatLiesUnderIt) {
    WriteLayout("yard", {{"coin", 100, 100, 40, 40, kRed}, {"gem", 400, 100, 40, 40, kRed}, {"wall", 90, 90, 30, 60, kBlue}});
    BuildView(std::string(R"(<VIEW name="yard" type="base">
  <ENTITY id="coin" cursor_over="hand">)") + kPick + R"(</ENTITY>
  <ENTITY id="gem">)" + kPick + R"(</ENTITY>
  <BLOCKER id="wall">)" + kPick + R"(</BLOCKER>
</VIEW>)");
    auto* wall = DynamicCast<CBlocker>(view_->FindEntity("wall"));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetType(), "BLOCKER");
    // The blocker is not pickable even though its element carries a Pick function.
    EXPECT_EQ(wall->GetValue("pick"), "false");
    CBaseEntity* coin = view_->FindEntity("coin");
    // The last entity in the list is the topmost one. The cases below need the wall over the coin,
    // so this order is checked before any press.
    ASSERT_EQ(view_->GetEntities().back().get(), wall);

    struct SCase {
        TPoint point;
        const char* coinPicks;
        bool coinHovered;
    };
    // Under the wall (90..120 wide), the coin beside it, and the open floor.
    const SCase cases[] = {{TPoint(110, 120), "", false}, {TPoint(130, 120), "x", true}, {TPoint(600, 600), "x", false}};
    // The first point is inside both the wall (90..120 across) and the coin (100..140), the second
    // inside the coin alone. "picks" carries over from row to row, so the "x" expected in the last
    // row is the one from the second and means that nothing was added.
    for (const SCase& c : cases) {
        SCOPED_TRACE(Str(TRect(c.point.x, c.point.y, 0, 0)));
        view_->OnMouseMove(c.point);
        EXPECT_EQ(coin->IsHovered(), c.coinHovered);
        view_->OnMouseDown(c.point);
        // The view passes on one press per frame. This update starts a new frame, without which
        // the press of the next row would not reach the coin.
        view_->Update(0.0f);
        EXPECT_EQ(coin->GetValue("picks"), c.coinPicks);
        EXPECT_EQ(wall->GetValue("picks"), "");
    }
}

TEST_F(KindsTest, ABackgroundBlockerWithoutAnAreaHidesLowerEntitiesFromTheHintPick) {
    WriteLayout("yard", {{"gem", 400, 100, 40, 40, kRed}, {"background", 0, 0, 1280, 768, 0}, {"high", 0, 0, 1, 1, 0}});
    const std::string gem = std::string("<ENTITY id=\"gem\">") + kPick + "</ENTITY>";
    BuildView("<VIEW name=\"yard\" type=\"base\">" + gem + "</VIEW>");
    // The control case: with the gem alone there is something to pick, so the refusal below is due
    // to the blocker, the only difference between the two views.
    EXPECT_TRUE(view_->OnHintPick(false));
    // The blocker takes its model from "background" and its level from "high", and has no area
    // attribute.
    BuildView("<VIEW name=\"yard\" type=\"base\">" + gem + R"(<BLOCKER id="cover" defModel="background" level="high"/></VIEW>)");
    EXPECT_FALSE(view_->OnHintPick(false));
}

TEST(MaxVisualTest, WithoutMeshModelsEveryOperationDoesNothingOrAnswersFalse) {
    CMaxVisual visual;
    EXPECT_TRUE(DynamicCast<CAnimVisual>(&visual) != nullptr);
    EXPECT_FALSE(visual.IsPlaying());
    EXPECT_FALSE(visual.IsLooping());
    EXPECT_EQ(visual.GetAnimationName(), "");
    EXPECT_FALSE(visual.HitTestPrecise(TPoint(0, 0)));
    EXPECT_FALSE(visual.HitTestBounds(TPoint(0, 0)));
    // These calls have no result to compare. The test passes when each of them returns with no
    // model to act on.
    visual.PlayAnimation("walk", false);
    visual.FinishAnimation();
    visual.StopAfterLoop();
    visual.SetSpeed(2.0f);
    visual.SetReverse(true);
    visual.SetObjectVisible("arm", false);
    EXPECT_TRUE(visual.GetMeshModels().empty());
}

TEST_F(MeshTest, AMeshVisualDrivesEveryMeshModelOfItsAnimator) {
    using namespace mesh_test;
    Write("assets/m.xml", Xml(0, 9, {{"walk", 2, 5, true, "idle"}, {"idle", 0, 9, false, ""}}, {{1, "images/mesh.png"}},
                              {{"body", 1, 100, 50, 1}, {"head", 1, 300, 150, 2}}));
    CMaxVisual visual;
    TXmlNode element("ANIM");
    element.SetAttribute("script", "assets/m.xml");
    element.Finalize();
    visual.LoadModelElement(element);
    // A model of another kind is ignored.
    visual.GetAnimator()->AddModel(std::make_unique<CSpriteAnimModel>(visual.GetAnimator(), "other", true, false));
    // The sprite model shares the animator but is left out of the list, so the count stays at one.
    const std::vector<CDynamicObject*> meshes = visual.GetMeshModels();
    ASSERT_EQ(meshes.size(), 1u);
    CDynamicObject* mesh = meshes.front();

    // Each speed is applied to the basic 33 ms and not to the duration set before: 0.5 gives 66
    // although the duration was 16 just then. A speed of 0 means the basic duration, not a
    // standstill.
    visual.SetSpeed(2.0f);
    EXPECT_EQ(mesh->GetFrameDuration(), 16);  // 16.5 ms in the model's whole milliseconds
    visual.SetSpeed(0.5f);
    EXPECT_EQ(mesh->GetFrameDuration(), 66);
    visual.SetSpeed(0.0f);
    EXPECT_EQ(mesh->GetFrameDuration(), 33);

    visual.PlayAnimation("walk", false);
    EXPECT_EQ(visual.GetAnimationName(), "walk");
    EXPECT_TRUE(visual.IsPlaying());
    // "walk" is marked as looping in the descriptor.
    EXPECT_TRUE(visual.IsLooping());
    visual.SetReverse(true);
    EXPECT_TRUE(mesh->IsReversed());
    visual.SetReverse(false);
    visual.FinishAnimation();
    // FinishAnimation alone is not checked for an immediate stop; an update follows, and its zero
    // length shows that no playing time is needed to reach the end.
    visual.Update(0.0f);
    EXPECT_FALSE(visual.IsPlaying());

    visual.Update(0.0f);
    const TRect bounds = mesh->GetObjectBounds(std::string(), true);
    // An empty rectangle would make the middle point below meaningless.
    ASSERT_GT(bounds.Width(), 0);
    const TPoint inside((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    EXPECT_TRUE(visual.HitTestBounds(inside));
    EXPECT_FALSE(visual.HitTestBounds(TPoint(bounds.right + 5, bounds.bottom + 5)));
    // The middle of the bounds may fall in the gap between "body" and "head", so no fixed answer
    // is expected here: the visual has to agree with its one mesh.
    EXPECT_EQ(visual.HitTestPrecise(inside), mesh->HitTest(inside, true));

    visual.SetObjectVisible("head", false);
    EXPECT_FALSE(mesh->FindObject("head")->IsVisible());
    visual.SetObjectVisible("head", true);
    EXPECT_TRUE(mesh->FindObject("head")->IsVisible());
}
