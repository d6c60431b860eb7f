#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ambient/particle.h"
#include "ambient/particle_emitter.h"
#include "ambient/particle_system.h"
#include "ambient/spawn_gizmo.h"
#include "tests/ambient/particle_fixture.h"

namespace {

using particle_test::DirCells;
using particle_test::MapFile;

class ParticleEmitterTest : public particle_test::InFolder {
protected:
    // A system whose particles are born at (100, 100) and move right, with the emitter
    // attributes and creator children given.
    CParticleSystem* Build(const std::string& emitter, const std::string& creator,
                           const std::string& model = "") {
        return LoadSystem("<MODEL type=\"part_system\" id=\"ps\" " + model + "><EMITTER type=\"simple\" " + emitter +
                          "><SOURCE type=\"point\" x=\"100\" y=\"100\"/><DEST type=\"point\" x=\"200\" y=\"100\"/>"
                          "<CREATOR>" + creator + "</CREATOR></EMITTER></MODEL>");
    }
    static CParticleEmitterSimple* Emitter(CParticleSystem* system) {
        return static_cast<CParticleEmitterSimple*>(system->GetEmitter());
    }
};

TEST(ParticleTrackTest, EvaluatesKeysInFileOrder) {
    SParticleTrack track;
    EXPECT_FLOAT_EQ(track.Evaluate(0.3f), 1.0f);  // no key
    track.keys = {{0.5f, 40.0f}};
    EXPECT_FLOAT_EQ(track.Evaluate(0.9f), 40.0f);  // one key
    track.keys = {{0.0f, 255.0f}, {0.5f, 128.0f}};
    const std::pair<float, float> cases[] = {{0.0f, 255.0f}, {0.25f, 191.5f}, {0.5f, 128.0f}, {0.6f, 0.0f}, {-0.5f, 382.0f}};
    for (auto [t, v] : cases) EXPECT_FLOAT_EQ(track.Evaluate(t), v) << t;
    // Of keys that share a time, the last holds at that time.
    track.keys = {{0.0f, 10.0f}, {0.0f, 20.0f}, {0.5f, 128.0f}, {0.5f, 64.0f}, {1.0f, 0.0f}};
    const std::pair<float, float> shared[] = {{0.0f, 20.0f}, {0.25f, 74.0f}, {0.5f, 64.0f}, {0.75f, 32.0f}, {1.0f, 0.0f}};
    for (auto [t, v] : shared) EXPECT_FLOAT_EQ(track.Evaluate(t), v) << t;
    CFloatHandle handle("r");
    handle.Set(77.0f);
    track.bound = &handle;
    EXPECT_FLOAT_EQ(track.Evaluate(0.25f), 77.0f);

    SParticleRange range{2.0f, 1.0f};
    for (int i = 0; i < 500; ++i) {
        const float v = range.Random();
        ASSERT_GE(v, 1.5f);
        ASSERT_LE(v, 2.5f);
    }
    std::srand(5);
    const int before = std::rand();
    std::srand(5);
    EXPECT_FLOAT_EQ((SParticleRange{3.0f, 0.0f}.Random()), 3.0f);  // no draw without a width
    EXPECT_EQ(std::rand(), before);
}

TEST(ParticleTest, LivesItsLifetimeAndFollowsItsTracks) {
    SParticleCreator creator;
    creator.scaleTrack.keys = {{0.0f, 1.0f}, {0.8f, 3.0f}};
    creator.alphaTrack.keys = {{0.0f, 255.0f}, {1.0f, 0.0f}};
    CParticleSimple p;
    p.creator = &creator;
    p.lifetime = 1.0f;
    p.gravity = TVec2(0.0f, 0.0f);
    p.velocity = TVec2(10.0f, 0.0f);
    p.spin = 2.0f;
    p.baseScale = 2.0f;
    EXPECT_TRUE(p.Update(0.4f));
    EXPECT_FLOAT_EQ(p.scale, 2.0f * 2.0f);  // track 2 at t 0.4
    EXPECT_EQ(p.color.a, 153);
    EXPECT_FLOAT_EQ(p.angle, 0.8f);
    EXPECT_FLOAT_EQ(p.position.x, 4.0f);
    EXPECT_TRUE(p.Update(0.5f));  // t 0.9: past the last scale key
    EXPECT_FLOAT_EQ(p.scale, 0.0f);
    EXPECT_TRUE(p.Update(0.1f));  // age 1.0 still lives
    EXPECT_FALSE(p.Update(0.1f));

    // Gravity and the sideways push: with cycles and phase 0 the push is amplitude times the
    // tangent track along the quarter-turned direction of motion.
    CParticleSimple q;
    q.creator = &creator;
    q.lifetime = 10.0f;
    q.velocity = TVec2(10.0f, 0.0f);
    q.gravity = TVec2(0.0f, 0.0f);
    q.amplitude = 4.0f;
    q.Update(0.5f);
    EXPECT_NEAR(q.velocity.x, 10.0f, 1e-4);
    EXPECT_NEAR(q.velocity.y, 2.0f, 1e-4);
    CParticleSimple still;
    still.creator = &creator;
    still.lifetime = 10.0f;
    still.amplitude = 4.0f;
    still.Update(1.0f);  // gravity (0, 1), no motion so no push
    EXPECT_FLOAT_EQ(still.velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(still.velocity.y, 1.0f);
}

TEST_F(ParticleEmitterTest, PassesSpawnOneParticleUnlessOnceIsFalse) {
    // Default once: one particle per pass, a pass every 0.5 s.
    CParticleSystem* once = Build("count=\"10\" delay=\"0.5\"", "<LIFETIME val=\"100\"/>");
    once->Update(0.3f);
    EXPECT_EQ(once->GetLive().size(), 0u);
    once->Update(0.3f);
    EXPECT_EQ(once->GetLive().size(), 1u);
    once->Update(1.2f);
    EXPECT_EQ(once->GetLive().size(), 2u);

    // once="false": min(count - live, accumulated / delay) per pass.
    animator_.Clear();
    CParticleSystem* many = Build("count=\"10\" delay=\"0.5\" once=\"false\"", "<LIFETIME val=\"100\"/>");
    many->Update(1.2f);
    EXPECT_EQ(many->GetLive().size(), 2u);
    many->Update(0.0f);  // dt 0 never emits
    EXPECT_EQ(many->GetLive().size(), 2u);
    many->Update(10.0f);
    EXPECT_EQ(many->GetLive().size(), 10u);

    // delay 0: one particle in every update with dt above 0.
    animator_.Clear();
    CParticleSystem* steady = Build("count=\"5\" once=\"false\"", "<LIFETIME val=\"100\"/>");
    for (int i = 0; i < 3; ++i) steady->Update(0.01f);
    EXPECT_EQ(steady->GetLive().size(), 3u);
    Emitter(steady)->StopEmission();
    steady->Update(0.01f);
    EXPECT_EQ(steady->GetLive().size(), 3u);
    EXPECT_FALSE(steady->IsEmpty());
}

TEST_F(ParticleEmitterTest, InstantFillStartsAtTheInitialAgeOnlyOnce) {
    CParticleSystem* system = Build("count=\"20\" instant_emit=\"true\" init_time=\"0.5\"", "<LIFETIME val=\"4\"/>");
    system->Update(0.0f);
    EXPECT_TRUE(system->IsEmpty());  // dt 0 emits nothing, even instantly
    system->Update(0.001f);
    ASSERT_EQ(system->GetLive().size(), 20u);
    for (const auto& p : system->GetLive()) EXPECT_NEAR(p->age, 2.001f, 1e-4);
    // The speed range has no width, so the direction stays a unit vector towards the dest.
    EXPECT_FLOAT_EQ(system->GetLive().front()->position.x, 100.0f);
    system->GetLifetime().Set(2.0f);  // every particle older than 2 s dies now
    system->Update(0.001f);
    EXPECT_TRUE(system->IsEmpty());
    EXPECT_EQ(system->GetPool().size(), 20u);
    system->Update(0.001f);
    EXPECT_EQ(system->GetLive().size(), 20u);  // refilled from the pool, now from age 0
    for (const auto& p : system->GetLive()) EXPECT_LT(p->age, 0.01f);
    EXPECT_EQ(system->GetPool().size(), 0u);
}

TEST_F(ParticleEmitterTest, VelocityComesFromSpeedAlongTheDestOrFromTheComponents) {
    CParticleSystem* speed = Build("count=\"1\"", "<LIFETIME val=\"9\"/><VEL val=\"50\"/><TANGENT ampl=\"0\"/>");
    speed->Update(0.1f);
    ASSERT_EQ(speed->GetLive().size(), 1u);
    const CParticle& a = *speed->GetLive().front();
    EXPECT_FLOAT_EQ(a.velocity.x, 50.0f);
    EXPECT_FLOAT_EQ(a.velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(a.lifetime, 9.0f);

    animator_.Clear();
    CParticleSystem* parts = Build("count=\"1\"", "<LIFETIME val=\"9\"/><VEL val=\"50\" x=\"-3\" y=\"7\"/><TANGENT ampl=\"0\"/>");
    parts->Update(0.1f);
    ASSERT_EQ(parts->GetLive().size(), 1u);
    const CParticle& b = *parts->GetLive().front();
    // Without GRAV the gravity is 0, and the amplitude 0 leaves no sideways push.
    EXPECT_FLOAT_EQ(b.velocity.x, -3.0f);
    EXPECT_FLOAT_EQ(b.velocity.y, 7.0f);
}

TEST_F(ParticleEmitterTest, CreatorSettingsAndHandlesAreReadFromTheElement) {
    CParticleSystem* system = Build(
        "count=\"3\"",
        "<LIFETIME val=\"2\" dif=\"1\"/><ANGLE val_dif=\"0\" spin=\"3\"/><SCALE dif=\"0\"><VAL t=\"0\" val=\"2\"/></SCALE>"
        "<COLOR custom_color=\"1\"><VAL t=\"0\" a=\"255\" r=\"1\" g=\"2\" b=\"3\"/><VAL t=\"1\" a=\"0\"/></COLOR>",
        "start_upd=\"2.5\" start_dt=\"0.1\"");
    // Pre-warm of three updates of 0.1 s with delay 0: three particles, the first 0.3 s old.
    ASSERT_EQ(system->GetLive().size(), 3u);
    EXPECT_NEAR(system->GetLive().front()->age, 0.3f, 1e-5);
    const SParticleCreator* creator = system->GetCreator();
    ASSERT_NE(creator, nullptr);
    EXPECT_FLOAT_EQ(creator->scale.val, 1.0f);  // SCALE without "val" keeps 1
    EXPECT_FLOAT_EQ(creator->angle.val, 0.0f);
    EXPECT_FLOAT_EQ(creator->spin.val, 3.0f);
    EXPECT_FLOAT_EQ(creator->amplitude.val, 1.0f);
    for (const auto& p : system->GetLive()) {
        EXPECT_GE(p->lifetime, 1.5f);
        EXPECT_LE(p->lifetime, 2.5f);
    }
    // The channels follow the "r", "g", "b" handles of the system.
    auto* red = DynamicCast<CFloatHandle>(system->GetChild("r"));
    ASSERT_NE(red, nullptr);
    red->Set(200.0f);
    system->Update(0.01f);
    EXPECT_EQ(system->GetLive().front()->color.r, 200);
    EXPECT_NE(system->GetChild("src.pos.x"), nullptr);
    EXPECT_NE(system->GetChild("emission"), nullptr);
    EXPECT_EQ(animator_.GetFloat("ps.emission"), 3.0f);

    // "count" that is no number emits nothing.
    animator_.Clear();
    CParticleSystem* none = Build("count=\"many\"", "<LIFETIME val=\"1\"/>");
    none->Update(0.5f);
    EXPECT_TRUE(none->IsEmpty());
}

TEST_F(ParticleEmitterTest, LifetimeHandleSetsLifetimesAndTheRangeComesBack) {
    CParticleSystem* system = Build("count=\"50\" once=\"false\"", "<LIFETIME val=\"5\"/>");
    system->GetLifetime().Set(0.5f);
    system->Update(0.1f);
    ASSERT_EQ(system->GetLive().size(), 1u);
    EXPECT_FLOAT_EQ(system->GetLive().back()->lifetime, 0.5f);
    system->GetLifetime().Set(0.0f);
    system->Update(0.1f);
    EXPECT_FLOAT_EQ(system->GetLive().back()->lifetime, 5.0f);
    EXPECT_FLOAT_EQ(system->GetLive().front()->lifetime, 0.5f);  // its own lifetime stays
    EXPECT_FLOAT_EQ(system->GetCreator()->lifetime.val, 5.0f);
}

TEST_F(ParticleEmitterTest, ClearEmptiesEveryStepAndDeadParticlesAreReused) {
    CParticleSystem* system = Build("count=\"4\" instant_emit=\"true\"", "<LIFETIME val=\"0.25\"/>");
    system->Update(0.1f);
    ASSERT_EQ(system->GetLive().size(), 4u);
    const CParticle* first = system->GetLive().front().get();
    system->Update(0.2f);  // all four die; the emitter ran before they did
    EXPECT_EQ(system->GetPool().size(), 4u);
    system->Update(0.2f);
    EXPECT_EQ(system->GetLive().size(), 4u);
    bool reused = false;
    for (const auto& p : system->GetLive()) reused = reused || p.get() == first;
    EXPECT_TRUE(reused);

    system->GetClear().Set(1.0f);
    system->Update(0.01f);
    EXPECT_TRUE(system->IsEmpty());
    EXPECT_EQ(system->GetPool().size(), 4u);
    system->Update(0.01f);
    EXPECT_TRUE(system->IsEmpty());
    system->GetClear().Set(0.0f);
    system->Update(0.01f);
    EXPECT_EQ(system->GetLive().size(), 4u);
    EXPECT_TRUE(system->GetPool().empty());
}

TEST_F(ParticleEmitterTest, DroppedSpawnsAndMissingPartsEmitNothing) {
    // An extended image without a readable map finds no point: every spawn is dropped.
    CParticleSystem* lost = LoadSystem(
        "<MODEL><EMITTER type=\"simple\" count=\"5\" instant_emit=\"true\"><SOURCE type=\"extended_img\" file=\"no.emp\"/>"
        "<DEST type=\"point\"/><CREATOR><LIFETIME val=\"1\"/></CREATOR></EMITTER></MODEL>");
    lost->Update(0.1f);
    EXPECT_TRUE(lost->IsEmpty());
    EXPECT_TRUE(lost->GetPool().empty());
    // No creator: nothing is spawned; no emitter at all: the update only ages.
    CParticleSystem* bare = LoadSystem(
        "<MODEL><EMITTER type=\"simple\" count=\"5\"><SOURCE type=\"point\"/><DEST type=\"point\"/></EMITTER>"
        "<EMITTER type=\"other\" delay=\"3\"/></MODEL>");
    bare->Update(0.1f);
    EXPECT_TRUE(bare->IsEmpty());
    EXPECT_FLOAT_EQ(static_cast<CParticleEmitterSimple*>(bare->GetEmitter())->GetDelay().Get(), 3.0f);
    CParticleSystem* empty = LoadSystem("<MODEL><EMITTER type=\"other\" count=\"5\"/></MODEL>");
    EXPECT_EQ(empty->GetEmitter(), nullptr);
    empty->Update(0.1f);
    empty->Render();
    EXPECT_TRUE(empty->IsEmpty());
}

TEST_F(ParticleEmitterTest, ReplacedGizmosLeaveTheSystemsHandles) {
    CParticleSystem* system = LoadSystem(
        "<MODEL><EMITTER type=\"simple\" count=\"1\"><SOURCE type=\"point\" x=\"1\"/><SOURCE type=\"circle\" x=\"2\" r=\"0\"/>"
        "<DEST type=\"point\"/><CREATOR><LIFETIME val=\"1\"/></CREATOR></EMITTER></MODEL>");
    CParticleGizmo* source = system->GetEmitter()->GetSource();
    ASSERT_NE(DynamicCast<CParticleGizmoCircle>(source), nullptr);
    EXPECT_EQ(system->GetChild("src"), source);
    EXPECT_NE(system->GetChild("src.r"), nullptr);
    auto moved = std::make_unique<CParticleGizmoPoint>("mine", nullptr);
    moved->SetPos(7.0f, 8.0f);
    system->GetEmitter()->SetSource(std::move(moved));
    EXPECT_EQ(system->GetChild("src"), nullptr);
    EXPECT_EQ(system->GetChild("mine"), nullptr);  // a source set in code is not entered
    system->Update(0.1f);
    ASSERT_EQ(system->GetLive().size(), 1u);
    EXPECT_FLOAT_EQ(system->GetLive().front()->position.x, 7.0f);
    system->SetEmitter(nullptr);
    EXPECT_EQ(system->GetChild("emission"), nullptr);
    EXPECT_EQ(system->GetChild("dest"), nullptr);
}

TEST_F(ParticleEmitterTest, DirectionMapSteersAndAgesParticlesAtTheirTarget) {
    // One cell over 0..400 x 0..400 pointing at cell (0, 0): every particle heads for (0, 0).
    Write("dir.emp", MapFile(0, 400, 0, 400, 1, 1, DirCells({{0, 0}})));
    CParticleSystem* system = LoadSystem(
        "<MODEL dir_surface=\"dir.emp\"><EMITTER type=\"simple\" count=\"2\" once=\"false\"><SOURCE type=\"point\" x=\"0.5\" "
        "y=\"0\"/><DEST type=\"point\" x=\"300\" y=\"0\"/><CREATOR><LIFETIME val=\"8\"/></CREATOR></EMITTER></MODEL>");
    ASSERT_NE(system->GetDirectionMap(), nullptr);
    system->Update(0.1f);
    ASSERT_EQ(system->GetLive().size(), 1u);
    CParticle& p = *system->GetLive().front();
    // Born at (0.5, 0), within 1 of its target: velocity points back at (0, 0), and it aged
    // by a quarter of its lifetime per second on top of the step.
    EXPECT_FLOAT_EQ(p.velocity.x, -0.5f);
    EXPECT_NEAR(p.age, 0.1f + 8.0f * 0.1f / 4.0f, 1e-5);
    // A map that cannot be read is no map.
    CParticleSystem* plain = LoadSystem("<MODEL dir_surface=\"nothing.emp\" scale_surface=\"nothing.emp\"/>");
    EXPECT_EQ(plain->GetDirectionMap(), nullptr);
    EXPECT_EQ(plain->GetScaleMap(), nullptr);
}

}  // namespace
