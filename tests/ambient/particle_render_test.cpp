/*
 * Loads a scene with one particle system, steps it in updates of 0.1 s and reads the rendered
 * pixels back to see where its spark is. An update both emits and moves, so a spark is already 10
 * pixels from its source in the first frame that shows it. The tests work out each expected x from
 * the flight time, and change the system's handles between frames to fade, stop, clear and restart
 * it.
 */
#include <gtest/gtest.h>

#include "ambient/particle_system.h"
#include "tests/animation/sprite_model_fixture.h"

namespace {

// A scene's system from an animator file: one red 8 x 8 spark born at (100, 100) that flies
// right at 100 pixels per second.
class ParticleRenderTest : public SpriteModelTest {
protected:
    CParticleSystem* LoadScene() {
        WriteSolidPng("assets/images/spark.png", 8, 8, 0xFFFF0000u);
        Write("assets/scene.xml", testing_support::ReadFile(testing_support::TestDataPath("ambient/sparks_scene.xml")));
        animator_.LoadFromFile("scene.xml", false);
        auto* system = DynamicCast<CParticleSystem>(animator_.GetModel("sparks"));
        // ASSERT_NE cannot be used in a function that returns a value, so a null gets past here
        // and each caller asserts again.
        EXPECT_NE(system, nullptr);
        return system;
    }
    std::vector<DWORD> Frame() {
        return Drawn([&] { animator_.Render(); });
    }
    // True when the 8 x 8 square centred on (x, y) is red inside and black just outside.
    static void ExpectSparkAt(const std::vector<DWORD>& pixels, int x, int y, int red = 255) {
        EXPECT_NEAR(Red(Pixel(pixels, x, y)), red, 2) << x;
        // The square reaches 4 pixels from its centre, so an offset of 3 is still inside and 6 is
        // outside.
        EXPECT_NEAR(Red(Pixel(pixels, x - 3, y + 3)), red, 2) << x;
        EXPECT_EQ(Pixel(pixels, x - 6, y), kBlack) << x;
        EXPECT_EQ(Pixel(pixels, x + 6, y), kBlack) << x;
        EXPECT_EQ(Green(Pixel(pixels, x, y)), 0);
    }
};

TEST_F(ParticleRenderTest, SparkIsDrawnWhereItFliesAtTwoTimes) {
    CParticleSystem* system = LoadScene();
    ASSERT_NE(system, nullptr);
    animator_.Update(0.1f);
    const std::vector<DWORD> early = Frame();
    ExpectSparkAt(early, 110, 100);
    for (int i = 0; i < 10; ++i) animator_.Update(0.1f);
    const std::vector<DWORD> late = Frame();
    // Eleven updates make 1.1 s of flight: 100 + 110 = 210.
    ExpectSparkAt(late, 210, 100);
    EXPECT_EQ(Pixel(late, 110, 100), kBlack);
    ASSERT_NE(system->GetVertexBuffer(), nullptr);
    EXPECT_GE(system->GetVertexBuffer()->GetCount(), 6);

    // "trans" 0.5 halves the alpha of every vertex: half the red over black.
    system->GetTrans().Set(0.5f);
    // No update runs in between, so the spark stays at 210 and the new alpha has to take effect in
    // the rendering itself.
    ExpectSparkAt(Frame(), 210, 100, 127);
}

TEST_F(ParticleRenderTest, StopAndClearEmptyTheSystemAndARestartEmitsAgain) {
    CParticleSystem* system = LoadScene();
    ASSERT_NE(system, nullptr);
    animator_.Update(0.1f);
    system->StopEmission();
    EXPECT_EQ(animator_.GetFloat("sparks.emission"), 0.0f);
    animator_.Update(0.1f);
    EXPECT_TRUE(animator_.HasLiveParticles());  // the live spark flies on
    ExpectSparkAt(Frame(), 120, 100);

    DynamicCast<CFloatHandle>(animator_.GetHandle("sparks.clear"))->Set(1.0f);
    animator_.Update(0.1f);
    EXPECT_TRUE(system->IsEmpty());
    EXPECT_FALSE(animator_.HasLiveParticles());
    const int blend = renderer_->GetCurrentState().blend;
    const std::vector<DWORD> cleared = Frame();
    // A third step would have taken the spark to 130 had it not been cleared.
    EXPECT_EQ(Pixel(cleared, 130, 100), kBlack);
    EXPECT_EQ(renderer_->GetCurrentState().blend, blend);

    DynamicCast<CFloatHandle>(animator_.GetHandle("sparks.clear"))->Set(0.0f);
    // Resetting "clear" is not enough, since StopEmission left "emission" at 0.
    static_cast<CParticleEmitterSimple*>(system->GetEmitter())->SetEmission(1.0f);
    animator_.Update(0.1f);
    ExpectSparkAt(Frame(), 110, 100);  // born again at the source
}

TEST_F(ParticleRenderTest, SystemDrawsTheSameAfterTheDeviceIsReset) {
    CParticleSystem* system = LoadScene();
    ASSERT_NE(system, nullptr);
    animator_.Update(0.1f);
    ExpectSparkAt(Frame(), 110, 100);
    // The scene is not loaded again, so the spark must carry on from 110 to 120.
    renderer_->ResetDevice(false);
    animator_.Update(0.1f);
    ExpectSparkAt(Frame(), 120, 100);
}

}  // namespace
