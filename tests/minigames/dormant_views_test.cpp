// The views no data opens, built directly from small definitions over one layout: the brick wall
// mixed, played to its end and falling, the flasks' mixing clicks, the lift's buttons, save and
// door, and the sky backdrop with its clouds scattered. Also the rectangle test of the views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ambient/sky_models.h"
#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "minigames/dormant_views.h"
#include "minigames/sky.h"
#include "scene/anim_entity.h"
#include "scene/visual.h"
#include "tests/minigames/mini_game_fixture.h"

namespace {

// Puts views no quest file opens onto a live quest and drives them by calling their methods, so no
// press passes through the window manager. Add writes the layout and definition as asset files,
// registers an atlas, constructs the view and hands it to the quest, which owns it from then on
// while the test keeps a raw pointer. The wall and the flasks draw from std::rand while they are
// constructed, so a test that depends on the draws seeds right before construction. The sky is
// checked in the same way, as an entity built on a wall view.
class DormantViewsTest : public MiniGameTest {
protected:
    // The view of the definition file in tests/data/minigames/dormant/ (or the given text) over
    // that folder's layout under the view's name, added to the quest's views.
    template <class TView>
    TView* Add(const std::string& file, const std::string& text = "", const std::string& name = "dormant") {
        const std::string folder = std::string(kScenes) + name + "/";
        for (const char* layout : {"batch.xml", "layers.xml"})
            Write(folder + layout, testing_support::ReadFile(testing_support::TestDataPath(std::string("minigames/dormant/") + layout)));
        // One opaque white sheet of 64 by 64, four bytes a pixel, is enough, because the tests
        // look at positions, levels and values and not at colours.
        Write(folder + "cells.png", EncodePng(Pixels(64 * 64 * 4, 0xFF), 64, 64));
        auto atlas = std::make_unique<TAtlas>();
        atlas->SetAssetMap(GetAssetMap());
        atlas->Load(folder);
        // The atlas is registered before the view is constructed because the constructor below is
        // handed a null atlas, while the tests go on to look up layers through the view's
        // GetAtlas.
        quest_->RegisterAtlas(name, std::move(atlas));
        // The counter keeps definition files apart when one test adds several views: the first is
        // defs/dormant1.xml, the next defs/dormant2.xml. The file is written under assets/ but
        // loaded by the path without that prefix.
        const std::string path = "defs/" + name + std::to_string(++files_) + ".xml";
        Write("assets/" + path, text.empty() ? testing_support::ReadFile(testing_support::TestDataPath("minigames/dormant/" + file)) : text);
        TXmlNode document;
        document.Load(path);
        TXmlNode* definition = nullptr;
        // An ASSERT cannot be used in a function that returns a value, so a definition that fails
        // to parse is recorded here and null is returned; the callers stop on it with their own
        // ASSERT_NE.
        EXPECT_TRUE(document.NextChild(definition));
        if (definition == nullptr) return nullptr;
        auto view = std::make_unique<TView>(*definition, quest_.get(), nullptr);
        // The element is released only after the constructor has read it; the reference passed
        // above must stay valid until then.
        document.ReleaseChild();
        return static_cast<TView*>(quest_->AddView(std::move(view)));
    }
    static std::string Definition(const std::string& file) {
        return testing_support::ReadFile(testing_support::TestDataPath("minigames/dormant/" + file));
    }
    // Flattens the arrangement into one string such as "b1=b3 b2=b1 ", place first and the brick
    // on it second, so that two walls can be compared with a single check and a failure prints the
    // whole layout.
    static std::string Places(const CBrickGameView& wall) {
        std::string text;
        for (const auto& [place, brick] : wall.GetPlaces()) text += place + "=" + brick->GetName() + " ";
        return text;
    }
    // Gives null for an unknown id, and the callers use the result unchecked, so the id has to be
    // one of the bricks in wall.xml.
    static CBrickGameEntity* Brick(const CBrickGameView& wall, const std::string& id) {
        for (CBrickGameEntity* brick : wall.GetBricks())
            if (brick->GetName() == id) return brick;
        return nullptr;
    }

    int files_ = 0;
};

// The first rectangle is the container. Each of the four failing inner rectangles steps one pixel
// over a single side (left 9, top 9, right 51, bottom 41), so a comparison missing for one side
// shows up on its own; the last check swaps the arguments.
TEST(RectContainsTest, InsideOrOnTheEdges) {
    const TRect outer(10, 10, 50, 40);
    EXPECT_TRUE(RectContains(outer, TRect(10, 10, 50, 40)));
    EXPECT_TRUE(RectContains(outer, TRect(20, 15, 30, 25)));
    EXPECT_FALSE(RectContains(outer, TRect(9, 15, 30, 25)));
    EXPECT_FALSE(RectContains(outer, TRect(20, 9, 30, 25)));
    EXPECT_FALSE(RectContains(outer, TRect(20, 15, 51, 25)));
    EXPECT_FALSE(RectContains(outer, TRect(20, 15, 30, 41)));
    EXPECT_FALSE(RectContains(TRect(20, 15, 30, 25), outer));
}

// ---- The brick wall ----

TEST_F(DormantViewsTest, TheWallIsMixedTheSameWayForTheSameSeed) {
    // The mixing happens inside the constructor, so the seed has to be set before Add and not
    // after it.
    std::srand(5);
    CBrickGameView* wall = Add<CBrickGameView>("wall.xml");
    ASSERT_NE(wall, nullptr);
    EXPECT_FALSE(wall->IsMalformed());
    EXPECT_EQ(wall->GetKind(), "BRICKGAMEVIEW");
    EXPECT_EQ(wall->GetFallSpeed(), 400.0f);
    EXPECT_FALSE(wall->IsInPlace()) << Places(*wall);
    // Each brick stands on the place that holds it.
    for (const auto& [place, brick] : wall->GetPlaces()) {
        const TAtlasLayer* layer = wall->GetAtlas()->FindLayer(place);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(brick->GetPos().x, static_cast<int>(layer->GetCenter().x)) << place;
    }
    // The same seed mixes the same way.
    std::srand(5);
    TXmlNode document;
    Write("assets/defs/again.xml", Definition("wall.xml"));
    document.Load("defs/again.xml");
    TXmlNode* definition = nullptr;
    ASSERT_TRUE(document.NextChild(definition));
    // The second wall lives on the stack, borrows the first one's atlas and is never added to the
    // quest. It is declared after the document, so it is destroyed before the definition it was
    // built from.
    CBrickGameView again(*definition, quest_.get(), wall->GetAtlas());
    EXPECT_EQ(Places(again), Places(*wall));
    // The level attribute gives the brick's picture the draw level of the named layer.
    EXPECT_EQ(Brick(*wall, "b3")->GetCVisual()->GetLevel(), wall->GetAtlas()->FindLayer("finger")->index);
    EXPECT_EQ(Brick(*wall, "b3")->GetCVisual()->GetSubLevel(), 2);
    EXPECT_EQ(Brick(*wall, "b2")->GetCVisual()->GetLevel(), 5);
    EXPECT_EQ(Brick(*wall, "b3")->GetShadow()->GetLevel(), 8);
}

TEST_F(DormantViewsTest, TheWallIsPlayedToItsEndAndFalls) {
    std::srand(11);
    CBrickGameView* wall = Add<CBrickGameView>("wall.xml");
    ASSERT_NE(wall, nullptr);
    CEntity* stena = DynamicCast<CEntity>(wall->FindEntity("stena"));
    ASSERT_NE(stena, nullptr);
    // The resting height is read before play, because the fall moves the picture and the last
    // checks measure from here.
    const int wallY = stena->GetCVisual()->GetPos().y;

    // A brick picked up and put down on empty ground goes back.
    CBrickGameEntity* first = wall->GetBricks()[0];
    const TPoint from = first->GetPos();
    // Carrying takes two presses and no release: the first picks the brick up and raises its
    // picture from level 5 to 6, the second puts it down and returns it to 5.
    wall->OnMouseDown(from);
    ASSERT_EQ(wall->GetHeld(), first);
    EXPECT_EQ(first->GetCVisual()->GetLevel(), 6);
    wall->OnMouseMove(TPoint(900, 700));
    EXPECT_EQ(first->GetPos().x, 900);
    wall->OnMouseDown(TPoint(900, 700));
    EXPECT_EQ(wall->GetHeld(), nullptr);
    EXPECT_EQ(first->GetPos().x, from.x);
    EXPECT_EQ(first->GetCVisual()->GetLevel(), 5);
    // The shadow shows while the pointer is over a brick.
    wall->OnMouseMove(from);
    EXPECT_EQ(first->GetShadow()->GetFloat("entity.trans"), 1.0f);
    wall->OnMouseMove(TPoint(900, 700));
    EXPECT_EQ(first->GetShadow()->GetFloat("entity.trans"), 0.0f);

    // Each brick is carried to its own place, trading with the brick there.
    for (const char* place : {"b1", "b2", "b3", "b4"}) {
        // A trade never disturbs a place already settled, so one pass over the places is enough.
        // From b1=b2 b2=b3 b3=b1 b4=b4, carrying b1 home gives b1=b1 b2=b3 b3=b2, carrying b2 home
        // settles b3 as well, and the last two passes are skipped.
        CBrickGameEntity* there = wall->GetPlaces().at(place);
        CBrickGameEntity* own = Brick(*wall, place);
        if (there == own) continue;
        // The target is copied before the first press, since the brick standing there moves away
        // in the trade.
        const TPoint target = there->GetPos();
        wall->OnMouseDown(own->GetPos());
        wall->OnMouseDown(target);
        EXPECT_EQ(own->GetPos().x, target.x) << place;
        EXPECT_EQ(wall->GetPlaces().at(place), own) << place;
    }
    EXPECT_TRUE(wall->IsInPlace());
    EXPECT_TRUE(wall->IsLocked());
    EXPECT_FALSE(wall->IsComplete());
    // The win effect ends, the wall falls at 400 pixels a second and completes past 520.
    Frames(wall, 7);
    EXPECT_TRUE(wall->IsFalling());
    EXPECT_FALSE(wall->IsComplete());
    // Falling 520 pixels at 400 a second takes 1.3 seconds, so the frames after the end of the
    // effect have to add up to more than that.
    Frames(wall, 14);
    EXPECT_TRUE(wall->IsComplete());
    EXPECT_EQ(wall->GetValue("ready"), "x");
    EXPECT_EQ(stena->GetCVisual()->GetPos().y, wallY + static_cast<int>(wall->GetFallOffset()));
    EXPECT_EQ(Brick(*wall, "b1")->GetPos().y, 108 + static_cast<int>(wall->GetFallOffset()));
    // A done wall takes no more bricks.
    wall->OnMouseDown(Brick(*wall, "b1")->GetPos());
    EXPECT_EQ(wall->GetHeld(), nullptr);
}

TEST_F(DormantViewsTest, AWallWithoutItsWallPictureIsMalformedAndLeftAlone) {
    std::string text = Definition("wall.xml");
    // If the element's text in wall.xml changes, find returns npos and replace throws, so the test
    // cannot quietly run on an unaltered wall.
    text.replace(text.find("<ENTITY id=\"stena\" pick=\"false\"/>"), std::string("<ENTITY id=\"stena\" pick=\"false\"/>").size(), "");
    // The complaint is written during construction, so the capture has to surround Add.
    testing::internal::CaptureStderr();
    CBrickGameView* wall = Add<CBrickGameView>("", text);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->IsMalformed());
    EXPECT_NE(log.find("the wall \"stena\" is missing"), std::string::npos) << log;
    wall->OnMouseDown(wall->GetBricks()[0]->GetPos());
    EXPECT_EQ(wall->GetHeld(), nullptr);
}

// ---- The flasks ----

TEST_F(DormantViewsTest, TheFlasksAreMixedByFiftyDrawsOnlyWhenComplete) {
    struct SCase {
        const char* what;
        const char* remove;
        bool malformed;
        // The number of std::rand calls the construction is expected to make. A missing flask
        // leaves the view well formed but unmixed, while a missing frog makes it malformed as
        // well.
        int draws;
    };
    const std::vector<SCase> cases = {
        {"all there", "", false, 50},
        {"no first flask", "<ENTITY id=\"frogs_kolba1\"/>", false, 0},
        {"no third frog", "<ENTITY id=\"frog3\"/>", true, 0},
    };
    for (const SCase& c : cases) {
        std::string text = Definition("frogs.xml");
        if (*c.remove != '\0') text.replace(text.find(c.remove), std::string(c.remove).size(), "");
        std::srand(3);
        std::vector<int> expected;
        // One number more than the draws is taken, so the last entry is what std::rand must give
        // next after construction: the 51st number for 50 draws, the first for none. A single draw
        // too many or too few would break the match.
        for (int i = 0; i <= c.draws; ++i) expected.push_back(std::rand());
        std::srand(3);
        testing::internal::CaptureStderr();
        // The name is made from the counter before Add raises it, so the three cases get the
        // layouts frogs0, frogs1 and frogs2 and do not share an atlas name.
        CFrogsView* frogs = Add<CFrogsView>("", text, std::string("frogs") + std::to_string(files_));
        testing::internal::GetCapturedStderr();
        ASSERT_NE(frogs, nullptr) << c.what;
        EXPECT_EQ(frogs->GetKind(), "FROGS");
        EXPECT_EQ(frogs->IsMalformed(), c.malformed) << c.what;
        // Two draws per attempt, 25 attempts: the next number is the one after them.
        EXPECT_EQ(std::rand(), expected.back()) << c.what;
        EXPECT_TRUE(frogs->OnRightMouseDown(TPoint(10, 10)));
    }
}

// ---- The lift ----

TEST_F(DormantViewsTest, TheLiftsButtonsSaveAndDoor) {
    Write("assets/defs/buttons.xml", "<?xml version=\"1.0\"?>\n<VIEW name=\"lift_knopki\" type=\"child\"/>\n");
    TXmlNode buttonsFile;
    buttonsFile.Load("defs/buttons.xml");
    TXmlNode* buttonsDefinition = nullptr;
    ASSERT_TRUE(buttonsFile.NextChild(buttonsDefinition));
    IView* buttons = quest_->AddView(std::make_unique<CView>(*buttonsDefinition, quest_.get(), nullptr));
    buttonsFile.ReleaseChild();
    CLift* lift = Add<CLift>("lift.xml");
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(lift->GetKind(), "LIFT");
    TXmlNode stagesElement("STAGES");
    stagesElement.SetAttribute("id", "stages");
    stagesElement.SetAttribute("stage", "3");
    stagesElement.Finalize();
    auto* stages = static_cast<CStageContainer*>(
        lift->AddEntity(std::make_unique<CStageContainer>(stagesElement, lift, std::make_unique<CVisual>())));
    auto doorPicture = std::make_unique<CVisual>();
    // The raw pointer is taken while the test still owns the picture; the move into the entity
    // below empties doorPicture, and the door's position is needed later for the presses.
    CVisual* doorVisual = doorPicture.get();
    doorVisual->SetAtlas(lift->GetAtlas());
    doorVisual->CreateEntitySprite();
    lift->AttachEntityTo("lift_door", doorVisual, std::string());
    lift->AddEntity(std::make_unique<CAnimEntity>("lift_door", lift, std::move(doorPicture)));
    // The container was added after the lift was constructed, so this shows that the lift finds it
    // even then.
    ASSERT_EQ(lift->GetStages(), stages);

    // Opening clears the buttons and makes the stage entities pickable.
    buttons->SetValue("stage2", "on");
    lift->OnOpen();
    EXPECT_EQ(buttons->GetValue("stage2"), "");
    for (const char* stage : {"stage1", "stage2", "stage3", "stage4"})
        EXPECT_EQ(lift->FindEntity(stage)->GetValue("pick"), "true") << stage;
    // With "_clickblok" there, opening leaves them alone.
    TXmlNode block("ENTITY");
    block.SetAttribute("id", "_clickblok");
    block.Finalize();
    lift->AddEntity(std::make_unique<CEntity>(block, lift, std::make_unique<CVisual>()));
    // The earlier opening cleared this value, so it is set again; otherwise the check could not
    // tell a skipped clearing from one that took place.
    buttons->SetValue("stage2", "on");
    lift->OnOpen();
    EXPECT_EQ(buttons->GetValue("stage2"), "on");

    // The door swallows a press while the stages move.
    const TPoint door = doorVisual->GetPos();
    stages->SetMoving(true);
    lift->OnMouseDown(door);
    EXPECT_FALSE(lift->IsMouseHeld());
    stages->SetMoving(false);
    lift->OnMouseDown(door);
    EXPECT_TRUE(lift->IsMouseHeld());

    // The hint pick stores the stage even during a dry run, which it keeps.
    stages->SetStage("2");
    quest_->SetDryRun();
    lift->OnHintPick(false);
    EXPECT_TRUE(quest_->IsDryRun());
    quest_->ClearDryRun();
    EXPECT_EQ(buttons->GetValue("hint"), "2");

    // The save: the stage into the buttons' hint, the container once, as STAGES.
    stages->SetStage("4");
    // The stage goes from 2 to 4 first, so the hint left by the pick above cannot pass for one
    // written by the save.
    auto saved = std::make_unique<TXmlNode>(lift->GetKind());
    lift->Save(*saved);
    saved->Finalize();
    EXPECT_EQ(buttons->GetValue("hint"), "4");
    int stagesChildren = 0;
    TXmlNode* child = nullptr;
    // All children are walked instead of stopping at the first match, so a container written
    // twice, once as an ordinary entity and once as STAGES, would be counted.
    while (saved->NextChild(child)) {
        if (child->GetAttribute("id") != "stages") continue;
        ++stagesChildren;
        EXPECT_TRUE(child->IsName("STAGES"));
        EXPECT_EQ(child->GetAttribute("stage"), "4");
    }
    EXPECT_EQ(stagesChildren, 1);
    // Once saved, the lift no longer holds the container, so the stages pointer must not be used
    // past the save.
    EXPECT_EQ(lift->FindEntity("stages"), nullptr);
}

// ---- The sky backdrop ----

TEST_F(DormantViewsTest, TheSkyFillsItsAreaAndScattersItsClouds) {
    Write("assets/sky/batch.xml",
          "<?xml version=\"1.0\"?>\n<BATCH name=\"sky\" w=\"64\" h=\"32\">\n"
          "  <ITEM id=\"sky\" left=\"0\" top=\"0\" right=\"32\" bottom=\"32\"/>\n"
          "  <ITEM id=\"sky+\" left=\"32\" top=\"0\" right=\"64\" bottom=\"32\"/>\n</BATCH>\n");
    Write("assets/sky/sky.png", EncodePng(Pixels(64 * 32 * 4, 0xFF), 64, 32));
    Write("assets/images/effects/cloud.png", EncodePng(Pixels(20 * 10 * 4, 0xFF), 20, 10));
    Write("assets/sky/sky.xml",
          "<?xml version=\"1.0\"?>\n<ANIMATOR>\n"
          "  <MODEL type=\"sky_cloud\" id=\"cloud\" texture=\"cloud.png\" speed=\"0.1\" x=\"100\" y=\"50\"/>\n"
          "</ANIMATOR>\n");
    CBrickGameView* wall = Add<CBrickGameView>("wall.xml");
    ASSERT_NE(wall, nullptr);
    TXmlNode element("SKY");
    element.SetAttribute("id", "sky");
    element.SetAttribute("area", "sky_area");
    element.Finalize();
    // The wall has already made its own draws, so the seed is set only now. The two numbers are
    // drawn ahead in the order the sky will draw them, and the seed is then set again for the sky
    // itself. At one pixel a second, draws of 30 and 45 would put the cloud at 100 + 30 + 45 =
    // 175, and at 177 after the two-second update.
    std::srand(21);
    const float load = RandomFloat(0.0f, 100.0f);
    const float scatter = RandomFloat(0.0f, 100.0f);
    std::srand(21);
    CSky sky(wall, element);
    EXPECT_EQ(sky.GetType(), "SKY");
    EXPECT_EQ(sky.GetName(), "sky");
    EXPECT_EQ(sky.GetValue("pick"), "false");
    EXPECT_EQ(sky.GetValue("area"), "sky_area");
    EXPECT_EQ(sky.GetLevel(), wall->GetAtlas()->FindLayer("sky_area")->index);
    EXPECT_FALSE(sky.Click(TPoint(750, 520)));
    // The backdrop first, over the area; the cloud drifted once for its load and once more for
    // the scatter (one pixel a second).
    const auto& models = sky.GetAnimator()->GetModels();
    // The sky file names only the cloud; the second model is the backdrop, which the sky adds
    // itself and places at the front of the list.
    ASSERT_EQ(models.size(), 2u);
    auto* back = DynamicCast<CBackSpriteAnimModel>(models[0].get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPos().GetValue().x, 800.0f);
    EXPECT_EQ(back->GetPos().GetValue().y, 550.0f);
    auto* cloud = DynamicCast<CSkyCloudModel>(models[1].get());
    ASSERT_NE(cloud, nullptr);
    EXPECT_NEAR(cloud->GetX(), 100.0f + load + scatter, 0.01f);
    sky.Update(2.0f);
    EXPECT_NEAR(cloud->GetX(), 100.0f + load + scatter + 2.0f, 0.01f);
    sky.Draw();
    TXmlNode saved("SKY");
    sky.Save(saved);
    saved.Finalize();
    EXPECT_EQ(saved.GetAttribute("id"), "sky");
    EXPECT_EQ(saved.GetAttribute("area"), "sky_area");
    // The element never set this attribute, so the value comes from the sky's own state and not
    // from a copy of its definition.
    EXPECT_EQ(saved.GetAttribute("pick"), "false");
}

}  // namespace
