// Hidden-object items in a hidden-object scene built from tests/data/scene/hog/attic.xml, with
// a stand-in panel target: the generated Pick and Apply
// scripts, the current-task and activity gates, a tool applied from the hand, being found (the
// count, the found effect and the sound, in the right list), the flight once the "done"
// animation has ended, drawing once found, the replacement picture, and the save forms of the
// item and of a mini-game piece.
#include <gtest/gtest.h>

#include "ambient/hog_sprite_model.h"
#include "foundation/xml_node.h"
#include "media/sound_effect.h"
#include "media/texture_ref.h"
#include "quest/view_loader.h"
#include "media/base_effect.h"
#include "scene/hog_effects.h"
#include "quest/hog_view.h"
#include "scene/hog_item.h"
#include "scene/mini_game_entity.h"
#include "screens/hog_task_list.h"
#include "tests/scene/scene_fixture.h"

namespace {

// The panel target of the flights: every task waits at (1100, 700).
class CTargetQuest : public CQuest {
public:
    TVec2 CollectAt(const std::string& name) override {
        collected.push_back(name);
        return TVec2(1100.0f, 700.0f);
    }
    std::vector<std::string> collected;
};

// The attic as a hidden-object scene.
class CHogSceneView : public CHogView {
public:
    CHogSceneView(TXmlNode& definition, CQuest* quest) : CHogView(definition, quest, nullptr) {}
};

class HogItemTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        NewQuest();
        WriteSolidPng("assets/images/gem.png", 40, 20, kRed);
    }

    // The attic, its type replaced when given, made the quest's current view with "vases" open.
    CView* LoadAttic(const std::string& type = "") {
        std::string text = testing_support::ReadFile(testing_support::TestDataPath("scene/hog/attic.xml"));
        if (!type.empty()) text.replace(text.find("type=\"base\""), 11, "type=\"" + type + "\"");
        // One file per type: a file once read is served from the cache.
        const std::string path = "defs/attic_" + (type.empty() ? std::string("base") : type) + ".xml";
        Write("assets/" + path, text);
        TXmlNode file;
        file.Load(path);
        TXmlNode* definition = nullptr;
        EXPECT_TRUE(file.NextChild(definition));
        if (definition == nullptr) return nullptr;
        auto* view = static_cast<CView*>(quest_->AddView(std::make_unique<CHogSceneView>(*definition, quest_.get())));
        file.ReleaseChild();
        quest_->SetCurrentView(view);
        view->SetValue("curTask", "vases");
        view_ = view;
        EXPECT_EQ(view->GetValue("type"), type.empty() ? "base" : type);
        return view;
    }
    CHogItem* Item(const std::string& id) const { return DynamicCast<CHogItem>(view_->FindEntity(id)); }
    CTargetQuest& Quest() { return static_cast<CTargetQuest&>(*quest_); }
    // A fresh quest for the next case; the old one goes first, so the new one stays current.
    void NewQuest() {
        quest_.reset();
        quest_ = std::make_unique<CTargetQuest>();
    }
    // The effects in the list, comma-separated: "done:<item>", "sound", "fly:<item>".
    static std::string Names(TEffectList& effects) {
        std::string names;
        for (const auto& effect : effects) {
            std::string name = "?";
            if (auto* done = dynamic_cast<CHogDoneEffect*>(effect.get())) name = "done:" + done->GetItem()->GetName();
            else if (auto* fly = DynamicCast<CHogFlyEffect>(effect.get())) name = "fly:" + fly->GetItem()->GetName();
            else if (DynamicCast<CSoundEffect>(effect.get()) != nullptr) name = "sound";
            names += (names.empty() ? "" : ",") + name;
        }
        return names;
    }
    // The flights of the quest's list: "item:start->end".
    std::vector<std::string> Flights() const {
        std::vector<std::string> flights;
        for (const auto& effect : quest_->GetEffects())
            if (auto* fly = DynamicCast<CHogFlyEffect>(effect.get()))
                flights.push_back(fly->GetItem()->GetName() + ":" + Str(fly->PathPoint(0.0f)) + "->" +
                                  Str(fly->PathPoint(1.0f)));
        return flights;
    }
    int Counted() const { return static_cast<CHogView*>(view_)->GetHogContent()->GetFoundCount(); }
};

}  // namespace

TEST_F(HogItemTest, LoadedItemsGetTheirKindAndWriteTheirOwnScripts) {
    ASSERT_NE(LoadAttic(), nullptr);
    CHogItem* vase = Item("vase");
    CHogItem* lock = Item("lock");
    CHogItem* coin = Item("coin");
    ASSERT_TRUE(vase && lock && coin);
    EXPECT_EQ(vase->GetType(), "HOG");
    EXPECT_TRUE(DynamicCast<CEntity>(vase) != nullptr);
    EXPECT_FALSE(vase->IsFound());
    EXPECT_FALSE(vase->IsActive());
    // The view's "click_mode" reaches every item.
    EXPECT_EQ(vase->GetValue("click_mode"), "full");

    ASSERT_NE(vase->GetScriptText(), nullptr);
    EXPECT_EQ(*vase->GetScriptText(),
              "myId='vase';function Pick() SetAnimation(myId,'done');PlaySound('pick_hog');"
              "SetValue(myId,'go','true');return 'true';end;");
    EXPECT_NE(vase->GetScript(), nullptr);
    EXPECT_EQ(vase->GetValue("pick"), "");
    ASSERT_NE(lock->GetScriptText(), nullptr);
    EXPECT_EQ(*lock->GetScriptText(),
              "myId='lock';function Apply(id) if(id=='key')then SetValue(myId,'go','true');"
              "SetAnimation(myId,'done');return 'true';end;return 'false';end;");
    EXPECT_EQ(lock->GetValue("pick"), "false");
    // A definition's own script stays, and "pick" is left alone.
    ASSERT_NE(coin->GetScriptText(), nullptr);
    EXPECT_NE(coin->GetScriptText()->find("'picked', 'yes'"), std::string::npos);
    EXPECT_EQ(coin->GetScriptText()->find("function Apply"), std::string::npos);
    EXPECT_EQ(coin->GetValue("pick"), "");
    // A plain entity kind stays a plain entity.
    EXPECT_EQ(DynamicCast<CHogItem>(view_->FindEntity("key")), nullptr);
}

TEST_F(HogItemTest, NamesWithQuotesCannotChangeTheGeneratedScript) {
    ASSERT_NE(LoadAttic(), nullptr);
    TXmlNode element("HOG");
    element.SetAttribute("id", "o'clock");
    element.SetAttribute("hog", "vases");
    auto visual = std::make_unique<CVisual>();
    visual->CreateEntitySprite();
    auto* item = static_cast<CHogItem*>(view_->AddEntity(std::make_unique<CHogItem>(element, view_, std::move(visual))));
    item->SetScript(nullptr, nullptr);
    item->SetActive(true);
    EXPECT_TRUE(item->RunScript("Pick", "", ""));
    EXPECT_EQ(item->GetValue("go"), "true");
    EXPECT_TRUE(item->IsFound());
}

TEST_F(HogItemTest, ClicksAnswerOnlyForTheCurrentTaskWhileActive) {
    struct Case {
        const char* task;
        bool active;
        bool answers;
    };
    const Case cases[] = {
        {"vases", true, true},
        {"vases", false, false},
        {"coins", true, false},
        {"", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.task) + (c.active ? " active" : " inactive"));
        ASSERT_NE(LoadAttic(), nullptr);
        // The attic lists no tasks, so an update would complete the group: the group is set
        // after the frame's update.
        view_->Update(0.0f);
        view_->SetValue("curTask", c.task);
        CHogItem* vase = Item("vase");
        vase->SetActive(c.active);
        // Through the view's press handling, as the platform's mouse reaches it.
        view_->OnMouseDown(TPoint(110, 110));
        EXPECT_EQ(vase->GetValue("go"), c.answers ? "true" : "");
        EXPECT_EQ(vase->IsFound(), c.answers);
        EXPECT_EQ(vase->GetValue("animation"), c.answers ? "done" : "");
        EXPECT_EQ(vase->Click(TPoint(110, 110)), false);  // taken once, or never
        EXPECT_FALSE(vase->RunScript("Pick", "", ""));
        NewQuest();
    }
}

TEST_F(HogItemTest, AToolItemIsFoundOnlyWithItsToolInTheHand) {
    ASSERT_NE(LoadAttic(), nullptr);
    CHogItem* lock = Item("lock");
    lock->SetActive(true);
    const TPoint at(300, 100);
    // An empty hand: no click, no Pick.
    EXPECT_FALSE(lock->Click(at));
    EXPECT_FALSE(lock->RunScript("Pick", "", ""));
    // The wrong item: Apply runs and refuses.
    quest_->SetHandEntity(view_->FindEntity("rope"));
    EXPECT_FALSE(lock->Click(at));
    EXPECT_EQ(LastAppliedEntityId, "lock");
    EXPECT_EQ(lock->GetValue("go"), "");
    // The key, missing the picture: nothing.
    quest_->SetHandEntity(view_->FindEntity("key"));
    EXPECT_FALSE(lock->Click(TPoint(400, 400)));
    EXPECT_EQ(lock->GetValue("go"), "");
    // The key on the lock: found, although the lock's "pick" is "false".
    EXPECT_TRUE(lock->Click(at));
    EXPECT_EQ(lock->GetValue("go"), "true");
    EXPECT_TRUE(lock->IsFound());
    EXPECT_FALSE(lock->Click(at));

    // Saved and read back, the lock keeps its script (now the definition's) and still takes
    // the key; the vase, once taken, no longer runs anything.
    CHogItem* vase = Item("vase");
    vase->SetActive(true);
    EXPECT_TRUE(vase->RunScript("Pick", "", ""));
    for (const char* id : {"lock", "vase"}) {
        SCOPED_TRACE(id);
        TXmlNode saved("HOG");
        Item(id)->Save(saved);
        if (std::string(id) == "lock") saved.SetAttribute("go", "");
        saved.Finalize();
        view_->Load(saved);
        CHogItem* reloaded = DynamicCast<CHogItem>(view_->GetEntities().back().get());
        ASSERT_NE(reloaded, nullptr);
        reloaded->SetActive(true);
        EXPECT_EQ(reloaded->GetScriptText() != nullptr ? *reloaded->GetScriptText() : "",
                  *Item(id)->GetScriptText());
        const bool expected = std::string(id) == "lock";
        EXPECT_EQ(reloaded->RunScript(expected ? "Apply" : "Pick", expected ? "key" : "", ""), expected);
    }
}

TEST_F(HogItemTest, AFoundItemIsCountedAndGetsItsEffectsInTheRightList) {
    for (const std::string type : {"base", "child"}) {
        SCOPED_TRACE(type);
        ASSERT_NE(LoadAttic(type), nullptr);
        CHogItem* vase = Item("vase");
        vase->SetActive(true);
        ASSERT_TRUE(vase->RunScript("Pick", "", ""));
        EXPECT_TRUE(vase->IsFound());
        EXPECT_EQ(Counted(), 1);
        const bool child = type == "child";
        EXPECT_EQ(Names(view_->GetEffects()), child ? "done:vase,sound" : "");
        EXPECT_EQ(Names(quest_->GetEffects()), child ? "" : "done:vase,sound");
        // No flight: the vase's picture is no hidden-object sprite.
        for (int i = 0; i < 3; ++i) vase->Update(0.1f);
        EXPECT_TRUE(Flights().empty());
        NewQuest();
    }
    // Any animation marks an item found; the flight waits for "done".
    ASSERT_NE(LoadAttic(), nullptr);
    quest_->SetAnimation("gem", "shake");
    EXPECT_TRUE(Item("gem")->IsFound());
    for (int i = 0; i < 5; ++i) Item("gem")->Update(0.1f);
    EXPECT_TRUE(Flights().empty());
}

TEST_F(HogItemTest, TheFlightStartsOnceWhenTheDoneAnimationHasEnded) {
    // In a close-up the start is shifted by the view's place: (640, 256) for a frame of no size.
    for (const std::string type : {"base", "child"}) {
        SCOPED_TRACE(type);
        ASSERT_NE(LoadAttic(type), nullptr);
        CHogItem* gem = Item("gem");
        gem->SetActive(true);
        ASSERT_TRUE(gem->RunScript("Pick", "", ""));
        ASSERT_EQ(gem->GetValue("animation"), "done");
        gem->Update(0.1f);
        EXPECT_TRUE(Flights().empty());  // still playing
        for (int i = 0; i < 5; ++i) gem->Update(0.1f);
        // From the picture's anchor point, in screen coordinates.
        auto* sprite = DynamicCast<CHogSpriteModel>(gem->GetVisual()->GetHandle("entity"));
        ASSERT_NE(sprite, nullptr);
        EXPECT_FLOAT_EQ(sprite->GetState().Get(), 3.0f);
        const TVec2 anchor = sprite->GetAnchorPoint();
        EXPECT_NE(Str(anchor), V(0.0f, 0.0f));
        const std::string start = type == "child" ? V(anchor.x + 640.0f, anchor.y + 256.0f) : Str(anchor);
        EXPECT_EQ(Flights(), (std::vector<std::string>{"gem:" + start + "->" + V(1100.0f, 700.0f)}));
        EXPECT_EQ(Quest().collected, (std::vector<std::string>{"gem"}));
        EXPECT_EQ(Names(quest_->GetEffects()), type == "child" ? "fly:gem" : "done:gem,sound,fly:gem");
        NewQuest();
    }
}

TEST_F(HogItemTest, AFoundItemDrawsOnlyItsPictureAndTheFoundEffectItsSparkles) {
    WriteSolidPng("assets/images/red.png", 20, 20, kRed);
    WriteSolidPng("assets/images/blue.png", 20, 20, kBlue);
    WriteSolidPng("assets/images/green.png", 20, 20, 0xFF00FF00u);
    CopyFixture("hog/hog.xml", "assets/images/effects/hog.xml");
    ASSERT_NE(LoadAttic(), nullptr);
    CHogItem* cup = Item("cup");
    ASSERT_NE(cup->GetVisual()->GetHandle("part5"), nullptr);
    const auto drawn = [&](const std::function<void()>& draw) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        SetPixelTransforms();
        draw();
        auto pixels = TargetPixels();
        return std::to_string(Pixel(pixels, 100, 500)) + "," + std::to_string(Pixel(pixels, 200, 500)) + "," +
               std::to_string(Pixel(pixels, 300, 500));
    };
    const auto expect = [](DWORD a, DWORD b, DWORD c) {
        return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
    };
    EXPECT_EQ(drawn([&] { cup->Draw(); }), expect(kRed, kBlue, 0xFF00FF00u));
    cup->MarkFound();
    EXPECT_EQ(drawn([&] { cup->Draw(); }), expect(kRed, kBlack, kBlack));
    EXPECT_EQ(drawn([&] { cup->DrawParts(); }), expect(kBlack, kBlue, 0xFF00FF00u));
}

TEST_F(HogItemTest, AReplacementPictureNamesItsViewAndMovesTheItem) {
    WriteSolidPng("assets/images/red.png", 64, 32, kRed);
    ASSERT_NE(LoadAttic(), nullptr);
    CHogItem* vase = Item("vase");
    TTextureRef texture("images/red");
    ASSERT_TRUE(texture.GetTexture().IsValid());
    vase->SetRenderTexture(texture.GetTexture(), TRect(0, 0, 30, 10), TVec2(250.7f, 120.2f));
    TTextureRef* picture = vase->GetCVisual()->GetEntityTexture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetName(), "attic!vase");
    ASSERT_NE(picture->GetItem(), nullptr);
    EXPECT_EQ(picture->GetItem()->id, "render");
    EXPECT_EQ(picture->GetItem()->path, "render");
    EXPECT_EQ(Str(picture->GetSourceRect()), "0,0,30,10");
    EXPECT_EQ(Str(vase->GetCVisual()->GetSize()), V(30.0f, 10.0f));
    EXPECT_EQ(vase->GetVisual()->GetPos().x, 250);
    EXPECT_EQ(vase->GetVisual()->GetPos().y, 120);
}

TEST_F(HogItemTest, AMiniGamePieceSavesItsValuesAndScriptButNoPicture) {
    ASSERT_NE(LoadAttic(), nullptr);
    TXmlNode element("ENTITY");
    element.SetAttribute("id", "tile");
    element.SetAttribute("row", "2");
    element.SetAttribute("col", "1");
    auto visual = std::make_unique<CVisual>();
    visual->CreateEntitySprite();
    CMiniGameEntity piece(element, view_, std::move(visual));
    EXPECT_EQ(piece.GetType(), "ENTITY");
    GiveScript(piece, "function Pick() return 'true' end");
    TXmlNode saved("ENTITY");
    piece.Save(saved);
    saved.Finalize();
    EXPECT_EQ(saved.GetAttribute("id"), "tile");
    EXPECT_EQ(saved.GetAttribute("row"), "2");
    EXPECT_EQ(saved.GetAttribute("col"), "1");
    TXmlNode* child = nullptr;
    std::vector<std::string> children;
    while (saved.NextChild(child)) children.push_back(child->GetName());
    EXPECT_EQ(children, (std::vector<std::string>{"SCRIPT"}));

    // A hidden-object item saves its picture state.
    TXmlNode item("HOG");
    Item("vase")->Save(item);
    item.Finalize();
    children.clear();
    while (item.NextChild(child)) children.push_back(child->GetName());
    EXPECT_EQ(children, (std::vector<std::string>{"SCRIPT", "VISUAL"}));
}
