// The hidden-object sprite on the real device: the picture follows its handles until the
// split, state 1 splits it and starts particles on random points of the picture, the progress
// reaches the picture and stops the emission at 1, the particles draw only in state 2, and
// states reached without state 1 have no particles.
#include "ambient/hog_sprite_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ambient/particle_emitter.h"
#include "ambient/particle_system.h"
#include "media/back_sprite.h"
#include "tests/animation/sprite_model_fixture.h"
#include "tests/support/test_environment.h"

namespace {

class HogSpriteTest : public SpriteModelTest {
protected:
    CHogSpriteModel* LoadKey() {
        WriteSolidPng("assets/images/effects/key.png", 40, 40, kRed);
        WriteSolidPng("assets/images/effects/spark.png", 4, 4, kGreen);
        Write("assets/hog_emitter.xml",
              testing_support::ReadFile(testing_support::TestDataPath("ambient/hog_emitter.xml")));
        return Load<CHogSpriteModel>("hog_sprite", "key",
                                     {{"texture", "key.png"}, {"x", "300"}, {"y", "300"},
                                      {"particle_texture", "spark.png"}, {"emiter_script", "hog_emitter.xml"}});
    }
};

}  // namespace

TEST_F(HogSpriteTest, StateOneSplitsThePictureAndSpraysParticlesFromIt) {
    std::srand(4);
    CHogSpriteModel* key = LoadKey();
    ASSERT_NE(key, nullptr);
    // State 0: an ordinary picture that follows "pos".
    key->GetPos().SetValue(TVec2(320, 300));
    animator_.Update(0.1f);
    EXPECT_FLOAT_EQ(key->GetSprite()->GetPosition().x, 320.0f);
    EXPECT_EQ(key->GetParticleSystem(), nullptr);
    EXPECT_TRUE(key->IsParticlesDone());

    key->GetState().Set(1.0f);
    key->GetProgress().Set(0.25f);
    animator_.Update(0.1f);
    EXPECT_FLOAT_EQ(key->GetState().Get(), 2.0f);
    EXPECT_EQ(key->GetHogSprite()->GetMode(), THogSprite::kSplitMode);
    // The same update pushed the progress and ran the new system.
    EXPECT_FLOAT_EQ(key->GetHogSprite()->GetProgressValue(), 0.25f);
    CParticleSystem* system = key->GetParticleSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetName(), "part_sys");
    ASSERT_EQ(system->GetLive().size(), 20u);
    EXPECT_FALSE(key->IsParticlesDone());
    // Every particle started on the picture (300..340 x 280..320); the handles no longer move it.
    for (const auto& particle : system->GetLive()) {
        EXPECT_GE(particle->position.x, 300.0f);
        EXPECT_LE(particle->position.x, 340.0f);
        EXPECT_GE(particle->position.y, 280.0f);
        EXPECT_LE(particle->position.y, 320.0f);
    }
    key->GetPos().SetValue(TVec2(500, 500));
    animator_.Update(0.1f);
    EXPECT_FLOAT_EQ(key->GetSprite()->GetPosition().x, 320.0f);

    // Drawn in state 2: the still particles over the picture; in state 3 only the picture.
    const TVec2 at = system->GetLive().front()->position;
    const int x = static_cast<int>(std::lround(at.x)), y = static_cast<int>(std::lround(at.y));
    auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, x, y), kGreen);
    key->GetState().Set(3.0f);
    animator_.Update(0.1f);
    pixels = Drawn([&] { animator_.Render(); });
    EXPECT_NE(Pixel(pixels, x, y), kGreen);
}

TEST_F(HogSpriteTest, FullProgressStopsTheEmissionForGood) {
    std::srand(4);
    CHogSpriteModel* key = LoadKey();
    ASSERT_NE(key, nullptr);
    key->GetState().Set(1.0f);
    animator_.Update(0.1f);
    auto* emitter = DynamicCast<CParticleEmitterSimple>(key->GetParticleSystem()->GetEmitter());
    ASSERT_NE(emitter, nullptr);
    EXPECT_FLOAT_EQ(emitter->GetEmission().Get(), 20.0f);
    key->GetProgress().Set(1.5f);
    animator_.Update(0.1f);
    EXPECT_FLOAT_EQ(emitter->GetEmission().Get(), 0.0f);
    animator_.Update(0.1f);
    EXPECT_FLOAT_EQ(emitter->GetEmission().Get(), 0.0f);
}

TEST_F(HogSpriteTest, AStateAboveOneWithoutTheSplitHasNoParticles) {
    CHogSpriteModel* key = LoadKey();
    ASSERT_NE(key, nullptr);
    key->GetState().Set(2.0f);
    key->GetProgress().Set(0.5f);
    animator_.Update(0.1f);
    EXPECT_EQ(key->GetParticleSystem(), nullptr);
    EXPECT_TRUE(key->IsParticlesDone());
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 300, 300), kRed);  // the unsplit picture, still drawn
}
