// Entities: values and their side effects, the script prefix, script calls by name (defined,
// missing and commented-out functions, Apply turned into Pick, the default pick), clicks, the
// OnComplete report, attached effects, the save form, and a view-like fixture whose two
// entities' scripts work on each other and whose visuals draw headless.
#include <gtest/gtest.h>

#include "media/atlas.h"
#include "quest/lua_state_pool.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "tests/scene/scene_fixture.h"

namespace {

// An effect that finishes after a number of updates and counts them.
class CountingEffect : public CBaseEffect {
public:
    // The counter is held by reference, so the test can still read it after the effect has been
    // removed and destroyed; it must therefore outlive the effect.
    CountingEffect(int updatesToFinish, int& updates) : left_(updatesToFinish), updates_(updates) {}
    void Update(float) override {
        ++updates_;
        // The count drops after the update is recorded, so an effect made with 1 finishes in its
        // very first update, with the counter at 1.
        if (--left_ <= 0) SetFinished(true);
    }

private:
    int left_;
    int& updates_;
};

}  // namespace

TEST_F(SceneTest, ValuesHaveTheirDefaultsAndReadingInsertsNothing) {
    CEntity entity("lamp", view_, nullptr);
    EXPECT_EQ(entity.GetName(), "lamp");
    EXPECT_EQ(entity.GetType(), "ENTITY");
    EXPECT_TRUE(entity.IsSaved());
    EXPECT_TRUE(entity.TracksMouse());
    EXPECT_TRUE(entity.IsDrawn());
    EXPECT_FALSE(entity.IsHovered());
    EXPECT_EQ(entity.GetValue("missing"), "");
    // The read of "missing" just above must leave the map empty, otherwise a mere lookup would
    // later show up among the copied or saved values.
    EXPECT_TRUE(entity.GetValues().empty());
    EXPECT_EQ(entity.GetLevel(), 0);
    EXPECT_EQ(entity.FindInScript(""), -1);
    EXPECT_EQ(entity.FindInScript("Pick"), -1);

    // Copying keeps the other's own values.
    entity.SetValue("a", "1");
    // "b" is set on both entities to create a conflict: the copy may fill in the absent "a" but
    // must not overwrite the receiver's "b".
    entity.SetValue("b", "2");
    CEntity other("other", view_, nullptr);
    other.SetValue("b", "mine");
    entity.CopyValuesTo(other);
    EXPECT_EQ(other.GetValue("a"), "1");
    EXPECT_EQ(other.GetValue("b"), "mine");

    // Entities built while a MINI block is read are not saved.
    SetReadingMiniBlock(true);
    // The flag matters only while the constructor runs: the piece stays unsaved although the flag
    // is cleared before the check. It has to be cleared again, or entities built later would be
    // unsaved too.
    CEntity piece("piece", view_, nullptr);
    SetReadingMiniBlock(false);
    EXPECT_FALSE(piece.IsSaved());
}

TEST_F(SceneTest, TheElementsAttributesBecomeValuesWithTheirSideEffectsAndThePivotKeepsThePicture) {
    auto visual = std::make_unique<CVisual>();
    visual->SetVector("size", TVec2(100, 50));
    // Until a pivot is given, the position is the middle of the picture: 300 - 100 / 2 = 250 and
    // 200 - 50 / 2 = 175 give the top-left corner that must survive.
    visual->SetVector("entity.pos", TVec2(300, 200));
    TXmlNode element("ENTITY");
    element.SetAttribute("id", "box");
    element.SetAttribute("draw", "false");
    element.SetAttribute("cent_x", "10.9");
    element.SetAttribute("cent_y", "20");
    element.Finalize();
    CEntity entity(element, view_, std::move(visual));
    EXPECT_EQ(entity.GetName(), "box");
    // The "id" attribute becomes the entity's name and is not kept as a value.
    EXPECT_EQ(entity.GetValue("id"), "");
    EXPECT_EQ(entity.GetValue("draw"), "false");
    EXPECT_FALSE(entity.IsDrawn());
    // The fraction of "cent_x" is dropped; the top-left corner (250, 175) stays in place.
    EXPECT_EQ(Str(entity.GetCVisual()->GetVector("entity.center")), V(10, 20));
    // The position now names the pivot instead of the middle, so it is the unmoved corner plus the
    // pivot: 250 + 10 and 175 + 20.
    EXPECT_EQ(Str(entity.GetCVisual()->GetPosition()), V(260, 195));

    entity.SetValue("draw", "true");
    EXPECT_TRUE(entity.IsDrawn());
    // Only the exact text "true" draws; another word such as "yes" switches drawing off rather
    // than leaving the earlier state.
    entity.SetValue("draw", "yes");
    EXPECT_FALSE(entity.IsDrawn());
}

TEST_F(SceneTest, TheScriptPrefixNamesTheEntityAndItsViewWhateverBytesTheNamesHold) {
    EXPECT_EQ(MakeEntityScriptText("function Pick() end", "key", "hall"),
              "myId='key';myView='hall';function Pick() end");
    // A text that already opens with its own myId assignment comes back unchanged. Saved scripts
    // carry the prefix, so adding it unconditionally would stack a second one on each load.
    EXPECT_EQ(MakeEntityScriptText("myId='own';", "key", "hall"), "myId='own';");

    // Names that would end the literal or escape out of it read back byte for byte.
    const std::string id = "it's\\a'; SetValue('x','y','z') --";
    // The newline would break a quoted Lua string and "]]" would close a long-bracket one, so
    // neither way of quoting works without escaping. The id tries the same with a quote, a
    // backslash and a trailing comment mark.
    const std::string viewName = "hall\n]]'";
    auto* text = new std::string(MakeEntityScriptText("function Id() return myId end "
                                                      "function View() return myView end",
                                                      id, viewName));
    CEntity entity(id, view_, nullptr);
    // The entity takes ownership of the string while the script object is given the same address.
    // The plain pointer keeps both arguments valid in whichever order they are evaluated; moving
    // from a local unique_ptr here would not.
    entity.SetScript(std::unique_ptr<std::string>(text), std::make_unique<TMScript<CQuest>>(quest_.get(), text, 1));
    CLuaStatePool* pool = entity.GetScript()->GetState();
    EXPECT_EQ(pool->CallFunction("Id", true), id);
    EXPECT_EQ(pool->CallFunction("View", true), viewName);
}

TEST_F(SceneTest, RunScriptCallsOnlyFunctionsTheScriptDefines) {
    // Pick writes 'nil' for each parameter it did not receive, which tells an argument that was
    // left out from one passed as an empty string.
    CEntity* entity = AddEntity("lever",
                                "function Pick(a, b) SetValue(myId, 'args', (a or 'nil') .. ',' .. (b or 'nil')) "
                                "return 'true' end\n"
                                "--function Gone() return true end\n"
                                "function Other() return 12 end\n"
                                "-- OnOpen is only mentioned here\n");
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        bool result;
        const char* args;
    } cases[] = {
        {"Pick", "", "", true, "nil,nil"},
        {"Pick", "x", "", true, "x,nil"},
        // An empty first argument is not passed: the second arrives first.
        {"Pick", "", "y", true, "y,nil"},
        {"Pick", "x", "y", true, "x,y"},
        // A result that is not "true" (the number 12) is not handled.
        {"Other", "", "", false, ""},
        // Commented out, mentioned or missing: skipped, and nothing ends the process.
        {"Gone", "", "", false, ""},
        {"OnOpen", "", "", false, ""},
        {"Missing", "", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.first + " " + c.second);
        // Cleared before each call, so that a skipped function shows as "" and not as the
        // arguments recorded by the case before.
        entity->SetValue("args", "");
        EXPECT_EQ(entity->RunScript(c.name, c.first, c.second), c.result);
        EXPECT_EQ(entity->GetValue("args"), c.args);
        // All cases share one Lua state, so each call, skipped ones included, must leave no
        // argument behind for the next.
        EXPECT_EQ(entity->GetScript()->GetState()->GetArgumentCount(), 0);
    }
    EXPECT_EQ(quest_->GetScriptEntity(), entity);
    // The offset counts from the start of the stored text, prefix included, not from the start of
    // the script given to AddEntity.
    EXPECT_EQ(entity->FindInScript("function Other("), entity->GetScriptText()->find("function Other("));
    // With a script an empty name yields 1, while an entity without a script answers -1 to the
    // same question.
    EXPECT_EQ(entity->FindInScript(""), 1);
}

TEST_F(SceneTest, ApplyWithoutItsOwnFunctionPicksAPickableEntityUp) {
    // Pick records its argument, or 'none' when it got none. The fallback from Apply must
    // therefore leave 'none', although "wrench" is what Apply was called with.
    const std::string pick = "function Pick(a) SetValue(myId, 'picked', a or 'none') return 'true' end ";
    struct Case {
        const char* label;
        // In the second case "CatchObj" stands only in a Lua comment and still stops the fallback
        // to Pick: a mention in the text is enough, no function is needed.
        std::string script;
        const char* pickValue;
        bool dryRun;
        bool result;
        const char* picked;
    } cases[] = {
        {"Apply becomes Pick without arguments", pick, "", false, true, "none"},
        {"a script that catches items", pick + "-- CatchObj", "", false, false, ""},
        {"not pickable", pick, "false", false, false, ""},
        {"hint dry run", pick, "", true, false, ""},
        {"own Apply refused when not pickable",
         pick + "function Apply(a) SetValue(myId, 'picked', 'apply') return 'true' end", "false", false, false, ""},
        {"own Apply", pick + "function Apply(a) SetValue(myId, 'picked', a) return 'true' end", "", false, true,
         "wrench"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CEntity* entity = AddEntity(c.label, c.script);
        entity->SetValue("pick", c.pickValue);
        // This is a global that outlives the case, so it is emptied before each run to keep an
        // earlier id from satisfying the check.
        LastAppliedEntityId.clear();
        if (c.dryRun) quest_->SetDryRun();
        EXPECT_EQ(entity->RunScript("Apply", "wrench", ""), c.result);
        quest_->ClearDryRun();
        EXPECT_EQ(entity->GetValue("picked"), c.picked);
        // The id is recorded only when the entity's own Apply ran; the first case, where Pick
        // stands in for it, leaves it empty.
        EXPECT_EQ(LastAppliedEntityId, std::string(c.picked) == "wrench" ? c.label : "");
    }
}

// Pick needs "no_talk" set to "true" before the default pick applies, while Apply does without it.
// "pick" set to "false" or a dry run blocks the pick, and OnComplete does not trigger it even with
// "no_talk".
TEST_F(SceneTest, AnEntityWithoutAScriptIsPickedUpByDefault) {
    struct Case {
        const char* name;
        const char* noTalk;
        const char* pick;
        bool dryRun;
        bool picked;
    } cases[] = {
        {"Pick", "true", "", false, true},
        {"Pick", "", "", false, false},
        {"Apply", "", "", false, true},
        {"Apply", "", "false", false, false},
        {"Apply", "", "", true, false},
        {"OnComplete", "true", "", false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " no_talk=" + c.noTalk + " pick=" + c.pick);
        // A picked entity leaves its view: each case has its own.
        CEntity* entity = AddEntity("coin" + std::to_string(index++), "");
        entity->SetValue("no_talk", c.noTalk);
        entity->SetValue("pick", c.pick);
        if (c.dryRun) quest_->SetDryRun();
        EXPECT_EQ(entity->RunScript(c.name, "", ""), c.picked);
        quest_->ClearDryRun();
        // The second case follows a successful pick and still expects an empty marker, so the
        // marker must not carry over between cases.
        EXPECT_EQ(quest_->GetPickMarker(), c.picked ? "true" : "");
    }
}

TEST_F(SceneTest, ClicksHitTheAreaOrThePictureAndCallPickOrApplyWithTheHeldItem) {
    TAtlas atlas;
    Write("assets/images/hall/layers.xml", "<LAYER tex=\"door_area\" x=\"10\" y=\"20\" w=\"30\" h=\"40\"/>");
    atlas.Load("assets/images/hall/");
    // The atlas is a local of this test while the view belongs to the fixture and lives longer, so
    // the view is detached from it at the end of the test.
    view_->SetAtlas(&atlas);
    CEntity* entity = AddEntity("gate", "function Pick() SetValue(myId, 'called', 'Pick') return 'true' end "
                                        "function Apply(a) SetValue(myId, 'called', a) return 'true' end");
    CVisual* visual = entity->GetCVisual();
    visual->SetVector("size", TVec2(20, 20));
    // A 20 x 20 picture centred on (500, 500) reaches 10 pixels to each side, so the click at x =
    // 520 misses it.
    visual->SetPos(500, 500);
    CEntity* wrench = AddEntity("wrench", "");

    struct Click {
        int x, y;
        CBaseEntity* held;
        bool result;
        const char* called;
    } clicks[] = {{500, 500, nullptr, true, "Pick"}, {500, 500, wrench, true, "wrench"}, {520, 500, nullptr, false, ""}};
    for (const Click& c : clicks) {
        entity->SetValue("called", "");
        // The hand decides which function a click calls: empty, it is Pick; holding the wrench, it
        // is Apply with the wrench's name as argument.
        quest_->SetHandEntity(c.held);
        EXPECT_EQ(entity->Click(TPoint(c.x, c.y)), c.result);
        EXPECT_EQ(entity->GetValue("called"), c.called);
    }
    quest_->SetHandEntity(nullptr);

    // "pick" "false": the click does nothing and the script is not called.
    entity->SetValue("pick", "false");
    EXPECT_FALSE(entity->Click(TPoint(500, 500)));
    EXPECT_EQ(entity->GetValue("called"), "");
    entity->SetValue("pick", "");

    // An area replaces the picture in hit tests: a layout item, or the whole view.
    entity->SetValue("area", "door_area");
    // The rectangle is given by its edges: x 10 + 30 = 40 and y 20 + 40 = 60.
    EXPECT_EQ(Str(entity->GetArea()), "10,20,40,60");
    // (0, 0) lies outside the area and (39, 59) is its last pixel, so the hover is decided by the
    // second point.
    EXPECT_TRUE(entity->OnMouseMove(TPoint(0, 0), TPoint(39, 59)));
    EXPECT_TRUE(entity->IsHovered());
    EXPECT_FALSE(entity->HitTest(TPoint(500, 500)));
    entity->SetValue("area", "no_such_layer");
    // An unknown layer name keeps the area found before instead of clearing it.
    EXPECT_EQ(Str(entity->GetArea()), "10,20,40,60");
    entity->SetValue("area", "view");
    EXPECT_TRUE(entity->HitTest(TPoint(1279, 767)));
    EXPECT_TRUE(entity->HitTest(TPoint(0, 0)));
    view_->SetAtlas(nullptr);
}

TEST_F(SceneTest, AnAnimationThatStopsIsReportedOnceAndFinishedEffectsLeaveOnePerFrame) {
    CopyFixture("door.xml", "assets/door.xml");
    WriteSolidPng("assets/images/door.png", 8, 8, kRed);
    // The Lua global count survives between calls in the entity's state, so a second report would
    // read "idle2".
    CEntity* entity = AddEntity("door", "function OnComplete(name) "
                                        "count = (count or 0) + 1 SetValue(myId, 'reported', name .. count) end");
    entity->GetVisual()->LoadAnimator("door.xml!idle");
    entity->Update(0.25f);
    EXPECT_EQ(entity->GetValue("reported"), "");
    entity->Update(0.5f);
    EXPECT_EQ(entity->GetValue("reported"), "idle1");
    EXPECT_EQ(entity->GetValue("last_completed"), "idle");
    entity->Update(0.5f);
    // Playing the same animation to its end again brings no second report; "last_completed"
    // already holds its name.
    entity->GetVisual()->SetAnimation("idle");
    entity->Update(1.0f);
    EXPECT_EQ(entity->GetValue("reported"), "idle1");

    // Two effects that finish at once: removed on two successive frames, the one behind the
    // first removed one not updated in that frame.
    int first = 0, second = 0;
    entity->AddEffect(std::make_unique<CountingEffect>(1, first));
    entity->AddEffect(std::make_unique<CountingEffect>(1, second));
    entity->Update(0.1f);
    // Both effects finished in this update but are still listed: a finished effect is removed by a
    // later walk, not by the one that finished it.
    EXPECT_EQ(entity->GetEffects().size(), 2u);
    entity->Update(0.1f);
    EXPECT_EQ(entity->GetEffects().size(), 1u);
    EXPECT_EQ(second, 1);
    entity->Update(0.1f);
    EXPECT_TRUE(entity->GetEffects().empty());
}

TEST_F(SceneTest, AnEntitySavesAsAnElementOfItsDefinitionsForm) {
    CEntity* entity = AddEntity("chest", "function Pick() end");
    // Set in reverse alphabetical order on purpose: the save puts the id first and then the values
    // sorted by name.
    entity->SetValue("zeta", "1");
    entity->SetValue("alpha", "2");
    entity->GetCVisual()->SetFloat("entity.trans", 0.5f);
    TXmlNode saved("ENTITY");
    entity->Save(saved);
    saved.Finalize();

    std::vector<std::string> attributes;
    std::string name, value;
    saved.ResetAttributes();
    while (saved.NextAttribute(name, value)) attributes.push_back(name + "=" + value);
    EXPECT_EQ(attributes, (std::vector<std::string>{"id=chest", "alpha=2", "zeta=1"}));
    std::vector<std::string> children;
    TXmlNode* child = nullptr;
    while (saved.NextChild(child)) {
        children.push_back(child->GetName());
        if (child->IsName("SCRIPT")) {
            // The script is saved with its prefix, not as it was passed in.
            EXPECT_EQ(child->GetContent(), "myId='chest';myView='hall';function Pick() end");
        }
        if (child->IsName("VISUAL")) {
            EXPECT_EQ(child->GetAttribute("level"), "0");
        }
    }
    EXPECT_EQ(children, (std::vector<std::string>{"SCRIPT", "VISUAL"}));
}

TEST_F(SceneTest, TwoEntitiesOfAViewFixtureWorkOnEachOtherAndDrawHeadless) {
    WriteSolidPng("assets/images/key.png", 40, 20, kRed);
    WriteSolidPng("assets/images/door.png", 60, 100, kBlue);
    CopyFixture("door.xml", "assets/door.xml");
    LoadEntities("view.xml");
    CEntity* key = Find("key");
    CEntity* door = Find("door");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(key->GetLevel(), 2);
    EXPECT_EQ(Str(key->GetCVisual()->GetSize()), V(40, 20));

    // The key's picture, and the door from its animator file where its attribute put it, once
    // a frame has brought the attributes to the sprites.
    view_->Update(0.0f);
    std::vector<DWORD> pixels = DrawView();
    EXPECT_EQ(Pixel(pixels, 200, 300), kRed);
    // The 40 x 20 key centred on (200, 300) starts at (180, 290), so this is just inside its
    // corner and x = 178 just outside. The 60 x 100 door likewise starts at (870, 250) and ends at
    // x = 930.
    EXPECT_EQ(Pixel(pixels, 181, 291), kRed);
    EXPECT_EQ(Pixel(pixels, 178, 300), kBlack);
    EXPECT_EQ(Pixel(pixels, 900, 300), kBlue);
    EXPECT_EQ(Pixel(pixels, 871, 251), kBlue);
    EXPECT_EQ(Pixel(pixels, 932, 300), kBlack);

    // The locked door refuses; the key unlocks it; the door then hides the key.
    EXPECT_FALSE(door->Click(TPoint(900, 300)));
    // The order of the clicks matters: the door's script opens only after the key's script has set
    // "unlocked" on it.
    EXPECT_TRUE(key->Click(TPoint(200, 300)));
    EXPECT_EQ(door->GetValue("unlocked"), "true");
    EXPECT_TRUE(door->Click(TPoint(900, 300)));
    EXPECT_EQ(door->GetValue("state"), "open");
    EXPECT_FALSE(key->IsDrawn());
    // The door's animation slides it right.
    door->GetVisual()->SetAnimation("open");
    view_->Update(1.0f);
    // The first update moves the animation on; this one, with no time passing, brings the new
    // attributes to the sprites before drawing.
    view_->Update(0.0f);
    pixels = DrawView();
    EXPECT_EQ(Pixel(pixels, 200, 300), kBlack);
    EXPECT_EQ(Pixel(pixels, 1000, 300), kBlue);
    // At its new centre, x = 1000, the door covers 970 to 1030, so its old centre must be
    // background again.
    EXPECT_EQ(Pixel(pixels, 900, 300), kBlack);
}
