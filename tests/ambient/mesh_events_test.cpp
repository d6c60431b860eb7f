// Frame events of the mesh model acting on its sound and particle effects: firing at their
// frame once per animation start, held while fast-forwarding, and the particles spawned on the
// mesh object.
#include "tests/ambient/mesh_fixture.h"

#include "ambient/mesh_effects.h"
#include "ambient/particle_emitter.h"
#include "ambient/particle_system.h"
#include "media/sound.h"
#include "tests/support/ogg_writer.h"

using namespace mesh_test;

namespace {

const std::vector<std::pair<int, std::string>> kMaterials = {{1, "images/mesh.png"}};
const Square kBody = {"body", 1, 100, 50, 1};
constexpr float kFrame = 0.033f;

std::string Event(const std::string& type, const std::string& target, int frame, const std::string& parameter, int value) {
    return Bytes().I32(2).Str(type).Str(target).I32(frame).Str(parameter).I32(value).s;
}

}  // namespace

class MeshEventTest : public MeshTest {
protected:
    void SetUp() override {
        MeshTest::SetUp();
        std::filesystem::create_directories(dir_.Path() / "assets/sounds");
        ASSERT_TRUE(testing_support::WriteOggFile(dir_.Path() / "assets/sounds/step.ogg", 22050, 1,
                                                  testing_support::SineSamples(22050, 1, 22050, 440.0, 0.5)));
        Write("assets/sparks.xml",
              "<MODEL><EMITTER type=\"simple\" count=\"0\"><SOURCE type=\"point\"/><DEST type=\"point\" x=\"0\" y=\"0\"/>"
              "<CREATOR><LIFETIME val=\"5\"/></CREATOR></EMITTER></MODEL>");
        ClearNativePathCache();
    }

    // Animations "a" 0..9 and "b" 4..9, both looping; a sound effect "step" and a particle
    // effect "sparks" on the object "body", with the events given.
    CDynamicObject* WithEvents(const std::string& events, const std::string& object = "body") {
        const std::string effects = Bytes().I32(1).Str("sound").Str("step").Str("step").s +
                                    Bytes().I32(1).Str("part_system").Str("sparks").Str(object).Str("assets/sparks.xml").s;
        return Load("assets/ev" + std::to_string(models_) + ".dyn", Binary(0, 9, {{"a", 0, 9, true, ""}, {"b", 4, 9, true, ""}}, kMaterials, {kBody},
                                            effects + events));
    }
    static TSoundChannel* Channel(CDynamicObject* model) {
        return DynamicCast<CDynEffect_Sound>(model->FindEffect("step"))->GetChannel();
    }
    static CParticleSystem* System(CDynamicObject* model) {
        return DynamicCast<CDynEffect_PartSystem>(model->FindEffect("sparks"))->GetSystem();
    }
    static float Emission(CDynamicObject* model) {
        return static_cast<CParticleEmitterSimple*>(System(model)->GetEmitter())->GetEmission().Get();
    }
    static void Frames(CDynamicObject* model, int count) {
        for (int i = 0; i < count; ++i) model->Update(kFrame);
    }
};

TEST_F(MeshEventTest, SoundEventsStartRestartAndStopAtTheirFrames) {
    CDynamicObject* model = WithEvents(Event("sound", "step", 3, "", 1) + Event("sound", "step", 6, "", 0) +
                                       Event("sound", "step", 7, "", 5));
    ASSERT_NE(Channel(model), nullptr);
    Frames(model, 2);
    EXPECT_FALSE(Channel(model)->IsPlaying());
    Frames(model, 1);
    EXPECT_TRUE(Channel(model)->IsPlaying());
    Frames(model, 3);
    EXPECT_FALSE(Channel(model)->IsPlaying());

    // Fired events stay done through the loop; SetAnimation re-arms them (and stops the sound).
    Channel(model)->Play();
    Frames(model, 7);  // wraps to 0, passes frame 3 again
    EXPECT_TRUE(model->GetEvents()[0]->done);
    EXPECT_TRUE(model->GetEvents()[2]->done);  // an unknown value marks itself done, nothing more
    model->SetAnimation("b");
    EXPECT_FALSE(model->GetEvents()[0]->done);
    EXPECT_FALSE(Channel(model)->IsPlaying());
    // In "b" (4..9) absolute frame 6 is reached after two steps: the stop event fires there.
    Channel(model)->Play();
    Frames(model, 2);
    EXPECT_FALSE(Channel(model)->IsPlaying());

    // FadeOutSounds slides a playing channel out.
    Channel(model)->Play();
    model->FadeOutSounds();
    EXPECT_TRUE(Channel(model)->IsPlaying());
}

TEST_F(MeshEventTest, ParticleEventsSetTheEmissionOnlyAtTheFrameAnUpdateEndsOn) {
    CDynamicObject* model = WithEvents(Event("part_system", "sparks", 2, "count", 40) +
                                       Event("part_system", "sparks", 5, "other", 99));
    ASSERT_NE(System(model), nullptr);
    EXPECT_NE(animator_.GetModel("part"), nullptr);  // the system is the animator's model
    EXPECT_FLOAT_EQ(Emission(model), 0.0f);

    // One update over frames 1..3 checks only frame 3.
    model->Update(3 * kFrame + 0.001f);
    EXPECT_FLOAT_EQ(Emission(model), 0.0f);

    model->SetAnimation("a");
    Frames(model, 2);
    EXPECT_FLOAT_EQ(Emission(model), 40.0f);
    Frames(model, 3);
    EXPECT_TRUE(model->GetEvents()[1]->done);
    EXPECT_FLOAT_EQ(Emission(model), 40.0f);  // "other" changes nothing

    // Particles are born on the body: its spawn source gives points of its opaque half.
    for (int i = 0; i < 10; ++i) model->Update(0.01f);
    EXPECT_FALSE(System(model)->IsEmpty());
    auto* source = DynamicCast<CParticleGizmoDynPoint>(System(model)->GetEmitter()->GetSource());
    ASSERT_NE(source, nullptr);
    const TRect body = model->GetObjectBounds("body", false);
    for (int i = 0; i < 20; ++i) {
        const TVec2 p = source->RandomPoint();
        EXPECT_GE(p.x, body.left);
        EXPECT_LE(p.x, body.left + 21.0f);
        EXPECT_GE(p.y, body.top);
        EXPECT_LE(p.y, body.bottom);
    }
    // Re-arming sets the emission back to 0.
    model->SetAnimation("a");
    EXPECT_FLOAT_EQ(Emission(model), 0.0f);
}

TEST_F(MeshEventTest, HeldEventsAndTargetsThatNameNothing) {
    CDynamicObject* model = WithEvents(Event("sound", "step", 3, "", 1) + Event("sound", "nothing", 1, "", 1) +
                                       Event("part_system", "step", 2, "count", 3));
    model->PlayAnimation("b", true);
    model->SetAnimation("a");
    model->StopAfterLoop();
    model->FinishAnimation();
    EXPECT_FALSE(Channel(model)->IsPlaying());
    EXPECT_FALSE(model->GetEvents()[0]->done);

    // An event on an absent effect, or on an effect of the other kind, does nothing.
    model->SetAnimation("a");
    Frames(model, 3);
    EXPECT_TRUE(model->GetEvents()[1]->done);
    EXPECT_TRUE(model->GetEvents()[2]->done);
    EXPECT_TRUE(Channel(model)->IsPlaying());

    // A particle effect on an object the mesh lacks spawns nothing.
    CDynamicObject* orphan = WithEvents(Event("part_system", "sparks", 1, "count", 50), "nobody");
    Frames(orphan, 1);
    for (int i = 0; i < 10; ++i) orphan->Update(0.01f);
    EXPECT_TRUE(System(orphan)->IsEmpty());
}
