// The hint marks on a real device: the hint flight's path, its trails following the path and its
// burst at the target, and its end; the sparkle over a picture and over an area, the ends of a
// sparkle without its parts; the light sparkle. The effect files are small fixtures whose sparks
// stand still where they are born, so positions and pixels can be read back.
#include "scene/hint_effects.h"

#include <gtest/gtest.h>

#include "ambient/particle_emitter.h"
#include "ambient/particle_system.h"
#include "ambient/spawn_gizmo.h"
#include "tests/scene/scene_fixture.h"

namespace {

constexpr DWORD kGreen = 0xFF00FF00u;

class HintEffectsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        for (const char* name : {"hint_effect_single.xml", "star_hint.xml", "star_area.xml", "shine.xml"})
            CopyEffect(name);
        WriteSolidPng("assets/images/red.png", 8, 8, kRed);
        WriteSolidPng("assets/images/blue.png", 8, 8, kBlue);
        WriteSolidPng("assets/images/green.png", 8, 8, kGreen);
        WriteSolidPng("assets/images/picture.png", 20, 20, kBlue);
    }
    void CopyEffect(const std::string& name) {
        Write("assets/effects/" + name,
              testing_support::ReadFile(testing_support::TestDataPath("quest/hint_effects/" + name)));
    }

    // An entity at (x, y) with a 20 x 20 picture, or without one but of the given size (an area).
    CEntity* AddPictureEntity(const std::string& id, float x, float y) {
        CEntity* entity = AddEntity(id, "");
        auto* visual = static_cast<CVisual*>(entity->GetVisual());
        visual->LoadTextureAttribute("images/picture", "entity");
        visual->SetVector("entity.pos", TVec2(x, y));
        return entity;
    }
    CEntity* AddAreaEntity(const std::string& id, float x, float y, float w, float h) {
        CEntity* entity = AddEntity(id, "");
        auto* visual = static_cast<CVisual*>(entity->GetVisual());
        visual->SetVector("entity.pos", TVec2(x, y));
        visual->SetVector("size", TVec2(w, h));
        return entity;
    }

    static TVec2 SourceOf(CParticleSystem* system) { return system->GetEmitter()->GetSource()->GetPos(); }
    static CParticleEmitterSimple* Emitter(CParticleSystem* system) {
        return static_cast<CParticleEmitterSimple*>(system->GetEmitter());
    }

    std::vector<DWORD> Drawn(CBaseEffect& effect) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        SetPixelTransforms();
        effect.Draw();
        return TargetPixels();
    }
    // How many pixels of the colour lie in the square of half-size r round (x, y), and outside.
    static std::pair<int, int> Around(const std::vector<DWORD>& pixels, int x, int y, int r, DWORD color) {
        return CountInsideOutside(pixels, kWidth, x - r, y - r, x + r, y + r, color);
    }
};

TEST_F(HintEffectsTest, AFlightFollowsItsPathThenBurstsAtTheTargetAndEndsWithTheBurst) {
    CHintEffect effect(TVec2(600, 300), false);
    const TBezier& path = effect.GetPath();
    // From the HUD's medallion (38 right of the origin: the test HUD has no medallion picture),
    // 120 pixels up, over the target at mid-screen height, down to the target.
    EXPECT_EQ(Str(path.p[0]), V(38, 0));
    EXPECT_EQ(Str(path.p[1]), V(38, -120));
    EXPECT_EQ(Str(path.p[2]), V(600, 384));
    EXPECT_EQ(Str(path.p[3]), V(600, 300));

    CParticleSystem* part1 = effect.GetPart(1);
    CParticleSystem* part2 = effect.GetPart(2);
    CParticleSystem* part3 = effect.GetPart(3);
    ASSERT_TRUE(part1 != nullptr && part2 != nullptr && part3 != nullptr);
    EXPECT_EQ(Str(SourceOf(part1)), V(38, 0));
    EXPECT_EQ(Emitter(part1)->GetScaleMult().Get(), 0.0f);
    EXPECT_EQ(Str(SourceOf(part3)), V(600, 300));
    EXPECT_EQ(Str(part3->GetEmitter()->GetDest()->GetPos()), V(600, 300));
    EXPECT_EQ(Emitter(part3)->GetEmission().Get(), 0.0f);

    // During the flight the trails' source is the path point of time / 1.5 before the step.
    // (The trail sparks live three frames and are born again in the fourth: the ninth frame
    // has fresh ones.)
    for (int i = 0; i < 9; ++i) effect.Update(0.1f);
    const TVec2 expected = path.GetPoint(0.8f / 1.5f);
    EXPECT_NEAR(SourceOf(part1).x, expected.x, 0.01f);
    EXPECT_NEAR(SourceOf(part2).y, expected.y, 0.01f);
    EXPECT_TRUE(part3->IsEmpty());
    EXPECT_FALSE(effect.IsArrived());
    // The red trail is drawn (grown in by the file's animation) along the path, nothing green.
    const std::vector<DWORD> flying = Drawn(effect);
    const TVec2 earlier = path.GetPoint(0.7f / 1.5f);
    EXPECT_GT(Around(flying, static_cast<int>(earlier.x), static_cast<int>(earlier.y), 8, kBlue).first +
                  Around(flying, static_cast<int>(earlier.x), static_cast<int>(earlier.y), 8, kRed).first,
              0);
    EXPECT_EQ(Around(flying, 600, 300, 40, kGreen).first, 0);

    // Past 1.5 s: the trails stop, the burst gets its emission back and the effect has arrived.
    while (effect.GetTime() <= CHintEffect::kFlightTime) effect.Update(0.1f);
    effect.Update(0.1f);
    EXPECT_TRUE(effect.IsArrived());
    EXPECT_EQ(Emitter(part1)->GetEmission().Get(), 0.0f);
    EXPECT_EQ(Emitter(part2)->GetEmission().Get(), 0.0f);
    EXPECT_EQ(Emitter(part3)->GetEmission().Get(), 4.0f);
    effect.Update(0.05f);
    EXPECT_FALSE(part3->IsEmpty());
    const TVec2 burst = SourceOf(part3);
    const auto [green, elsewhere] = Around(Drawn(effect), static_cast<int>(burst.x), static_cast<int>(burst.y), 6, kGreen);
    EXPECT_GT(green, 0);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_FALSE(effect.IsFinished());

    // The burst keeps emitting while its emission is on; once it is switched off the last spark
    // dies and the effect ends.
    Emitter(part3)->SetEmission(0.0f);
    for (int i = 0; i < 10 && !effect.IsFinished(); ++i) effect.Update(0.1f);
    EXPECT_TRUE(effect.IsFinished());
}

TEST_F(HintEffectsTest, AFlightWithoutItsPartsRunsAndEndsOnArrival) {
    Write("assets/effects/hint_effect_single.xml", "<ANIMATOR><ANIMATION name=\"done\"/></ANIMATOR>");
    CHintEffect effect(TVec2(100, 100), true);
    EXPECT_EQ(effect.GetPart(1), nullptr);
    EXPECT_EQ(effect.GetPart(3), nullptr);
    for (int i = 0; i < 20; ++i) effect.Update(0.1f);
    EXPECT_TRUE(effect.IsArrived());
    EXPECT_TRUE(effect.IsFinished());
    Drawn(effect);  // draws nothing and reads nothing that is missing
}

TEST_F(HintEffectsTest, AFlightToAnEntityAimsAtItsPictureOrItsAreaOnScreen) {
    struct Case {
        const char* what;
        std::function<CEntity*()> make;
        TVec2 target;
    };
    const Case cases[] = {
        {"picture", [&] { return AddPictureEntity("vase", 200.7f, 150.2f); }, TVec2(200, 150)},
        // An area without a layout item of its name: the middle of the view.
        {"area", [&] {
             CEntity* e = AddAreaEntity("shelf", 900, 500, 40, 40);
             e->SetValue("area", "shelf_area");
             return e;
         }, TVec2(640, 384)},
        {"plain", [&] { return AddAreaEntity("rug", 321, 123, 40, 40); }, TVec2(321, 123)},
    };
    for (const Case& c : cases) {
        CHintEffect effect(c.make());
        EXPECT_EQ(Str(effect.GetTarget()), Str(c.target)) << c.what;
        EXPECT_EQ(Str(effect.GetPath().p[3]), Str(c.target)) << c.what;
    }
    // The view on screen moved: the target is in screen coordinates.
    view_->SetPosition(100, 50);
    CHintEffect moved(Find("vase"));
    EXPECT_EQ(Str(moved.GetTarget()), V(300, 200));
}

TEST_F(HintEffectsTest, ASparkleOverAPictureRecordsItsTargetShinesForItsTimeAndEndsAfterItsParticles) {
    CEntity* vase = AddPictureEntity("vase", 300, 200);
    CStarHint star(vase);
    EXPECT_EQ(quest_->GetHintedTargetCount(), 1u);
    CAnimator* animator = star.GetAnimator();
    auto* gizmo = DynamicCast<CParticleGizmoTexture>(animator->GetHandle("part.src"));
    ASSERT_NE(gizmo, nullptr);
    EXPECT_EQ(gizmo->GetTexture().GetTexture().Get(), static_cast<CVisual*>(vase->GetVisual())->GetEntityTexture()->GetTexture().Get());
    EXPECT_EQ(Str(gizmo->GetPos()), V(300, 200));
    EXPECT_EQ(animator->GetCurrentAnimationName(), "start");

    star.Update(0.1f);
    star.Update(0.1f);
    EXPECT_TRUE(star.HasSeenParticles());
    // Sparks on the picture's opaque pixels (20 x 20 round (300, 200)), nowhere else.
    const auto [inside, outside] = Around(Drawn(star), 300, 200, 15, kGreen);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);

    while (star.GetElapsed() <= CStarHint::kDuration) {
        star.Update(0.1f);
        ASSERT_FALSE(star.IsFinished());
    }
    EXPECT_EQ(animator->GetCurrentAnimationName(), "stop");
    for (int i = 0; i < 10 && !star.IsFinished(); ++i) star.Update(0.1f);
    EXPECT_TRUE(star.IsFinished());
    EXPECT_EQ(Around(Drawn(star), 300, 200, 15, kGreen).first, 0);
}

TEST_F(HintEffectsTest, ASparkleOverAnAreaSpansTheAreaAndOneWithoutItsPartsEndsAtOnce) {
    CStarHint area(AddAreaEntity("shelf", 500, 400, 60, 40));
    CAnimator* animator = area.GetAnimator();
    EXPECT_EQ(Str(animator->GetVector("part.src.top_left")), V(470, 380));
    EXPECT_EQ(Str(animator->GetVector("part.src.bot_right")), V(530, 420));
    area.Update(0.1f);
    area.Update(0.1f);
    const auto [inside, outside] = Around(Drawn(area), 500, 400, 40, kGreen);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_FALSE(area.IsFinished());

    // An entity without a visual, and a picture sparkle file without its "part.src": over at once.
    // (The file is rewritten before its first load: loaded files are cached.)
    Write("assets/effects/star_hint.xml", "<ANIMATOR><ANIMATION name=\"start\"/></ANIMATOR>");
    CStarHint partless(AddPictureEntity("vase", 300, 200));
    EXPECT_TRUE(partless.IsFinished());
    partless.Update(0.1f);
    EXPECT_EQ(Around(Drawn(partless), 300, 200, 40, kGreen).first, 0);
    CBaseEntity bare;
    CStarHint none(&bare);
    EXPECT_TRUE(none.IsFinished());
}

TEST_F(HintEffectsTest, ALightSparkleShinesOnThePictureForThreeSecondsThenEnds) {
    CEntity* lamp = AddPictureEntity("lamp", 700.6f, 250.9f);
    CStarMark mark(lamp);
    CAnimator* animator = mark.GetAnimator();
    auto* gizmo = DynamicCast<CParticleGizmoTexture>(animator->GetHandle("part.src"));
    ASSERT_NE(gizmo, nullptr);
    EXPECT_NE(gizmo->GetTexture().GetTexture().Get(), nullptr);
    EXPECT_EQ(Str(animator->GetVector("pos.h")), V(700, 250));
    mark.Update(0.1f);
    mark.Update(0.1f);
    EXPECT_GT(Around(Drawn(mark), 700, 250, 15, kGreen).first, 0);
    while (mark.GetElapsed() <= CStarMark::kDuration) {
        mark.Update(0.1f);
        ASSERT_FALSE(mark.IsFinished());
    }
    for (int i = 0; i < 10 && !mark.IsFinished(); ++i) mark.Update(0.1f);
    EXPECT_TRUE(mark.IsFinished());
    // It answers as the animator effect it is built on.
    EXPECT_TRUE(mark.IsKindOf(&CScriptEffect::TypeId));

    // Without its gizmo it only plays its file, and still ends.
    Write("assets/effects/shine.xml", "<ANIMATOR><ANIMATION name=\"start\"/><ANIMATION name=\"stop\"/></ANIMATOR>");
    CStarMark plain(lamp);
    for (int i = 0; i < 40 && !plain.IsFinished(); ++i) plain.Update(0.1f);
    EXPECT_TRUE(plain.IsFinished());
}

}  // namespace
