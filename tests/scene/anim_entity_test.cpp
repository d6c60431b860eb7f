/*
 * Drives animated entities through playing, chaining, looping, saving and rebuilding, first with
 * pictures cross-faded between layers and then with the frames of a mesh. SetUp loads a scene
 * afresh for each test; a test then takes an entity by id, starts it with Play and moves time on
 * itself through Run or Update. Much of the outcome is read from entity values, above all from
 * "log", to which OnComplete appends the state name, so a callback that is repeated or out of
 * order shows in the text. The saving tests write an entity or a view to an element and build a
 * second object from it to compare.
 */
#include <gtest/gtest.h>

#include "ambient/dynamic_object.h"
#include "ambient/mesh_object.h"
#include "foundation/xml_node.h"
#include "tests/scene/anim_fixture.h"

namespace {

// Tests on the scene "lab". The quest receives the view through AddView, so lab_ is a plain
// pointer that no test may delete.
class AnimEntityTest : public AnimTest {
protected:
    // The base SetUp comes first because it puts the cross-fade effect file among the assets
    // before the scene is built.
    void SetUp() override {
        AnimTest::SetUp();
        lab_ = LoadScene("anim_lab.xml", "lab");
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // lab_ without a check of their own.
        ASSERT_NE(lab_, nullptr);
    }
    // The picture of the scene after one frame.
    std::vector<DWORD> DrawLab() {
        // Without the clear, a second call in the same test could read pixels left by the first
        // drawing.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        lab_->RenderTree();
        return TargetPixels();
    }
    // Walks the view's own entity list instead of asking FindEntity, so an item held by a chest
    // counts as absent here whatever a lookup by id would answer.
    bool InView(const std::string& id) const {
        for (const auto& entity : lab_->GetEntities())
            if (entity->GetName() == id) return true;
        return false;
    }
};

TEST_F(AnimEntityTest, StatesComeFromTheElementWithTheirPicturesAndSpeeds) {
    struct Case {
        const char* entity;
        const char* state;
        const char* start;
        const char* finish;
        float speed;
        bool loop;
    };
    // The two door rows show how a chain stays continuous: "half" ends on "door_half" and "full"
    // starts there. At speed 1 a state lasts one second, at speed 2 half a second; the run times
    // of the later tests follow from these numbers.
    const Case cases[] = {
        {"door", "half", "door_closed", "door_half", 1.0f, false},
        {"door", "full", "door_half", "door_open", 2.0f, false},
        {"fan", "spin", "box", "box", 1.0f, true},
        // No STATE and no "level": one state "default" on the entity's own id.
        {"box", "default", "box", "box", 2.0f, false},
        // A state speed of 0 takes the element's.
        {"chest", "slow", "box", "box", 4.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + " " + c.state);
        CComplexAnimEntity* anim = Anim(c.entity);
        // ASSERT leaves the whole test, not just this row, so the rows after a missing entity are
        // not tried. It guards the calls on the pointer below.
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(anim->GetType(), "ANIM");
        EXPECT_FALSE(anim->IsMeshMode());
        const CComplexAnimEntity::SState* state = anim->FindState(c.state);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->startLayer, c.start);
        EXPECT_EQ(state->finishLayer, c.finish);
        EXPECT_FLOAT_EQ(state->speed, c.speed);
        EXPECT_EQ(state->loop, c.loop);
    }
    // The first state is already current before anything has played.
    EXPECT_EQ(Anim("door")->GetValue("animation"), "half");
    EXPECT_EQ(Anim("door")->GetStates().size(), 2u);
    // The door shows its start picture in its layout place.
    EXPECT_EQ(Pixel(DrawLab(), 108, 108), kRed);
}

TEST_F(AnimEntityTest, PlayingChainsTheStatesAndReportsEachCompletionOnceAfterItsValues) {
    CComplexAnimEntity* door = Anim("door");
    door->Play();
    EXPECT_TRUE(door->IsAnimationRunning());
    EXPECT_EQ(door->GetValue("animation"), "half");
    // Play clears both marks before any time passes, so a "true" read later can only come from a
    // completion after this point.
    EXPECT_EQ(door->GetValue("finished"), "false");
    EXPECT_EQ(door->GetValue("oncomplete_done"), "false");

    // One second finishes "half" at speed 1. The tenth left over covers rounding in the summed
    // steps and is far short of the 0.5 s that "full" needs, so the second state is caught while
    // it runs.
    Run(1.1f);
    // "half" is done ("finished" and "oncomplete_done" already set when OnComplete runs) and
    // "full" has started by itself.
    EXPECT_EQ(door->GetValue("log"), "half:true,true;");
    EXPECT_EQ(door->GetValue("animation"), "full");
    EXPECT_EQ(door->GetValue("finished"), "false");
    EXPECT_TRUE(door->IsAnimationRunning());

    Run(0.6f);  // twice the speed: half a second
    EXPECT_EQ(door->GetValue("log"), "half:true,true;full:true,true;");
    EXPECT_FALSE(door->IsAnimationRunning());
    EXPECT_EQ(Pixel(DrawLab(), 108, 108), kBlue);

    // A second completion of the same animation reports nothing more.
    door->OnAnimationComplete();
    EXPECT_EQ(door->GetValue("log"), "half:true,true;full:true,true;");

    // With "cycle" the chain goes on from the first state after the last one.
    door->SetValue("cycle", "true");
    // The value is put back to "half" by hand so that SetAnimation("full") is a change of state
    // and not a repeat of the current name.
    door->SetValue("animation", "half");
    door->SetAnimation("full");
    door->Play();
    // "full" is the last state and takes 0.5 s, so the chain wraps within this run; the new "half"
    // has then had about a tenth of its second and is still running.
    Run(0.6f);
    EXPECT_EQ(door->GetValue("animation"), "half");
    EXPECT_TRUE(door->IsAnimationRunning());
}

TEST_F(AnimEntityTest, ALoopingStateRunsUntilTerminatedAndIsNotInterrupted) {
    CComplexAnimEntity* fan = Anim("fan");
    fan->Play();
    EXPECT_EQ(fan->GetValue("loop"), "true");
    // Two and a half passes at speed 1. The empty log afterwards shows that the end of a pass is
    // not reported as a completion while the state loops.
    Run(2.5f);
    EXPECT_TRUE(fan->IsAnimationRunning());
    EXPECT_EQ(fan->GetValue("log"), "");
    // A looping state is not replaced, and clicks may break it.
    fan->SetAnimation("rest");
    EXPECT_EQ(fan->GetValue("animation"), "spin");
    EXPECT_TRUE(fan->CanBreak());

    // Stop(false) lifts the loop but lets the pass in progress reach its end. About half a pass is
    // left here, and 1.1 s is enough for a whole one, so the completion falls inside the next run
    // wherever rounding puts it.
    fan->Stop(false);
    EXPECT_EQ(fan->GetValue("loop"), "false");
    Run(1.1f);
    EXPECT_EQ(fan->GetValue("log"), "spin;");
    EXPECT_EQ(fan->GetValue("finished"), "true");
    EXPECT_FALSE(fan->IsAnimationRunning());
}

// The view counts the blocking animations in progress, and an entity may take back only what it
// added itself. HoldsViewAnimation tells whether the entity has such a share at the moment.
TEST_F(AnimEntityTest, OnlyTheEntityThatBlockedTheViewReleasesIt) {
    CComplexAnimEntity* door = Anim("door");  // "block_until_complete"
    CComplexAnimEntity* box = Anim("box");    // not blocking, done in half a second
    // With chaining left on, the door would go straight from "half" to "full" and still hold the
    // view at the point where the test expects it to be free.
    door->SetValue("auto", "false");
    door->Play();
    door->Play();  // counted once
    box->Play();
    EXPECT_TRUE(lab_->HasPlayingAnimations());
    EXPECT_TRUE(door->HoldsViewAnimation());
    EXPECT_FALSE(box->HoldsViewAnimation());

    Run(0.6f);
    EXPECT_FALSE(box->IsAnimationRunning());
    EXPECT_TRUE(lab_->HasPlayingAnimations());
    // Stopping the entity that never blocked changes nothing either.
    box->Stop(false);
    EXPECT_TRUE(lab_->HasPlayingAnimations());

    // Together with the 0.6 s above this makes 1.1 s, just past the door's one second. Had the
    // second Play been counted too, one completion would leave the view blocked here.
    Run(0.5f);
    EXPECT_FALSE(door->IsAnimationRunning());
    EXPECT_FALSE(lab_->HasPlayingAnimations());
    // A later stop does not take the count of another blocking entity.
    door->Stop(false);
    // Raises the view's count without an entity behind it. The door has already given back its
    // share, so stopping it again, even at once, must leave this count alone.
    lab_->BeginAnimation();
    door->Stop(true);
    EXPECT_TRUE(lab_->HasPlayingAnimations());
    // Balances the BeginAnimation above and brings the count back to zero.
    lab_->EndAnimation();
}

TEST_F(AnimEntityTest, ADeletedBlockingEntityReleasesTheView) {
    CComplexAnimEntity* door = Anim("door");
    door->Play();
    ASSERT_TRUE(lab_->HasPlayingAnimations());
    lab_->DeleteEntity(door);
    // A step of zero length lets the view deal with the deletion without moving the animation on,
    // so the release comes from the entity going away and not from its animation ending. The door
    // pointer must not be used after this.
    lab_->Update(0.0f);
    EXPECT_FALSE(lab_->HasPlayingAnimations());
}

TEST_F(AnimEntityTest, AClickDuringANonLoopingAnimationNeedsAllowBreak) {
    CComplexAnimEntity* chest = Anim("chest");
    EXPECT_TRUE(chest->CanBreak());
    // No time is run after this, so the chest stays in the same unfinished animation and only
    // "allow_break" changes the answer of CanBreak.
    chest->Play();
    EXPECT_FALSE(chest->CanBreak());
    EXPECT_FALSE(chest->Click(TPoint(308, 108)));
    chest->SetValue("allow_break", "true");
    EXPECT_TRUE(chest->CanBreak());
}

TEST_F(AnimEntityTest, ItemsAreHeldOutOfTheViewUntilTheAnimationCompletes) {
    CComplexAnimEntity* chest = Anim("chest");
    // The ENTRY entity is held from construction.
    ASSERT_EQ(chest->GetItems().count("coin"), 1u);
    EXPECT_FALSE(InView("coin"));
    chest->Play();
    // The chest plays at speed 4 and needs 0.25 s. On completion the held items go back to the
    // view's list and the chest's own map is emptied, so an item is in one place or the other.
    Run(0.3f);
    EXPECT_TRUE(InView("coin"));
    EXPECT_TRUE(chest->GetItems().empty());
    EXPECT_EQ(quest_->GetValue("coin", "applied"), "true");

    // A linked item: refused as the argument of Apply while held.
    chest->LinkItem(lab_->FindEntity("coin"));
    EXPECT_FALSE(InView("coin"));
    // Linking also leaves a mark on the chest, a value stored under the item's own id.
    EXPECT_EQ(chest->GetValue("coin"), "applied");
    EXPECT_FALSE(chest->RunScript("Apply", "coin", ""));
    // Still empty, so the refused call did not get as far as recording its argument. "key" is not
    // held by the chest and passes.
    EXPECT_EQ(chest->GetValue("applied_with"), "");
    EXPECT_TRUE(chest->RunScript("Apply", "key", ""));
    EXPECT_EQ(chest->GetValue("applied_with"), "key");

    // Saved while idle, the held item is written inside the entity.
    TXmlNode idle("ANIM");
    chest->Save(idle);
    idle.Finalize();
    TXmlNode* child = nullptr;
    std::string children;
    while (idle.NextChild(child)) {
        children += child->GetName() + ";";
        if (child->IsName("ENTRY")) {
            TXmlNode* item = nullptr;
            ASSERT_TRUE(child->NextChild(item));
            EXPECT_EQ(item->GetName(), "ENTITY");
            EXPECT_EQ(item->GetAttribute("id"), "coin");
            // Only the first child is taken instead of walking to the end, so the inner walk is
            // closed by hand before the outer one moves on.
            child->ReleaseChild();
        }
    }
    EXPECT_EQ(children, "SCRIPT;ENTRY;STATE;");
}

TEST_F(AnimEntityTest, SavingWhilePlayingStoresTheAnimationAsFinishedAndReturnsTheItems) {
    CComplexAnimEntity* chest = Anim("chest");
    chest->Play();
    TXmlNode saved("VIEW");
    // Saving changes the live scene as well: the playing chest hands its coin back to the view,
    // which the check after it relies on.
    lab_->Save(saved);
    saved.Finalize();
    EXPECT_TRUE(InView("coin"));
    // Counts direct children of the view only. A coin written inside the chest's ENTRY would give
    // 0, and one written twice at the top level would give 2.
    int coins = 0;
    std::string finished, speed, states;
    std::unique_ptr<TXmlNode> chestCopy;
    TXmlNode* element = nullptr;
    while (saved.NextChild(element)) {
        if (element->GetAttribute("id") == "coin") ++coins;
        if (element->GetAttribute("id") != "chest") continue;
        EXPECT_EQ(element->GetName(), "ANIM");
        finished = element->GetAttribute("finished");
        speed = element->GetAttribute("speed");
        TXmlNode* state = nullptr;
        while (element->NextChild(state))
            if (state->IsName("STATE"))
                states += state->GetAttribute("name") + "," + state->GetAttribute("speed") + "," +
                          state->GetAttribute("loop") + ";";
        // The element belongs to the walk over "saved", so a copy is kept for building the entity
        // after the loop.
        chestCopy = std::make_unique<TXmlNode>();
        CopyXmlNode(*chestCopy, *element);
    }
    // The returned item is saved once, as an entity of the view.
    EXPECT_EQ(coins, 1);
    EXPECT_EQ(finished, "true");
    EXPECT_EQ(speed, "4");
    // The definition gave this state a speed of 0; what is written is the 4 it took from the
    // element, passed through FormatFloat. A state that does not loop writes an empty "loop",
    // hence nothing between the last comma and the semicolon.
    EXPECT_EQ(states, "slow," + FormatFloat(4.0f) + ",;");
    ASSERT_NE(chestCopy, nullptr);
    TXmlNode* chestElement = chestCopy.get();

    // The saved element builds the entity again, finished and at rest.
    auto visual = std::make_unique<CVisual>();
    // The entity is built directly and not by a view, so its visual must be given the scene's
    // atlas and the cross-fade animator before it is handed over.
    visual->SetAtlas(lab_->GetAtlas());
    visual->LoadAnimator("assets/images/effects/cross_fade.xml");
    CComplexAnimEntity again(*chestElement, lab_, std::move(visual));
    EXPECT_EQ(again.GetValue("finished"), "true");
    EXPECT_FALSE(again.IsAnimationRunning());
    EXPECT_EQ(again.GetStates().size(), 1u);
}

TEST_F(AnimEntityTest, AFinishedDoorBuiltFromItsSavedFormShowsItsOpenPictureAndStaysFinished) {
    CComplexAnimEntity* door = Anim("door");
    door->Play();
    Run(1.1f);
    ASSERT_EQ(door->GetValue("animation"), "full");
    // Saved in the middle of its second state: restored as finished.
    std::unique_ptr<CView> again = BuildFromSave(*lab_);
    auto* restored = DynamicCast<CComplexAnimEntity>(again->FindEntity("door"));
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->GetValue("finished"), "true");
    // Brings entities stored as finished to the end of their current state. For the door that is
    // "full", whose finish picture "door_open" is the blue square.
    again->CheckFinished();
    // DrawLab would draw lab_, so the rebuilt view is cleared for and drawn here.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    again->RenderTree();
    EXPECT_EQ(Pixel(TargetPixels(), 108, 108), kBlue);
    EXPECT_EQ(restored->GetValue("finished"), "true");
    EXPECT_FALSE(restored->IsAnimationRunning());
    EXPECT_FALSE(again->HasPlayingAnimations());
    // The interrupted state completes now (its OnComplete had not run).
    EXPECT_EQ(restored->GetValue("oncomplete_done"), "true");
    // An entity that never played is left alone.
    EXPECT_EQ(DynamicCast<CComplexAnimEntity>(again->FindEntity("box"))->GetValue("finished"), "");
}

TEST_F(AnimEntityTest, ClosingACloseUpFinishesItsRunningAnimationsOnce) {
    // The view finds its pictures in the atlas registered under its name, so the layout comes
    // before the view is built. It reuses the lab's squares, which is why "door_closed" and
    // "door_open" work as layers here.
    LoadLayout("drawer");
    Write("assets/defs/drawer.xml", R"(<?xml version="1.0"?>
<VIEW name="drawer" type="child">
  <ANIM id="slide" level="door_closed" block_until_complete="true" auto="false">
    <STATE name="out" start_layer="door_closed" finish_layer="door_open"/>
    <SCRIPT>function OnComplete(name) SetValue(myId, 'log', GetValue(myId, 'log') .. name .. ';') end</SCRIPT>
  </ANIM>
  <ANIM id="idle" level="box" auto="false"/>
</VIEW>)");
    TXmlNode file;
    file.Load("defs/drawer.xml");
    TXmlNode* definition = nullptr;
    ASSERT_TRUE(file.NextChild(definition));
    auto* drawer = static_cast<CView*>(quest_->AddView(std::make_unique<CView>(*definition, quest_.get(), nullptr)));
    // The definition is a child of "file" and is released only once the view has been built from
    // it.
    file.ReleaseChild();
    auto* slide = DynamicCast<CComplexAnimEntity>(drawer->FindEntity("slide"));
    ASSERT_NE(slide, nullptr);
    slide->Play();
    // Run moves only lab_, so this view is updated directly. A tenth of a second leaves the
    // animation unfinished, and the close has something to end.
    drawer->Update(0.1f);
    ASSERT_TRUE(drawer->HasPlayingAnimations());

    drawer->OnClose();
    EXPECT_FALSE(slide->IsAnimationRunning());
    EXPECT_FALSE(drawer->HasPlayingAnimations());
    EXPECT_EQ(slide->GetValue("finished"), "true");
    EXPECT_EQ(slide->GetValue("log"), "out;");
    EXPECT_EQ(DynamicCast<CComplexAnimEntity>(drawer->FindEntity("idle"))->GetValue("finished"), "");
    // Neither more time nor a second close may report the state again.
    drawer->Update(1.0f);
    drawer->OnClose();
    EXPECT_EQ(slide->GetValue("log"), "out;");

    // A full scene's animations go on when it leaves the screen.
    CComplexAnimEntity* door = Anim("door");
    door->Play();
    lab_->OnClose();
    EXPECT_TRUE(door->IsAnimationRunning());
}

// ---- Mesh mode ----

class MeshAnimTest : public AnimTest {
protected:
    // The mesh file is written before the scene is loaded, so that it exists when the gear is
    // built.
    void SetUp() override {
        AnimTest::SetUp();
        WriteMesh("assets/gear.dyn");
        lab_ = LoadScene("anim_works.xml", "works");
        ASSERT_NE(lab_, nullptr);
        gear_ = Anim("gear");
        ASSERT_NE(gear_, nullptr);
        ASSERT_TRUE(gear_->IsMeshMode());
    }
    // Callers use the result unchecked; they rely on SetUp having established that the gear is in
    // mesh mode.
    CDynamicObject* Mesh() const {
        return DynamicCast<CDynamicObject>(gear_->GetVisual()->GetAnimator()->GetModel("anim"));
    }
    CComplexAnimEntity* gear_ = nullptr;
};

TEST_F(MeshAnimTest, TheMeshPlaysTheNamedAnimationsAndReportsTheirEnd) {
    EXPECT_EQ(gear_->GetValue("animation"), "close");
    // The union of the two squares: "door" covers 100..140 and "lid" 300..340 across, both 50..90
    // down.
    EXPECT_EQ(Str(gear_->GetBounds()), "100,50,340,90");
    gear_->SetAnimation("close");
    gear_->Play();
    EXPECT_TRUE(gear_->IsAnimationRunning());
    EXPECT_TRUE(lab_->HasPlayingAnimations());
    EXPECT_EQ(gear_->GetValue("loop"), "false");
    // Frames 0..9 at 33 ms take about a third of a second, so half a second is enough for one
    // pass.
    Run(0.5f);
    EXPECT_EQ(gear_->GetValue("log"), "close;");
    EXPECT_EQ(gear_->GetValue("finished"), "true");
    EXPECT_FALSE(lab_->HasPlayingAnimations());

    // A looping animation at the state's speed: frames of 33 / 2 ms, not replaced while it loops.
    gear_->SetAnimation("spin");
    gear_->Play();
    EXPECT_EQ(gear_->GetValue("speed"), FormatFloat(2.0f));
    EXPECT_EQ(Mesh()->GetFrameDuration(), 16);
    EXPECT_EQ(gear_->GetValue("loop"), "true");
    gear_->SetAnimation("open");
    EXPECT_EQ(gear_->GetValue("animation"), "spin");
    // Ten frames of 16 ms make a pass of 160 ms, so about six passes go by here without a report.
    Run(1.0f);
    EXPECT_EQ(gear_->GetValue("log"), "close;");
    // Terminate with "true" ends it at once: the next frame reports it.
    gear_->Stop(true);
    EXPECT_EQ(gear_->GetValue("loop"), "false");
    // 10 ms is far short of a 160 ms pass; the report comes from the forced stop.
    lab_->Update(0.01f);
    EXPECT_EQ(gear_->GetValue("log"), "close;spin;");
    EXPECT_FALSE(gear_->IsAnimationRunning());
}

TEST_F(MeshAnimTest, AFinishedMeshAnimationBuiltFromItsSavedFormStandsAtItsLastFrame) {
    gear_->SetAnimation("open");
    gear_->Play();
    // About three of the ten frames, so the animation is saved well before its end.
    Run(0.1f);
    std::unique_ptr<CView> again = BuildFromSave(*lab_);
    auto* restored = DynamicCast<CComplexAnimEntity>(again->FindEntity("gear"));
    ASSERT_NE(restored, nullptr);
    ASSERT_TRUE(restored->IsMeshMode());
    auto* mesh = DynamicCast<CDynamicObject>(restored->GetVisual()->GetAnimator()->GetModel("anim"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(restored->GetValue("animation"), "open");
    // Makes sure the rebuilt mesh does not stand at its end already; otherwise the comparison
    // after CheckFinished would prove nothing.
    ASSERT_NE(mesh->GetFrameCounter(), mesh->GetLastFrame());
    again->CheckFinished();
    EXPECT_EQ(mesh->GetFrameCounter(), mesh->GetLastFrame());
    EXPECT_FALSE(restored->IsAnimationRunning());
    EXPECT_EQ(restored->GetValue("finished"), "true");
}

TEST_F(MeshAnimTest, RevertPlaysTheCurrentAnimationBackwardsAndForwardsAgain) {
    gear_->SetAnimation("open");
    gear_->Play();
    Run(0.5f);
    ASSERT_EQ(gear_->GetValue("finished"), "true");
    gear_->Revert("close");  // not the current one
    EXPECT_EQ(gear_->GetValue("reverse"), "");
    // Reverting a finished animation sets it going again without a Play, and "finished" is taken
    // back.
    gear_->Revert("open");
    EXPECT_EQ(gear_->GetValue("reverse"), "true");
    EXPECT_EQ(gear_->GetValue("finished"), "false");
    EXPECT_TRUE(Mesh()->IsReversed());
    EXPECT_TRUE(gear_->IsAnimationRunning());
    gear_->Revert("open");
    // Playing forwards is an empty value, not "false".
    EXPECT_EQ(gear_->GetValue("reverse"), "");
    EXPECT_FALSE(Mesh()->IsReversed());
}

TEST_F(MeshAnimTest, MeshObjectsShowAndHideByValueAndByShowItem) {
    // A value named with an underscore and the name of a mesh object switches that object: "0"
    // hides it and "1" shows it.
    gear_->SetValue("_door", "0");
    EXPECT_FALSE(Mesh()->FindObject("door")->IsVisible());
    gear_->SetValue("_door", "1");
    EXPECT_TRUE(Mesh()->FindObject("door")->IsVisible());
    gear_->ShowItem("door", "false");
    EXPECT_FALSE(Mesh()->FindObject("door")->IsVisible());
    // ShowItem writes the switch value too, so the value and the mesh stay in step.
    EXPECT_EQ(gear_->GetValue("_door"), "0");
    EXPECT_TRUE(Mesh()->FindObject("lid")->IsVisible());
}

TEST_F(MeshAnimTest, HoverFollowsTheMeshBoundsUnlessAnAreaIsSet) {
    // The point lies between the two squares, at 140..300 across, and still counts: the joint
    // rectangle 100,50,340,90 decides. The next point, at 120 down, is below it until "area"
    // replaces the bounds.
    EXPECT_TRUE(gear_->OnMouseMove(TPoint(), TPoint(200, 70)));
    EXPECT_FALSE(gear_->OnMouseMove(TPoint(), TPoint(200, 120)));
    gear_->SetValue("area", "view");
    EXPECT_TRUE(gear_->OnMouseMove(TPoint(), TPoint(200, 120)));
}

}  // namespace
