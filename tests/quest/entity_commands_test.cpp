// The entity, hand and inventory commands as scripts call them: what each call changes, what a
// dry run changes (nothing but the markers), the hand's way between the strip and the cursor,
// and who keeps an item on the way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include "animation/anim_function.h"
#include "app/application.h"
#include "app/engine.h"
#include "app/shell.h"
#include "foundation/error_log.h"
#include "foundation/settings.h"
#include "media/atlas.h"
#include "platform/crt.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "quest/lua_state_pool.h"
#include "scene/item_movers.h"
#include "tests/quest/quest_fixture.h"
#include "tests/scene/item_fixture.h"
#include "tests/support/headless_game_test.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"

namespace {

class EntityCommandsTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        key_ = AddItem("key", 300, 200, 40, 20);
        door_ = AddItem("door", 700, 300, 60, 100);
        // The view's layout: a shelf to put things on.
        Write("assets/hall_layout/layers.xml",
              "<?xml version=\"1.0\"?>\n<LAYER tex=\"back\" x=\"0\" y=\"0\" w=\"1280\" h=\"768\"/>\n"
              "<LAYER tex=\"shelf\" x=\"100\" y=\"400\" w=\"50\" h=\"30\"/>\n");
        atlas_.Load("assets/hall_layout/");
        view_->SetAtlas(&atlas_);
    }

    // Runs Lua text with the commands, as a script of the location does.
    void Script(const std::string& text) { quest_->CreateScript(text); }
    // The answer of a command expression, read through the quest script (also in a dry run).
    std::string Answer(const std::string& expression) {
        quest_->SetScriptText("function Probe() return " + expression + " end");
        return quest_->GetScript()->GetState()->CallFunction("Probe", true);
    }

    // Everything a command could change: the scene, the strip, the hand, the flights (the
    // movers not finished yet).
    std::string State() const {
        std::string text = "view:";
        for (const auto& entity : view_->GetEntities()) text += " " + entity->GetName();
        text += " | strip:";
        for (const auto& place : Strip()->GetStrip().GetPlaces())
            if (!place->IsMarkedForRemoval()) text += " " + place->GetName() + (place->IsTaken() ? "(empty)" : "");
        CBaseEntity* held = quest_->GetHandEntity();
        text += " | hand: " + (held != nullptr ? held->GetName() : std::string("-"));
        int movers = 0;
        for (TEffectList* list : {&quest_->GetEffects(), &view_->GetEffects()})
            for (const auto& effect : *list)
                movers += DynamicCast<CEntityMover>(effect.get()) != nullptr && !effect->IsFinished() ? 1 : 0;
        text += " | flights: " + std::to_string(movers);
        text += " | key: " + key_->GetValue("pick") + "," + key_->GetValue("draw");
        return text;
    }
    // The item flights end.
    void Land() { quest_->FlushEffects(); }

    TAtlas atlas_;
    CEntity* key_ = nullptr;
    CEntity* door_ = nullptr;
};

TEST_F(EntityCommandsTest, ReadingCommandsAnswerAlsoInADryRun) {
    door_->SetValue("del", "true");
    for (bool dry : {false, true}) {
        SCOPED_TRACE(dry ? "dry run" : "normal");
        if (dry) quest_->SetDryRun();
        EXPECT_EQ(Answer("Exist('key')"), "true");
        EXPECT_EQ(Answer("Exist('door')"), "false");  // marked deleted
        EXPECT_EQ(Answer("Exist('hall')"), "false");  // only a view
        EXPECT_EQ(Answer("Exist('nothing')"), "false");
        EXPECT_EQ(Answer("GetHandName()"), "");
        quest_->SetHandEntity(key_);
        EXPECT_EQ(Answer("GetHandName()"), "key");
        quest_->SetHandEntity(nullptr);
        quest_->ClearDryRun();
    }
}

TEST_F(EntityCommandsTest, ADryRunChangesNothingButTheMarkers) {
    quest_->AddItem("door");  // an item in the strip, for the commands that need one
    const std::string before = State();
    struct Case {
        const char* script;
        const char* pick;
        const char* caught;
    } cases[] = {
        {"PickObj('key', '', '')", "true", ""},
        {"ToDiary('key', 'page1')", "true", ""},
        {"CatchObj('key')", "true", "true"},
        {"PutObj('door', 'hall', 'shelf')", "", ""},
        {"DeleteObj('key')", "", ""},
        {"DeleteObj('door')", "", ""},
        {"AddItem('key')", "", ""},
        {"PushFromHand()", "", ""},
        {"PutToCont('key', 'door')", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        quest_->ClearScriptCallContext();
        quest_->SetDryRun();
        Script(c.script);
        quest_->ClearDryRun();
        EXPECT_EQ(quest_->GetPickMarker(), c.pick);
        EXPECT_EQ(quest_->GetCatchMarker(), c.caught);
        EXPECT_EQ(State(), before);
    }
    // The same calls for real change what each is for.
    Script("PutToCont('key', 'door')");
    EXPECT_EQ(State(), before);
    Script("PickObj('key', '', '')");
    EXPECT_EQ(State(), "view: | strip: door key(empty) | hand: - | flights: 1 | key: ,");
    Land();
    EXPECT_EQ(State(), "view: | strip: door key | hand: - | flights: 0 | key: true,true");
    Script("PutObj('door', 'hall', 'shelf')");
    EXPECT_EQ(State(), "view: door | strip: key | hand: - | flights: 0 | key: true,true");
    EXPECT_EQ(door_->GetCVisual()->GetPos().x, 125);
    EXPECT_EQ(door_->GetCVisual()->GetPos().y, 415);
    EXPECT_EQ(door_->GetCVisual()->GetLevel(), 1);
    EXPECT_EQ(door_->GetView(), view_);
    Script("DeleteObj('door') DeleteObj('key')");
    EXPECT_EQ(State(), "view: | strip: | hand: - | flights: 0 | key: true,true");
}

TEST_F(EntityCommandsTest, PickedItemsTakeTheirIconAndAnAppliedOneArrivesAtOnce) {
    Write("assets/images/icons/batch.xml",
          "<?xml version=\"1.0\"?>\n<BATCH name=\"icons\" w=\"64\" h=\"64\">\n"
          "<ITEM id=\"gem7_c\" left=\"0\" top=\"0\" right=\"32\" bottom=\"32\"/>\n"
          "<ITEM id=\"coin\" left=\"32\" top=\"0\" right=\"64\" bottom=\"32\"/>\n"
          "<ITEM id=\"09_toyStoreS_state_fruadkey_sta\" left=\"0\" top=\"32\" right=\"16\" bottom=\"48\"/>\n"
          "</BATCH>\n");
    auto icons = std::make_unique<TAtlas>();
    icons->Load(kIconsFolder);
    quest_->RegisterAtlas(kIconsFolder, std::move(icons));
    struct Case {
        const char* id;
        const char* texture;  // the picture's texture name before the pick
        const char* icon;
    } cases[] = {
        {"gem", "icon!gem7", "icon!gem7_c"},  // the key after '!', then with "_c"
        {"coin", "hall!other", "icon!coin"},   // the entity's name
        {"rock", "rock", "icon!09_toyStoreS_state_fruadkey_sta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CEntity* item = AddItem(c.id, 400, 400, 40, 40);
        item->GetCVisual()->LoadTextureAttribute(c.texture, "entity");
        item->SetValue("applied", "true");
        quest_->PickObj(c.id, "", "");
        EXPECT_EQ(item->GetCVisual()->GetEntityTexture()->GetName(), c.icon);
        // Already in its place within the same frame.
        EXPECT_EQ(Strip()->GetEntity(c.id), item);
        EXPECT_FALSE(Strip()->FindPlace(c.id)->IsTaken());
    }
}

TEST_F(EntityCommandsTest, TheHandTakesAnItemFromItsPlaceAndPutsItBack) {
    CEntity* ring = AddItem("ring", 500, 500, 40, 20);
    Script("AddItem('key') AddItem('ring') AddItem('key')");  // the second key adds no place
    EXPECT_EQ(State(), "view: door | strip: key ring | hand: - | flights: 0 | key: ,");
    SetMousePosition(TPoint(640, 100));
    quest_->TakeToHand(key_);
    EXPECT_EQ(State(), "view: door | strip: key(empty) ring | hand: key | flights: 0 | key: ,");
    EXPECT_EQ(key_->GetCVisual()->GetPos().x, 640);
    EXPECT_EQ(Answer("GetHandName()"), "key");
    EXPECT_EQ(quest_->FindEntity("key"), key_);
    // Another item: the held one goes back to its place first.
    quest_->TakeToHand(ring);
    EXPECT_EQ(State(), "view: door | strip: key ring(empty) | hand: ring | flights: 0 | key: ,");
    Script("PushFromHand()");
    EXPECT_EQ(State(), "view: door | strip: key ring | hand: - | flights: 0 | key: ,");
    // An item without a place stays in the hand.
    quest_->SetHandEntity(door_);
    quest_->PushFromHand();
    EXPECT_EQ(quest_->GetHandEntity(), door_);
    // ... and a new item is then not taken: the push runs instead.
    quest_->TakeToHand(key_);
    EXPECT_EQ(quest_->GetHandEntity(), door_);
    EXPECT_EQ(Strip()->GetEntity("key"), key_);
}

// Ending the quest deletes every item once: one in its place, a collector's result in its place
// and a collector's result in the hand.
TEST_F(EntityCommandsTest, EndingTheQuestDeletesEachItemOnceWhereverItIs) {
    for (const char* id : {"gem", "orb"}) {
        CEntity* part = AddItem(id, 500, 500, 40, 20);
        part->SetValue("collector", std::string(id) + "s");
        part->SetValue("total_" + std::string(id) + "s", "1");
    }
    Script("AddItem('key') AddItem('gem') AddItem('orb')");
    auto* gems = DynamicCast<CEntityCollector>(Strip()->FindPlace("gems"));
    auto* orbs = DynamicCast<CEntityCollector>(Strip()->FindPlace("orbs"));
    ASSERT_NE(gems, nullptr);
    ASSERT_NE(orbs, nullptr);
    ASSERT_NE(gems->GetResult(), nullptr);
    EXPECT_EQ(gems->GetEntity(), gems->GetResult());
    CBaseEntity* orb = orbs->GetResult();
    ASSERT_NE(orb, nullptr);
    std::vector<TSafePointer<CBaseEntity*>> items{key_, gems->GetResult(), orb, quest_->FindEntity("gem"),
                                                  quest_->FindEntity("orb")};
    quest_->TakeToHand(orb);
    EXPECT_EQ(quest_->GetHandEntity(), orb);
    EXPECT_TRUE(orbs->IsTaken());
    EXPECT_EQ(quest_->GetHandName(), "orbs");
    quest_.reset();
    for (const auto& item : items) EXPECT_EQ(item.Get(), nullptr);
}

// Destroying the hand deletes an item the quest keeps; one that another holder owns (the
// medallion of the soul catcher) only leaves the hand.
TEST_F(EntityCommandsTest, DestroyingTheHandDeletesOnlyWhatTheQuestKeeps) {
    Script("AddItem('key')");
    quest_->TakeToHand(key_);
    TSafePointer<CBaseEntity*> key(key_);
    quest_->DestroyHand();
    EXPECT_EQ(quest_->GetHandEntity(), nullptr);
    EXPECT_EQ(key.Get(), nullptr);

    auto medallion = std::make_unique<CEntity>("medallion", nullptr, nullptr);
    TSafePointer<CBaseEntity*> alive(medallion.get());
    quest_->SetHandEntity(medallion.get());
    quest_->DestroyHand();
    quest_->Update(0.0f);
    EXPECT_EQ(quest_->GetHandEntity(), nullptr);
    EXPECT_EQ(alive.Get(), medallion.get());
}

TEST_F(EntityCommandsTest, ACatchTakesASceneObjectIntoTheHandAndTheHeldItemDoesNotVanish) {
    Script("AddItem('key')");
    quest_->TakeToHand(key_);
    SetMousePosition(TPoint(50, 60));
    Script("CatchObj('door')");
    // The held key is back in its place; the door is in the hand, out of its view's list.
    EXPECT_EQ(State(), "view: | strip: key | hand: door | flights: 0 | key: ,");
    EXPECT_EQ(door_->GetView(), view_);
    EXPECT_EQ(door_->GetCVisual()->GetPos().x, 50);
    EXPECT_EQ(door_->GetCVisual()->GetPos().y, 60);
    EXPECT_EQ(quest_->GetCatchMarker(), "true");
    // Catching another object while holding a caught one: the door flies back into its view.
    CEntity* vase = AddItem("vase", 900, 100, 20, 20);
    Script("CatchObj('vase')");
    EXPECT_EQ(quest_->GetHandEntity(), vase);
    EXPECT_EQ(State(), "view: | strip: key | hand: vase | flights: 1 | key: ,");
    for (int i = 0; i < 7; ++i) view_->Update(0.1f);
    EXPECT_EQ(State(), "view: door | strip: key | hand: vase | flights: 0 | key: ,");
    // Put into the view it came from, on the shelf; the hand lets go of it.
    Script("PutObj('vase', 'hall', 'shelf')");
    EXPECT_EQ(State(), "view: door vase | strip: key | hand: - | flights: 0 | key: ,");  // by level
    EXPECT_EQ(vase->GetCVisual()->GetPos().x, 125);
    // A layer the layout lacks leaves the position, and is named in the error log.
    ForgetLoggedErrors();
    testing::internal::CaptureStderr();
    Script("CatchObj('vase') PutObj('vase', 'hall', 'attic')");
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "The layer \"attic\" that \"vase\" is put on is not in the atlas of the view \"hall\""),
              std::string::npos);
    EXPECT_EQ(vase->GetCVisual()->GetPos().x, 50);
    EXPECT_EQ(quest_->GetHandEntity(), nullptr);
}

TEST_F(EntityCommandsTest, DeletingRemovesFromTheStripTheHandAndTheViewAndAScriptMayDeleteItself) {
    CEntity* ring = AddItem("ring", 500, 500, 40, 20, "function Pick() DeleteObj(myId) return 'true' end");
    CEntity* cup = AddItem("cup", 600, 500, 40, 20);
    TSafePointer<CBaseEntity*> key(key_), door(door_), ringAlive(ring), cupAlive(cup);
    Script("AddItem('key') AddItem('cup')");
    quest_->TakeToHand(cup);
    Script("DeleteObj('key') DeleteObj('cup') DeleteObj('nothing')");
    EXPECT_EQ(State(), "view: door ring | strip: | hand: - | flights: 0 | key: ,");
    EXPECT_EQ(key.Get(), nullptr);
    EXPECT_EQ(cupAlive.Get(), nullptr);
    // The ring's own script deletes it while it runs: out of the view at once, freed later.
    EXPECT_TRUE(ring->RunScript("Pick", "", ""));
    EXPECT_EQ(view_->FindEntity("ring"), nullptr);
    Script("DeleteObj('door')");
    EXPECT_EQ(State(), "view: | strip: | hand: - | flights: 0 | key: ,");
    quest_->Update(0.0f);
    view_->Update(0.0f);
    EXPECT_EQ(door.Get(), nullptr);
    EXPECT_EQ(ringAlive.Get(), nullptr);
    EXPECT_EQ(Answer("Exist('door')"), "false");
}

// The inventory puzzle of tests/data/quest/items_play/ played through the platform's input
// path: clicks travel SDL, the message queue, the window procedure and the window manager.
class ItemsPlayTest : public testing_support::HeadlessGameTest {
protected:
    // The game quest with an inventory strip on screen: its own panel when it has one, else a
    // strip panel of the test's at the bottom of the screen.
    class StripQuest : public CQuest {
    public:
        StripQuest() {
            if (CQuest::GetPanel() != nullptr) return;
            strip_ = std::make_unique<IPanel>(this);
            strip_->SetPosition(0, 668);
            strip_->SetSize(1280, 100);
            strip_->SetPanelRect(TRect(0, 668, 1280, 768));
            auto content = std::make_unique<CActivePanel>(strip_.get());
            content->SetRect(TRect(200, 10, 1100, 90));
            strip_->SetContent(std::move(content));
        }
        ~StripQuest() override {
            if (strip_ != nullptr) RemoveChild(strip_.get());
        }
        TWindow* GetPanel() const override {
            TWindow* own = CQuest::GetPanel();
            return own != nullptr ? own : strip_.get();
        }
        // The strip above the scene, as the panel stands over the views.
        void RaiseStrip() {
            if (strip_ == nullptr) return;
            RemoveChild(strip_.get());
            AttachChild(strip_.get());
        }

    private:
        std::unique_ptr<IPanel> strip_;
    };

    void SetUp() override {
        HeadlessGameTest::SetUp();
        for (const char* name : {"loc.xml", "quest.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/images/scenes" / name,
                                       testing_support::ReadFile(testing_support::TestDataPath(std::string("quest/items_play/") + name)));
        const std::filesystem::path play = testing_support::TestDataPath("quest/play/effects");
        for (const char* name : {"view_switcher.xml", "shot_switcher.xml", "mini_view.xml", "view_fader.xml", "fade.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/effects" / name, testing_support::ReadFile(play / name));
        const std::filesystem::path items = testing_support::TestDataPath("quest/items_effects");
        for (const char* name : {"entity_fly.xml", "hog_fly.xml", "diary_fly.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/effects" / name, testing_support::ReadFile(items / name));
        for (const char* name : {"batch.xml", "layers.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/images/scenes/hall" / name,
                                       testing_support::ReadFile(testing_support::TestDataPath(std::string("quest/items_play/hall/") + name)));
        testing_support::WriteFile(dir_.Path() / "assets/images/scenes/hall/items.png",
                                   TextureTest::EncodePng(TextureTest::Pattern(64, 128), 64, 128));
        // The inventory panel's layout, slide and pictures.
        const std::filesystem::path panel = testing_support::TestDataPath("screens/panel");
        for (const char* name : {"quest_panel_move.xml", "item_hint.xml", "entity_collector.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/effects" / name, testing_support::ReadFile(panel / name));
        for (const char* name : {"batch.xml", "layers.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/dialogs/panel" / name, testing_support::ReadFile(panel / name));
        // A clear picture: the HUD's precise hit test on it lets presses through to the strip.
        testing_support::WriteFile(dir_.Path() / "assets/dialogs/panel/back.png",
                                   TextureTest::EncodePng(TextureTest::Pixels(920 * 168 * 4, 0), 920, 168));
        ClearNativePathCache();
    }

    StripQuest* StartGame() {
        StripQuest* quest = StartQuest<StripQuest>();
        quest->RaiseStrip();
        return quest;
    }

    PrivateDataHome home_;
};

TEST_F(ItemsPlayTest, AKeyClickedInTheSceneFliesIntoTheStripIsTakenIntoTheHandAndOpensTheDoor) {
    StripQuest* quest = StartGame();
    Frames(2);
    ASSERT_NE(quest->GetActiveView(), nullptr);
    IView* hall = quest->GetActiveView();
    CBaseEntity* key = hall->FindEntity("key");
    ASSERT_NE(key, nullptr);
    auto* strip = DynamicCast<CActivePanel>(quest->GetInventoryContent());
    ASSERT_NE(strip, nullptr);
    auto* panel = DynamicCast<IPanel>(quest->GetPanel());

    Click(300, 200);
    EXPECT_EQ(quest->GetPickMarker(), "true");
    EXPECT_EQ(hall->FindEntity("key"), nullptr);
    CEntityMover* mover = nullptr;
    for (const auto& effect : quest->GetEffects())
        if (auto* found = DynamicCast<CEntityMover>(effect.get())) mover = found;
    ASSERT_NE(mover, nullptr);
    auto* place = DynamicCast<CEntityPlace>(strip->FindPlace("key"));
    ASSERT_NE(place, nullptr);
    auto* sprite = DynamicCast<CSpriteAnimModel>(mover->GetAnimator()->GetModel("entity"));
    ASSERT_NE(sprite, nullptr);
    CAnimator::CAnim* move = mover->GetAnimator()->FindAnimation("move");
    auto* moving = move != nullptr ? DynamicCast<CAnimFunction2D>(move->FindFunction("moving")) : nullptr;
    ASSERT_NE(moving, nullptr);
    const TVec2 start = moving->GetPoints().GetKeys().front().value;
    const TVec2 end = moving->GetPoints().GetKeys().back().value;
    EXPECT_EQ(start.x, 300.0f);
    EXPECT_EQ(start.y, 200.0f);
    Frames(4);
    // Part of the way along the line from the start to the end.
    const TVec2 midway = sprite->GetPos().GetValue();
    const float along = (midway.y - 200.0f) / (end.y - 200.0f);
    EXPECT_GT(along, 0.3f);
    EXPECT_LT(along, 0.6f);
    EXPECT_NEAR(midway.x, 300.0f + along * (end.x - 300.0f), 0.05f);
    EXPECT_EQ(key->GetValue("picked"), "");
    // The frame the flight ends in; the mover leaves the list in the next one.
    for (int i = 0; i < 20 && !mover->IsDone(); ++i) Frames(1);
    ASSERT_TRUE(mover->IsDone());
    const TVec2 landed = sprite->GetPos().GetValue();
    EXPECT_NEAR(landed.x, end.x, 0.01f);
    EXPECT_NEAR(landed.y, end.y, 0.01f);
    Frames(3);
    EXPECT_EQ(strip->GetEntity("key"), key);
    EXPECT_FALSE(place->IsTaken());
    EXPECT_EQ(key->GetValue("picked"), "yes");
    EXPECT_EQ(CEntityMover::GetLiveCount(), 0);
    // The flight ended on the middle of the item's place in the shown panel.
    const TRect panelRect = panel->GetPanelRect();
    const TPoint corner = place->GetPosition();
    const TVec2 picture = place->GetPictureSize();
    EXPECT_EQ(panel->GetPosition().y, panelRect.top);
    EXPECT_EQ(end.x, static_cast<float>(static_cast<int>(corner.x + panelRect.left + picture.x / 2.0f)));
    EXPECT_EQ(end.y, static_cast<float>(static_cast<int>(corner.y + panelRect.top + picture.y / 2.0f)));

    // A click on the item in the strip takes it into the hand.
    const TPoint inStrip(static_cast<int>(end.x), static_cast<int>(end.y));
    Click(inStrip.x, inStrip.y);
    EXPECT_EQ(quest->GetHandEntity(), key);
    EXPECT_TRUE(place->IsTaken());

    // Applied to the door: the door's script opens it and uses the key up.
    Click(800, 300);
    EXPECT_EQ(quest->GetValue("door", "open"), "yes");
    EXPECT_EQ(quest->GetHandEntity(), nullptr);
    Frames(2);
    EXPECT_EQ(quest->Exist("key"), "false");
    EXPECT_EQ(strip->FindPlace("key"), nullptr);
    QuitQuest(quest);
}

}  // namespace
