// Clip entities: a run from PlayClip to the clip's end (OnComplete once, "finished", the view's
// playing-clip count), PlayClipFB, StopClip, "scene_animation", a looping clip, a terminator, a
// clip that is not drawn, and the save of a playing clip.
#include <gtest/gtest.h>

#include "animation/clip.h"
#include "scene/clip_entity.h"
#include "tests/scene/kinds_fixture.h"

namespace {

constexpr DWORD kWhite = 0xFFFFFFFFu;

class ClipEntityTest : public KindsTest {
protected:
    void SetUp() override {
        ClearClipIndexesForTesting();
        KindsTest::SetUp();
        CopyKindsFixture("box.xml", "assets/clips/box.xml");
        CopyKindsFixture("three.xml", "assets/clips/three.xml");
        WriteSolidPng("assets/images/box.png", 8, 8, kWhite);
        WriteLayout("stage", {});
    }
    void TearDown() override {
        KindsTest::TearDown();
        ClearClipIndexesForTesting();
    }
    CClipEntity* Clip(const std::string& id) const { return DynamicCast<CClipEntity>(view_->FindEntity(id)); }
    static constexpr const char* kCounter =
        "<SCRIPT>function OnComplete() SetValue(myId, 'ends', GetValue(myId, 'ends') .. 'x') end</SCRIPT>";
};

}  // namespace

TEST_F(ClipEntityTest, ARunCountsOnceEndsOnceAndReportsOnce) {
    BuildView(std::string(R"(<VIEW name="stage" type="base"><CLIP id="door" clip="box">)") + kCounter +
              "</CLIP></VIEW>");
    CClipEntity* door = Clip("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetType(), "CLIP");
    EXPECT_EQ(door->GetClip().GetPartCount(), 1);
    EXPECT_FALSE(door->IsPlaying());
    // A stopped clip is drawn at its first frame.
    std::vector<DWORD> pixels = DrawView();
    EXPECT_EQ(Pixel(pixels, 200, 200), kWhite);
    EXPECT_EQ(CountIn(pixels, TRect(0, 0, 1280, 768), kWhite), 40 * 40);

    // StopClip on a clip that is not playing changes nothing.
    door->StopClip();
    EXPECT_FALSE(view_->HasPlayingClips());
    door->PlayClip();
    door->PlayClip();  // counted once
    EXPECT_TRUE(door->IsPlaying());
    EXPECT_EQ(door->GetValue("oncomplete_done"), "false");
    EXPECT_TRUE(view_->HasPlayingClips());
    view_->Update(0.3f);
    EXPECT_TRUE(door->IsPlaying());
    EXPECT_EQ(door->GetValue("ends"), "");
    view_->Update(0.3f);  // past the end
    EXPECT_FALSE(door->IsPlaying());
    EXPECT_EQ(door->GetValue("ends"), "x");
    EXPECT_EQ(door->GetValue("finished"), "true");
    EXPECT_EQ(door->GetValue("oncomplete_done"), "true");
    EXPECT_FALSE(view_->HasPlayingClips());  // a single EndClip brought the count to 0
    view_->Update(0.3f);
    EXPECT_EQ(door->GetValue("ends"), "x");

    // PlayClip on the ended clip: the run ends at the next update instead of holding the view.
    door->PlayClip();
    EXPECT_TRUE(view_->HasPlayingClips());
    view_->Update(0.1f);
    EXPECT_FALSE(door->IsPlaying());
    EXPECT_FALSE(view_->HasPlayingClips());
    EXPECT_EQ(door->GetValue("ends"), "xx");

    // PlayClipFB starts over from the beginning; on a playing clip it restarts and counts no more.
    door->PlayClipFB();
    view_->Update(0.3f);
    door->PlayClipFB();
    view_->Update(0.3f);
    EXPECT_TRUE(door->IsPlaying());
    door->StopClip();
    EXPECT_FALSE(door->IsPlaying());
    EXPECT_FALSE(view_->HasPlayingClips());
    EXPECT_EQ(door->GetValue("ends"), "xx");
}

TEST_F(ClipEntityTest, SceneAnimationsLoopsTerminatorsAndTheDrawFlag) {
    BuildView(std::string(R"(<VIEW name="stage" type="base">
  <CLIP id="ambient" clip="box" scene_animation="true">)") + kCounter + R"(</CLIP>
  <CLIP id="fire" clip="box" looped="true">)" + kCounter + R"(</CLIP>
  <CLIP id="three" clip="three" terminator="2">)" + kCounter + R"(</CLIP>
  <CLIP id="all" clip="three" scene_animation="true">)" + kCounter + R"(</CLIP>
  <CLIP id="ghost" clip="box" draw="false"/>
  <CLIP id="missing" clip="nothing">)" + kCounter + R"(</CLIP>
</VIEW>)");
    CClipEntity* ambient = Clip("ambient");
    CClipEntity* fire = Clip("fire");
    CClipEntity* three = Clip("three");
    CClipEntity* all = Clip("all");
    ASSERT_TRUE(ambient != nullptr && fire != nullptr && three != nullptr && all != nullptr);

    // A looping clip plays from construction and holds the count until StopClip.
    EXPECT_TRUE(fire->IsPlaying());
    EXPECT_TRUE(view_->HasPlayingClips());
    // A clip without parts has ended in its own first update, before its script was given.
    EXPECT_EQ(Clip("missing")->GetValue("finished"), "true");
    EXPECT_EQ(Clip("missing")->GetValue("ends"), "");

    ambient->PlayClip();
    all->PlayClip();
    three->PlayClip();
    // The terminator ends the clip with its second part, while the third still runs.
    view_->Update(0.25f);
    EXPECT_FALSE(three->IsPlaying());
    EXPECT_EQ(three->GetValue("ends"), "x");
    EXPECT_TRUE(all->IsPlaying());
    view_->Update(0.7f);
    EXPECT_FALSE(all->IsPlaying());
    EXPECT_FALSE(ambient->IsPlaying());
    EXPECT_EQ(ambient->GetValue("ends"), "x");
    // The looping clip went round without ending or reporting.
    EXPECT_TRUE(fire->IsPlaying());
    EXPECT_EQ(fire->GetValue("ends"), "");
    EXPECT_TRUE(view_->HasPlayingClips());
    fire->StopClip();
    EXPECT_FALSE(view_->HasPlayingClips());

    // "scene_animation" clips never count: stopping one does not release the count of another.
    fire->PlayClip();
    ambient->PlayClipFB();
    ambient->StopClip();
    EXPECT_TRUE(view_->HasPlayingClips());
    fire->StopClip();

    // Only the drawn clips show: the "ghost" square is not drawn.
    for (const auto& entity : view_->GetEntities())
        if (entity->GetName() != "ghost") entity->SetValue("draw", "false");
    EXPECT_EQ(CountIn(DrawView(), TRect(0, 0, 1280, 768), kWhite), 0);
    Clip("ghost")->SetValue("draw", "true");
    EXPECT_EQ(CountIn(DrawView(), TRect(0, 0, 1280, 768), kWhite), 40 * 40);
}

TEST_F(ClipEntityTest, APlayingClipIsSavedAsFinishedAndKeepsUpdatingWhenItContinues) {
    BuildView(R"(<VIEW name="stage" type="base"><CLIP id="door" clip="box" continue="true"/></VIEW>)");
    CClipEntity* door = Clip("door");
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->IsContinuing());
    door->PlayClip();
    TXmlNode saved("CLIP");
    door->Save(saved);
    saved.Finalize();
    EXPECT_EQ(saved.GetAttribute("finished"), "true");
    EXPECT_EQ(saved.GetAttribute("clip"), "box");

    // Loaded back from its save, an ended clip with "continue" keeps updating.
    BuildView(R"(<VIEW name="stage2" type="base"><CLIP id="door" clip="box" continue="true" finished="true"/></VIEW>)");
    CClipEntity* again = Clip("door");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsContinuing());
    EXPECT_FALSE(again->IsPlaying());
    EXPECT_FALSE(view_->HasPlayingClips());
}

TEST_F(ClipEntityTest, AFinishedClipBuiltFromItsSavedFormShowsItsLastFrame) {
    Write("assets/clips/slide.xml", R"(<Clip id="slide"><image id="square" i_id="images/box" vis="true">
  <kp t="0" p="200 200" py="-20 -20 20 -20 20 20 -20 20" c="-1"/>
  <kp t="500" p="600 200" py="-20 -20 20 -20 20 20 -20 20" c="-1"/>
</image></Clip>)");
    BuildView(std::string(R"(<VIEW name="stage" type="base">)") +
              R"(<CLIP id="bird" clip="slide" finished="true" oncomplete_done="true">)" + kCounter + "</CLIP>" +
              R"(<CLIP id="idle" clip="slide"/></VIEW>)");
    ASSERT_NE(Clip("bird"), nullptr);
    // Two squares at the start before; the finished one moves to its end.
    EXPECT_EQ(CountIn(DrawView(), TRect(180, 180, 220, 220), kWhite), 40 * 40);
    view_->CheckFinished();
    const std::vector<DWORD> pixels = DrawView();
    EXPECT_EQ(CountIn(pixels, TRect(580, 180, 620, 220), kWhite), 40 * 40);
    EXPECT_EQ(CountIn(pixels, TRect(180, 180, 220, 220), kWhite), 40 * 40);  // the idle clip
    EXPECT_EQ(Clip("bird")->GetValue("finished"), "true");
    EXPECT_EQ(Clip("bird")->GetValue("ends"), "");  // its OnComplete had run before the save
    EXPECT_FALSE(Clip("bird")->IsPlaying());
    EXPECT_FALSE(view_->HasPlayingClips());
}
