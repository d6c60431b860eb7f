// The view effects: the camera swirl captured from a real view and drawn by pixels, its
// segments on the summed frame time, the freeze that ends on the wall clock; the hover shine
// that comes and goes with the mouse, which layout item it takes and when it is attached; and
// effect files that lack some of their parts.
#include "scene/view_effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "animation/sprite_models.h"
#include "foundation/settings.h"
#include "media/atlas.h"
#include "platform/crt.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/view_effect.h"
#include "scene/visual.h"
#include "tests/scene/scene_fixture.h"

namespace {

constexpr DWORD kGreen = 0xFF00FF00u;

// An effect that counts its updates and never finishes.
class CountingEffect : public CBaseEffect {
public:
    explicit CountingEffect(int& updates) : updates_(updates) {}
    void Update(float) override { ++updates_; }

private:
    int& updates_;
};

int Red(DWORD pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(DWORD pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
int Blue(DWORD pixel) { return static_cast<int>(pixel & 0xFF); }

class ViewEffectsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        SetProcessClockForTesting([this] { return now_; });
    }
    void TearDown() override {
        SetProcessClockForTesting({});
        view_->SetAtlas(nullptr);
        SceneTest::TearDown();
    }

    // An effect file of the fixtures under its name in the effects folder.
    void CopyEffect(const std::string& fixture, const std::string& as = std::string()) {
        CopyFixture("effects/" + fixture, "assets/effects/" + (as.empty() ? fixture : as));
    }

    // The atlas of the scene "swirl": a background with a red 40 x 40 square at (150, 300) on
    // black (left of column 256, where only the front half of a capture is drawn), and the shine items (the door's green, the gate's blue). Registered with the quest.
    TAtlas* LoadSwirlAtlas() {
        const std::string folder = "assets/images/scenes/swirl/";
        CopyFixture("effects/swirl/batch.xml", folder + "batch.xml");
        CopyFixture("effects/swirl/layers.xml", folder + "layers.xml");
        WritePng(folder + "back.png", 1024, 1024,
                 [](int x, int y) { return x >= 150 && x < 190 && y >= 300 && y < 340 ? kRed : kBlack; });
        WritePng(folder + "shines.png", 40, 20, [](int x, int) { return x < 20 ? kGreen : kBlue; });
        auto atlas = std::make_unique<TAtlas>();
        atlas->SetAssetMap(GetAssetMap());
        atlas->Load(folder);
        TAtlas* loaded = atlas.get();
        quest_->RegisterAtlas("swirl", std::move(atlas));
        return loaded;
    }

    // The scene "swirl" built from its definition.
    CView* LoadSwirl() {
        LoadSwirlAtlas();
        CopyFixture("effects/swirl.xml", "assets/defs/swirl.xml");
        TXmlNode file;
        file.Load("defs/swirl.xml");
        TXmlNode* definition = nullptr;
        EXPECT_TRUE(file.NextChild(definition));
        if (definition == nullptr) return nullptr;
        auto view = std::make_unique<CView>(*definition, quest_.get(), nullptr);
        file.ReleaseChild();
        return static_cast<CView*>(quest_->AddView(std::move(view)));
    }

    // The view of the next frame: the sprites take the handle values of the last update.
    std::vector<DWORD> NextFrame() {
        view_->Update(0.0f);
        return DrawView();
    }

    // An entity "lamp" without a picture of its own in the view.
    static CEntity* AddLamp(CView* view) {
        auto visual = std::make_unique<CVisual>();
        visual->CreateEntitySprite();
        return static_cast<CEntity*>(view->AddEntity(std::make_unique<CEntity>("lamp", view, std::move(visual))));
    }

    std::vector<DWORD> Draw(CView* view) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        view->RenderTree();
        return TargetPixels();
    }

    static CLightenEffect* ShineOf(CEntity* entity) {
        for (const auto& effect : entity->GetEffects())
            if (auto* shine = DynamicCast<CLightenEffect>(effect.get())) return shine;
        return nullptr;
    }

    static TVec2 PathPoint(TVec2 p1, TVec2 p2, TVec2 p3, float u) {
        TBezier path;
        path.p[0] = TVec2(640.0f, 384.0f);
        path.p[1] = p1;
        path.p[2] = p2;
        path.p[3] = p3;
        return path.GetPoint(u);
    }

    static void ExpectNear(const TVec2& actual, const TVec2& expected, float when) {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f) << when;
        EXPECT_NEAR(actual.y, expected.y, 1e-3f) << when;
    }

    std::uint32_t now_ = 5000;
};

}  // namespace

TEST_F(ViewEffectsTest, TheViewEffectCommandStartsTheNamedViewsSwirl) {
    CopyEffect("camera_dizzy_effect.xml");
    CView* swirl = LoadSwirl();
    ASSERT_NE(swirl, nullptr);
    CEntity* lamp = AddLamp(swirl);
    GiveScript(*lamp, "function Pick() SetViewEffect('swirl', 'a', 'b') return 'true' end");
    ASSERT_TRUE(lamp->RunScript("Pick", "", ""));
    ASSERT_EQ(swirl->GetEffects().size(), 1u);
    EXPECT_NE(DynamicCast<CCameraDizzyEffect>(swirl->GetEffects().front().get()), nullptr);
    EXPECT_TRUE(IView::IsSceneFrozen());
}

TEST_F(ViewEffectsTest, TheSwirlCapturesTheSceneMovesACopyAndStillsTheViewForItsWallClockTime) {
    CopyEffect("camera_dizzy_effect.xml");
    CView* swirl = LoadSwirl();
    ASSERT_NE(swirl, nullptr);
    CEntity* lamp = AddLamp(swirl);
    lamp->SetValue("area", "view");
    GiveScript(*lamp, "function Pick() SetValue(myId, 'picked', 'yes') return 'true' end");
    int lampUpdates = 0;
    lamp->AddEffect(std::make_unique<CountingEffect>(lampUpdates));

    std::vector<DWORD> pixels = Draw(swirl);
    ASSERT_EQ(Pixel(pixels, 170, 320), kRed);

    // The capture updates the view once before it draws it.
    swirl->StartDizzyEffect("", "", true);
    EXPECT_EQ(lampUpdates, 1);
    ASSERT_EQ(swirl->GetEffects().size(), 1u);
    auto* swirlEffect = DynamicCast<CCameraDizzyEffect>(swirl->GetEffects().front().get());
    ASSERT_NE(swirlEffect, nullptr);
    EXPECT_EQ(CViewEffect::GetCurrent(), swirlEffect);
    EXPECT_TRUE(IView::IsSceneFrozen());
    // Every layer stands on the background's place.
    for (const char* name : {"background", "background2", "background3"}) {
        auto* layer = DynamicCast<CBackSpriteAnimModel>(swirlEffect->GetAnimator().GetModel(name));
        ASSERT_NE(layer, nullptr) << name;
        EXPECT_EQ(Str(layer->GetPos().GetValue()), V(640.0f, 384.0f)) << name;
    }

    // 0.2 s in, the first segment's copy stands at its curve's fifth point, past its fade-in
    // (0.8 of 0.4); the view itself (its background and its entities) is not drawn.
    swirl->Update(0.1f);
    swirl->Update(0.1f);
    EXPECT_EQ(lampUpdates, 1);
    const TVec2 at = PathPoint(TVec2(620, 332), TVec2(558, 389), TVec2(604, 411), 0.2f);
    const int dx = static_cast<int>(at.x - 640.0f), dy = static_cast<int>(at.y - 384.0f);
    ASSERT_LT(dx, -10);
    ASSERT_LT(dy, -10);
    pixels = Draw(swirl);
    const DWORD moved = Pixel(pixels, 170 + dx, 320 + dy);
    EXPECT_NEAR(Red(moved), 82, 2);
    EXPECT_EQ(Green(moved), 0);
    EXPECT_EQ(Blue(moved), 0);
    EXPECT_EQ(Pixel(pixels, 187, 337), kBlack) << "the scene's own square is not drawn";

    // A press is swallowed: no Pick.
    EXPECT_TRUE(swirl->OnMouseDown(TPoint(170, 320)));
    EXPECT_EQ(lamp->GetValue("picked"), "");

    // 2.3 s of wall clock and the view is back, however far behind the frame time is.
    now_ += 2300;
    EXPECT_TRUE(IView::IsSceneFrozen());
    now_ += 1;
    EXPECT_FALSE(IView::IsSceneFrozen());
    EXPECT_FALSE(swirlEffect->IsFinished());
    swirl->Update(0.1f);
    EXPECT_EQ(lampUpdates, 2);
    EXPECT_TRUE(swirl->OnMouseDown(TPoint(170, 320)));
    EXPECT_EQ(lamp->GetValue("picked"), "yes");

    // Finished on the frame-time sum; the view deletes it and no view effect is left.
    for (int i = 0; i < 25 && !swirl->GetEffects().empty(); ++i) swirl->Update(0.1f);
    EXPECT_TRUE(swirl->GetEffects().empty());
    EXPECT_EQ(CViewEffect::GetCurrent(), nullptr);
}

TEST_F(ViewEffectsTest, SegmentsFollowTheirCurvesAndFadeOnTheSummedFrameTime) {
    CopyEffect("camera_dizzy_effect.xml");
    CCameraDizzyEffect effect(TSafePointer<TTexture*>(), TSafePointer<TTexture*>(), 600.0f, 300.0f);
    CAnimator& animator = effect.GetAnimator();
    auto* second = DynamicCast<CBackSpriteAnimModel>(animator.GetModel("background2"));
    auto* third = DynamicCast<CBackSpriteAnimModel>(animator.GetModel("background3"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Str(DynamicCast<CBackSpriteAnimModel>(animator.GetModel("background"))->GetPos().GetValue()),
              V(600.0f, 300.0f));

    const TVec2 a1(620, 332), a2(558, 389), a3(604, 411);  // the first segment, on background3
    const TVec2 b1(679, 376), b2(651, 337), b3(627, 356);  // the second, on background2 from 0.5 s
    const TVec2 c1(626, 402), c2(659, 407), c3(660, 392);  // the third, on background3 from 1.3 s
    struct Step {
        float dt;
        TVec2 secondPos;
        float secondTrans;
        TVec2 thirdPos;
        float thirdTrans;
    };
    const Step steps[] = {
        // 0.1 s: the first layer fades in (0.1 / 0.2 of 0.4); the second waits where it was put.
        {0.1f, TVec2(600, 300), 0.0f, PathPoint(a1, a2, a3, 0.1f), 0.2f},
        // 0.6 s: the first fades out linearly (1 - 0.6) x 0.4; the second began 0.1 s ago.
        {0.5f, PathPoint(b1, b2, b3, 0.1f), 0.2f, PathPoint(a1, a2, a3, 0.6f), 0.16f},
        // 1.1 s: the first has ended at its last point, gone.
        {0.5f, PathPoint(b1, b2, b3, 0.6f), 0.16f, a3, 0.0f},
        // 1.4 s: the third moves background3 again.
        {0.3f, PathPoint(b1, b2, b3, 0.9f), 0.04f, PathPoint(c1, c2, c3, 0.1f), 0.2f},
        // 2.2 s: the second has ended; the third fades out.
        {0.8f, b3, 0.0f, PathPoint(c1, c2, c3, 0.9f), 0.04f},
    };
    float sum = 0.0f;
    for (const Step& step : steps) {
        effect.Update(step.dt);
        sum += step.dt;
        ExpectNear(second->GetPos().GetValue(), step.secondPos, sum);
        EXPECT_NEAR(second->GetTrans().Get(), step.secondTrans, 1e-4f) << sum;
        ExpectNear(third->GetPos().GetValue(), step.thirdPos, sum);
        EXPECT_NEAR(third->GetTrans().Get(), step.thirdTrans, 1e-4f) << sum;
        EXPECT_FALSE(effect.IsFinished()) << sum;
    }
    effect.Update(0.15f);
    EXPECT_TRUE(effect.IsFinished());
    for (const SDizzySegment& segment : effect.GetSegments()) EXPECT_TRUE(segment.done);
    EXPECT_EQ(third->GetTrans().Get(), 0.0f);
}

TEST_F(ViewEffectsTest, EffectsRunWithoutTheModelsTheirFilesLack) {
    // A swirl file with only the second segment's layer: that layer moves, the others are
    // skipped, and the effect still ends and freezes the view for its time.
    CopyEffect("camera_dizzy_partial.xml", "camera_dizzy_effect.xml");
    {
        CCameraDizzyEffect effect(TSafePointer<TTexture*>(), TSafePointer<TTexture*>(), 640.0f, 384.0f);
        ASSERT_EQ(effect.GetSegments().size(), 3u);
        EXPECT_EQ(effect.GetSegments()[0].model, nullptr);
        EXPECT_EQ(effect.GetSegments()[2].model, nullptr);
        auto* second = DynamicCast<CBackSpriteAnimModel>(effect.GetAnimator().GetModel("background2"));
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(effect.AllowsViewActivity());
        for (int i = 0; i < 6; ++i) effect.Update(0.1f);
        EXPECT_NEAR(second->GetTrans().Get(), 0.2f, 1e-4f);
        for (int i = 0; i < 20; ++i) effect.Update(0.1f);
        EXPECT_TRUE(effect.IsFinished());
        effect.Draw();
    }
    EXPECT_EQ(CViewEffect::GetCurrent(), nullptr);

    // A swirl file without models, a shine file without its sprite, animations or handles.
    Write("assets/effects/camera_dizzy_effect.xml", "<ANIMATOR/>");
    {
        CCameraDizzyEffect none(TSafePointer<TTexture*>(), TSafePointer<TTexture*>(), 0.0f, 0.0f);
        none.Update(2.4f);
        EXPECT_TRUE(none.IsFinished());
    }
    view_->SetAtlas(LoadSwirlAtlas());
    Write("assets/effects/closeup_shine.xml", "<ANIMATOR/>");
    CEntity* door = AddEntity("door", "");
    door->ShowShine(true);
    CLightenEffect* shine = ShineOf(door);
    ASSERT_NE(shine, nullptr);
    EXPECT_EQ(shine->GetShineName(), "door");
    door->UpdateHoverHighlight(true);
    door->Update(0.1f);
    door->UpdateHoverHighlight(false);
    EXPECT_EQ(door->GetValue("show"), "");
    EXPECT_EQ(door->GetValue("hide"), "");
    DrawView();

    // A shine whose entity is gone does nothing.
    CLightenEffect orphan(door);
    view_->DeleteEntity(door);
    view_->Update(0.0f);
    orphan.Refresh();
    orphan.Show();
    orphan.Hide();
    orphan.Update(0.1f);
    EXPECT_EQ(orphan.GetShineName(), "door");
}

TEST_F(ViewEffectsTest, TheShineFadesInAsTheMouseEntersAndOutAsItLeaves) {
    CopyEffect("closeup_shine.xml");
    view_->SetAtlas(LoadSwirlAtlas());
    CEntity* door = AddEntity("door", "");
    door->SetValue("click_mode", "full");
    door->GetCVisual()->SetVector("entity.pos", TVec2(110, 110));
    door->GetCVisual()->SetVector("size", TVec2(20, 20));
    door->ShowShine(true);
    CLightenEffect* shine = ShineOf(door);
    ASSERT_NE(shine, nullptr);
    CAnimator& animator = *shine->GetAnimator();
    EXPECT_EQ(Str(animator.GetVector("pos.h")), V(110, 110));
    EXPECT_EQ(Pixel(NextFrame(), 110, 110), kBlack);
    // The mouse over the door as the view passes it on (the view's cursor choice decides
    // whether the shine is on, and is left out here).
    auto Hover = [door](int x, int y) { return door->OnMouseMove(TPoint(), TPoint(x, y)); };

    // The mouse enters: 0.35 s to full, the door's shine item (green) over the door.
    EXPECT_TRUE(Hover(110, 110));
    EXPECT_EQ(door->GetValue("show"), "true");
    EXPECT_EQ(door->GetValue("hide"), "false");
    view_->Update(0.35f);
    EXPECT_FLOAT_EQ(animator.GetFloat("trans.h"), 1.0f);
    EXPECT_EQ(Pixel(NextFrame(), 110, 110), kGreen);
    EXPECT_EQ(Pixel(NextFrame(), 125, 110), kBlack);
    // More moves inside start nothing again.
    EXPECT_TRUE(Hover(112, 112));
    view_->Update(0.1f);
    EXPECT_FLOAT_EQ(animator.GetFloat("trans.h"), 1.0f);

    // It leaves: half-way out after 0.175 s; entering again there takes the other half of
    // the fade (0.175 s) back to full.
    EXPECT_FALSE(Hover(500, 500));
    EXPECT_EQ(door->GetValue("show"), "false");
    EXPECT_EQ(door->GetValue("hide"), "true");
    view_->Update(0.175f);
    EXPECT_NEAR(animator.GetFloat("trans.h"), 0.5f, 1e-4f);
    EXPECT_NEAR(Green(Pixel(NextFrame(), 110, 110)), 127, 2);
    EXPECT_TRUE(Hover(110, 110));
    view_->Update(0.0875f);
    EXPECT_NEAR(animator.GetFloat("trans.h"), 0.75f, 1e-4f);
    view_->Update(0.0875f);
    EXPECT_NEAR(animator.GetFloat("trans.h"), 1.0f, 1e-4f);

    // Out in 0.35 s from full; a leave of an unlit shine plays nothing.
    EXPECT_FALSE(Hover(500, 500));
    view_->Update(0.4f);
    EXPECT_EQ(animator.GetFloat("trans.h"), 0.0f);
    EXPECT_EQ(Pixel(NextFrame(), 110, 110), kBlack);
    door->SetValue("hide", "false");
    door->UpdateHoverHighlight(false);
    EXPECT_EQ(animator.GetCurrentAnimationName(), "hide");
    EXPECT_FALSE(animator.GetCurrentAnimation()->IsPlaying());
    EXPECT_EQ(door->GetValue("hide"), "true");
}

TEST_F(ViewEffectsTest, AShineIsAttachedForALayoutItemOfItsAreaNameAndGoesWhenSwitchedOff) {
    CopyEffect("closeup_shine.xml");
    view_->SetAtlas(LoadSwirlAtlas());
    struct Case {
        const char* id;
        const char* area;
        const char* shine;
        const char* expected;  // the shine name, or "" for no shine
        TVec2 centre;
    };
    const Case cases[] = {
        {"door", "", "", "door", TVec2(110, 110)},
        // "area" comes before "shine", "shine" before the id.
        {"a", "gate", "door", "gate", TVec2(310, 210)},
        {"b", "", "door", "door", TVec2(110, 110)},
        // No layout item "shinelamp": no shine.
        {"lamp", "", "", "", TVec2()},
    };
    for (const Case& c : cases) {
        CEntity* entity = AddEntity(c.id, "");
        if (*c.area != '\0') entity->SetValue("area", c.area);
        if (*c.shine != '\0') entity->SetValue("shine", c.shine);
        entity->ShowShine(true);
        CLightenEffect* shine = ShineOf(entity);
        if (*c.expected == '\0') {
            EXPECT_EQ(shine, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(shine, nullptr) << c.id;
        EXPECT_EQ(shine->GetShineName(), c.expected) << c.id;
        EXPECT_EQ(Str(shine->GetAnimator()->GetVector("pos.h")), Str(c.centre)) << c.id;
        // On again: no second shine.
        entity->ShowShine(true);
        EXPECT_EQ(entity->GetEffects().size(), 1u) << c.id;
    }

    // A shine name changed while the shine is on is read again when "shine" is not the id.
    CEntity* b = Find("b");
    b->SetValue("shine", "gate");
    b->ShowShine(true);
    EXPECT_EQ(ShineOf(b)->GetShineName(), "gate");
    EXPECT_EQ(Str(ShineOf(b)->GetAnimator()->GetVector("pos.h")), V(310, 210));

    // Off deletes it; nothing else of the entity's effects goes.
    int updates = 0;
    CEntity* door = Find("door");
    door->AddEffect(std::make_unique<CountingEffect>(updates));
    door->ShowShine(false);
    ASSERT_EQ(door->GetEffects().size(), 1u);
    EXPECT_EQ(ShineOf(door), nullptr);

    // The expert mode shows no shine and removes none.
    TSettings* settings = GetSettings();
    settings->SetString("game_mode_" + settings->GetCurrentUser(), "expert", "default");
    door->ShowShine(true);
    EXPECT_EQ(ShineOf(door), nullptr);
    b->ShowShine(false);
    EXPECT_NE(ShineOf(b), nullptr);
    settings->SetString("game_mode_" + settings->GetCurrentUser(), "default", "default");
}
