/*
 * Runs model, animation and effect commands as Lua text against a small loaded scene and checks
 * what they leave on its entities. The fixture builds the scene and adds plain entities and one
 * hidden item; each test then sends scripts through Call and reads back values, visual handles,
 * textures or drawn pixels. Dry runs are bracketed by SetDryRun and ClearDryRun, and the state is
 * compared afterwards. Animation time passes only where a test calls Run, so the checks between
 * such calls see the state right after the command.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "animation/handle.h"
#include "foundation/xml_node.h"
#include "media/texture.h"
#include "scene/hog_item.h"
#include "tests/scene/anim_fixture.h"

namespace {

class ModelCommandsTest : public AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        lab_ = LoadScene("anim_lab.xml", "lab");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use lab_
        // without checking it again.
        ASSERT_NE(lab_, nullptr);
        CopyFixture("anim_lab/shine_leaf.xml", "assets/effects/shine_leaf.xml");
        CopyFixture("door.xml", "assets/door.xml");
        // The icons atlas: the same four squares.
        LoadLayout("icons_source");
        auto icons = std::make_unique<TAtlas>();
        icons->SetAssetMap(GetAssetMap());
        icons->Load("assets/images/scenes/icons_source/");
        // The quest takes ownership of the atlas here. The table's SetModel call with
        // 'icons!door_open' draws on it, while a bare name such as 'box' comes from the lab's own
        // layout.
        quest_->RegisterAtlas(kIconsFolder, std::move(icons));

        hero_ = AddPlain("hero", "door_closed");
        a_ = AddPlain("a", "door_closed");
        b_ = AddPlain("b", "box");
        // Starts with no picture, so whatever it shows later comes from SetModelRender.
        t_ = AddPlain("t", "");
        TXmlNode element("HOG");
        element.SetAttribute("id", "cup");
        element.Finalize();
        auto visual = std::make_unique<CVisual>();
        visual->CreateEntitySprite();
        cup_ = static_cast<CHogItem*>(lab_->AddEntity(std::make_unique<CHogItem>(element, lab_, std::move(visual))));
    }

    // A plain entity of the lab with the layout item as its picture and place.
    CEntity* AddPlain(const std::string& id, const std::string& item) {
        auto visual = std::make_unique<CVisual>();
        visual->CreateEntitySprite();
        visual->SetAtlas(lab_->GetAtlas());
        // The layout item supplies both picture and place: "box" puts the entity's 16 x 16 picture
        // with its corner at (300, 100). An empty item leaves the visual without a texture.
        if (!item.empty()) visual->SetModelTexture(lab_->GetAtlas(), "lab!" + item, item);
        return static_cast<CEntity*>(lab_->AddEntity(std::make_unique<CEntity>(id, lab_, std::move(visual))));
    }

    void Call(const std::string& lua) { quest_->CreateScript(lua); }

    // Every value of every entity of the lab and their visuals' places, as one text.
    std::string Snapshot() const {
        std::string text;
        for (const auto& entity : lab_->GetEntities()) {
            // A dry run counts as clean when this text is equal before and after, so a new kind of
            // state has to be added here to be noticed. A visual without a texture is written as
            // "-", and one that is not a CVisual contributes only its entity's values.
            text += entity->GetName() + "{";
            for (const auto& [key, value] : entity->GetValues()) text += key + "=" + value + ";";
            if (const auto* visual = DynamicCast<CVisual>(entity->GetVisual()))
                text += Str(visual->GetPosition()) + "/" + Str(visual->GetSize()) + "/" +
                        (visual->GetEntityTexture() != nullptr ? visual->GetEntityTexture()->GetName() : "-");
            text += "}";
        }
        return text + (lab_->HasPlayingAnimations() ? "busy" : "idle") + (cup_->IsFound() ? "found" : "");
    }

    float Handle(CEntity* entity, const std::string& path) const {
        auto* handle = DynamicCast<CFloatHandle>(entity->GetVisual()->GetHandle(path));
        // -1 stands for a handle that is not a float, distinct from the 0 and 1 that a settled
        // fade gives.
        return handle != nullptr ? handle->Get() : -1.0f;
    }

    // Non-owning pointers: AddEntity received the unique_ptrs. Once LinkToAnim('chest', 'b') has
    // run, the lab no longer finds "b", so b_ should not be used after it.
    CEntity* hero_ = nullptr;
    CEntity* a_ = nullptr;
    CEntity* b_ = nullptr;
    CEntity* t_ = nullptr;
    CHogItem* cup_ = nullptr;
};

TEST_F(ModelCommandsTest, EachCommandHasItsEffectAndNoneDuringADryRun) {
    // The order matters, because the real calls share one scene. NextAnim starts from the 'full'
    // state set just before it, and SetCenter works on the box picture that the preceding SetModel
    // gave the hero.
    const std::vector<std::pair<const char*, std::function<std::string()>>> cases = {
        {"Animate('door')",
         [this]() { return Anim("door")->GetValue("animation") + (Anim("door")->IsAnimationRunning() ? "+" : "-"); }},
        {"SetAnimation('door', 'full')",
         [this]() { return Anim("door")->GetValue("animation") + (Anim("door")->IsAnimationRunning() ? "+" : "-"); }},
        {"NextAnim('door')", [this]() { return Anim("door")->GetValue("animation"); }},
        {"Animate('fan') Terminate('fan', 'true')", [this]() { return Anim("fan")->GetValue("loop"); }},
        {"SetAnimation('hero', 'walk')", [this]() { return hero_->GetValue("animation"); }},
        {"SetAnimation('cup', 'fly')", [this]() { return std::string(cup_->IsFound() ? "found" : "hidden"); }},
        {"LinkToAnim('chest', 'b')",
         [this]() { return Anim("chest")->GetValue("b") + (lab_->FindEntity("b") ? "+" : "-"); }},
        {"SetAnimator('hero', 'assets/door.xml')",
         [this]() { return std::string(hero_->GetVisual()->FindAnimation("open") ? "open" : "none"); }},
        {"SetModel('hero', 'icons!door_open')",
         [this]() { return hero_->GetCVisual()->GetEntityTexture()->GetName(); }},
        {"SetModel('hero', 'box')",
         [this]() { return hero_->GetCVisual()->GetEntityTexture()->GetName() + "@" + Str(hero_->GetCVisual()->GetPosition()); }},
        {"SetCenter('hero', '4', '6')",
         [this]() { return Str(hero_->GetCVisual()->GetVector("entity.center")) + "@" + Str(hero_->GetCVisual()->GetPosition()); }},
        {"SetEffect('hero', 'shine_leaf')",
         [this]() {
             return hero_->GetValue("animation") + (hero_->GetCVisual()->HasAttribute("part4.src") ? "+" : "-");
         }},
    };
    // Position is the picture's corner plus its centre. The box at (300, 100) with its default
    // centre (8, 8) gives (308, 108); with centre (4, 6) it gives (304, 106), so the picture
    // itself stays where it was.
    const std::vector<std::string> expected = {
        "half+", "full+", "full", "false", "walk", "found", "applied-", "open", "icons!door_open",
        "box@" + V(308.0f, 108.0f), V(4.0f, 6.0f) + "@" + V(304.0f, 106.0f), "start+",
    };
    // Guards the indexing of expected[i] below when a case is added to only one of the lists.
    ASSERT_EQ(expected.size(), cases.size());

    // During a dry run nothing changes.
    const std::string before = Snapshot();
    quest_->SetDryRun();
    // The whole table goes through the dry run before any real call, while the scene is still
    // untouched. The checks are not called here; the snapshot comparison stands in for them.
    for (const auto& [lua, check] : cases) Call(lua);
    quest_->ClearDryRun();
    EXPECT_EQ(Snapshot(), before);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        Call(cases[i].first);
        EXPECT_EQ(cases[i].second(), expected[i]);
    }
}

TEST_F(ModelCommandsTest, NextAnimStopsAtTheLastStateAndTerminateWaitsForTheLoopWithoutTrue) {
    Call("SetAnimation('door', 'full')");
    // Long enough for the 'full' animation to end, so a running animation after NextAnim could
    // only have been started by that command.
    Run(0.6f);
    ASSERT_FALSE(Anim("door")->IsAnimationRunning());
    Call("NextAnim('door')");
    EXPECT_EQ(Anim("door")->GetValue("animation"), "full");
    EXPECT_FALSE(Anim("door")->IsAnimationRunning());

    // Any second argument but 'true' is represented by 'yes': the loop flag is cleared, yet the
    // current pass keeps playing.
    Call("Animate('fan') Terminate('fan', 'yes')");
    EXPECT_EQ(Anim("fan")->GetValue("loop"), "false");
    EXPECT_TRUE(Anim("fan")->IsAnimationRunning());
}

TEST_F(ModelCommandsTest, CloseAnimationSettlesTheCrossFadeButNotInADryRun) {
    Call("Animate('door')");
    Run(0.3f);
    CComplexAnimEntity* door = Anim("door");
    // Sampled partway through the fade. No time passes before the next reading, so an equal value
    // shows that the dry CloseAnimation left the fade alone.
    const float fading = Handle(door, "entity.trans");
    ASSERT_LT(fading, 1.0f);
    quest_->SetDryRun();
    Call("CloseAnimation('door')");
    quest_->ClearDryRun();
    EXPECT_FLOAT_EQ(Handle(door, "entity.trans"), fading);

    Call("CloseAnimation('door')");
    EXPECT_FLOAT_EQ(Handle(door, "entity.trans"), 1.0f);
    EXPECT_FLOAT_EQ(Handle(door, "finish.trans"), 0.0f);
    // The fade has let go of both pictures.
    Run(0.2f);
    EXPECT_FLOAT_EQ(Handle(door, "entity.trans"), 1.0f);
}

TEST_F(ModelCommandsTest, CommandsWithoutAnEffectChangeNothingAndRunEffectAnswersTrue) {
    const std::string before = Snapshot();
    // Mixes existing targets with unknown ones ('nowhere', 'nobody', 'nothing!here');
    // Animate('hero') finds a plain entity that has been given no animator.
    Call("PlaceTo('hero', 'door') Show('hero', 'door') GlueOn('hero', 'door') MoveLift('door', '2') "
         "ShowAnimItem('door', 'leaf', 'true') Revert('door', 'half') SetViewEffect('nowhere', 'a', 'b') "
         "Animate('hero') Terminate('nobody', 'true') SetModel('hero', 'nothing!here')");
    EXPECT_EQ(Snapshot(), before);

    // The raw pointer is kept in a local because both arguments of SetScript need it, whatever
    // order they are evaluated in. The unique_ptr is the only owner, so the string must not be
    // deleted here.
    auto* text = new std::string("function Pick() return RunEffect('a', 'b', 'c') end");
    hero_->SetScript(std::unique_ptr<std::string>(text), std::make_unique<TMScript<CQuest>>(quest_.get(), text, 1));
    quest_->SetDryRun();
    EXPECT_TRUE(hero_->RunScript("Pick", "", ""));
    quest_->ClearDryRun();
}

TEST_F(ModelCommandsTest, ALeafShineOnAnEntityThatCannotBePickedDoesNotStart) {
    hero_->SetValue("pick", "false");
    Call("SetEffect('hero', 'shine_leaf')");
    // The effect's attributes are still written to the visual, as part.src shows; only the start
    // of the animation is held back.
    EXPECT_EQ(hero_->GetValue("animation"), "");
    EXPECT_TRUE(hero_->GetCVisual()->HasAttribute("part.src"));
}

TEST_F(ModelCommandsTest, SetModelRenderKeepsItsPictureWhenTheBufferIsDrawnAgain) {
    // a: red at (100, 100), b: white at (300, 100); the union is 216 x 16.
    Call("SetModelRender('t', 'a', 'b')");
    CVisual* picture = t_->GetCVisual();
    EXPECT_EQ(Str(picture->GetPosition()), V(208.0f, 108.0f));
    EXPECT_EQ(Str(picture->GetSize()), V(216.0f, 16.0f));
    EXPECT_EQ(picture->GetEntityTexture()->GetName(), "lab!t");

    // Another render into the shared buffer: b alone, at the buffer's corner.
    AddPlain("u", "");
    // Puts white where the red of "a" lay in the buffer. If "t" still read the buffer instead of
    // its own copy, the red pixel checked below would come out white.
    Call("SetModelRender('u', 'b', 'b')");

    // Drawn with the scene, moved below the other pictures.
    picture->SetPos(208, 400);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    lab_->RenderTree();
    const std::vector<DWORD> pixels = TargetPixels();
    EXPECT_EQ(Pixel(pixels, 104, 400), kRed);
    EXPECT_EQ(Pixel(pixels, 308, 400), kWhite);
    EXPECT_EQ(Pixel(pixels, 200, 400), kBlack);
    // The precise hit test reads the kept picture.
    EXPECT_TRUE(picture->HitTestPrecise(TPoint(104, 400)));
    // The gap lies inside the picture's rectangle, so a test of bounds alone would report a hit
    // here.
    EXPECT_FALSE(picture->HitTestPrecise(TPoint(200, 400)));
    EXPECT_TRUE(picture->HitTestPrecise(TPoint(310, 402)));
}

}  // namespace
