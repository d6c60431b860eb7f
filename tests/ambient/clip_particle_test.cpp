// Clip particle systems: particle files read into their random tables, emission at the rate and
// one particle a step at most, the forces, size, colour and spin of a particle over its life, the
// clip part's emitter and rate with and without a fixed emitter, its control keys, a drawn
// picture, and damaged or truncated files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ambient/clip_particle_system.h"
#include "animation/clip.h"
#include "foundation/tinyxml_node.h"
#include "foundation/xml_node.h"
#include "media/archive_writer.h"
#include "media/resource_manager.h"
#include "tests/animation/clip_fixture.h"

namespace {

// An 8 x 4 white picture as the particle texture; a particle of size factor 1 is 8 x 4.
const char* const kTexture = "images/spark";

std::string ParticleFile(const std::string& attributes, const std::string& id = "spark") {
    return R"(<?xml version="1.0"?><Particles><particle id=")" + id + R"(" tex_id="images/spark" )" + attributes +
           "/></Particles>";
}

// A clip of one particle part with the attributes, whose quad is 100 x 40 around p, moving as
// the keys say.
std::string ParticleClip(const std::string& attributes, const std::string& keys, const std::string& clipId = "fx",
                         const std::string& particleId = "spark") {
    return R"(<Clip id=")" + clipId + R"("><particle id="fx" p_id=")" + particleId + R"(" vis="true" )" + attributes + ">" +
           keys + "</particle></Clip>";
}

std::string Key(int t, float x, float y, int cf = 0, const char* colour = "-1") {
    return "<kp t=\"" + std::to_string(t) + "\" p=\"" + std::to_string(x) + " " + std::to_string(y) +
           "\" py=\"-50 -20 50 -20 50 20 -50 20\" c=\"" + colour + "\" cf=\"" + std::to_string(cf) + "\"/>";
}

int Alive(const CParticleSystemTest& system) {
    int alive = 0;
    for (int i = 0; i < system.GetSlotCount(); ++i) alive += system.GetParticles()[i].dead ? 0 : 1;
    return alive;
}

}  // namespace

class ClipParticleTest : public ClipTest {
protected:
    void SetUp() override {
        ClipTest::SetUp();
        WriteSolidPng("assets/images/spark.png", 8, 4, 0xFFFFFFFFu);
        std::srand(7);
    }

    void WriteParticles(const std::string& attributes) { Write("assets/particles/spark.xml", ParticleFile(attributes)); }

    // A system read from the root element of a new particle file in its binary form, as clips
    // read it. (The resource manager keeps the documents it has read: every file is new.)
    std::unique_ptr<CParticleSystemTest> LoadSystem(const std::string& attributes) {
        const std::string path = "assets/particles/system" + std::to_string(files_++) + ".xml";
        Write(path, ParticleFile(attributes));
        auto system = std::make_unique<CParticleSystemTest>();
        TXmlNode document;
        document.Load(path);
        TXmlNode* root = nullptr;
        if (document.NextChild(root)) {
            system->LoadXml(*root);
            document.ReleaseChild();
        }
        return system;
    }

    // The single particle of a system of one slot that emits it in its first step.
    static const Particle& Only(const CParticleSystemTest& system) { return system.GetParticles()[0]; }

    int files_ = 0;
};

TEST_F(ClipParticleTest, TheFileFillsTheTablesAndTheLastParticleElementCounts) {
    Write("assets/particles/spark.xml", R"(<Particles>
      <particle id="spark" emission="99" max_life_particles="50" emiter_size="30 40" life_time_min="1" life_time_max="2"/>
      <particle id="spark" tex_id="images/spark" emission="10" max_life_particles="7" emiter_size="0 0"
                life_time_min="500" life_time_max="1500" direction="0"/>
    </Particles>)");
    auto readBinary = [] {
        auto system = std::make_unique<CParticleSystemTest>();
        TXmlNode document;
        document.Load("assets/particles/spark.xml");
        TXmlNode* root = nullptr;
        EXPECT_TRUE(document.NextChild(root));
        system->LoadXml(*root);
        document.ReleaseChild();
        return system;
    };
    std::srand(3);
    auto system = readBinary();
    TCreator_SF<Particle>& creator = system->GetCreator();
    EXPECT_EQ(creator.GetEmission(), 10.0f);
    EXPECT_EQ(creator.GetEmissionRate(), 10.0f);
    EXPECT_EQ(system->GetSlotCount(), 7);
    EXPECT_EQ(system->GetUpdater().GetMaxLive(), 7.0f);
    EXPECT_EQ(system->GetVertexBuffer()->GetCount(), 42);
    // Two zeros make an emitter of 1 x 1.
    EXPECT_EQ(creator.GetFileEmitterSize().x, 1.0f);
    EXPECT_EQ(creator.GetFileEmitterSize().y, 1.0f);
    EXPECT_EQ(system->GetEmissionWidth(), 1.0f);
    // Direction 0 is straight up the screen.
    EXPECT_NEAR(creator.GetDirection().x, 0.0f, 1e-6f);
    EXPECT_EQ(creator.GetDirection().y, -1.0f);
    EXPECT_TRUE(system->GetTexture().IsValid());
    // Lifetimes in [0.5, 1.5) s in steps of 1 ms.
    std::set<float> lives;
    for (int i = 0; i < 25; ++i) {
        const float life = creator.GetTable(0)[i];
        EXPECT_GE(life, 0.5f);
        EXPECT_LT(life, 1.5f);
        EXPECT_NEAR(std::round((life - 0.5f) * 1000.0f), (life - 0.5f) * 1000.0f, 1e-3f);
        lives.insert(life);
    }
    EXPECT_GT(lives.size(), 10u);

    // The text form reads the same values: the same tables from the same seed.
    std::srand(3);
    auto again = std::make_unique<CParticleSystemTest>();
    XmlNode text;
    text.LoadFile("assets/particles/spark.xml");
    std::string name;
    XmlNode* root = nullptr;
    while (text.NextChild(name, root) && name != "Particles") {
    }
    ASSERT_EQ(name, "Particles");
    again->LoadText(*root);
    EXPECT_EQ(again->GetSlotCount(), 7);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(again->GetCreator().GetTable(0)[i], creator.GetTable(0)[i]);
    // 500 emissions pick among the 25 lifetimes only.
    auto picks = readBinary();
    std::set<float> picked;
    for (int i = 0; i < 500; ++i) {
        Particle particle;
        picks->GetCreator().Emit(particle, 0.01f, 1, 0);
        picked.insert(particle.life);
    }
    EXPECT_LE(picked.size(), 25u);
}

TEST_F(ClipParticleTest, ColoursAtBirthAreTheFileColoursPlusARandomPartOfTheVariation) {
    // Opaque blue is written as a negative number; the variation is red only.
    auto system = LoadSystem(R"(start_color="-16776961" mid_color="-16776961" end_color="-16776961" base_var_color="16711680")");
    std::set<int> reds;
    for (int i = 0; i < 100; ++i) {
        Particle particle;
        system->GetCreator().Emit(particle, 0.01f, 1, 0);
        for (const TColor& colour : {particle.startColor, particle.midColor, particle.endColor}) {
            EXPECT_EQ(colour.GetArgb() & 0xFF00FFFFu, 0xFF0000FFu);
            EXPECT_LT(colour.r, 255);
            reds.insert(colour.r);
        }
    }
    EXPECT_GT(reds.size(), 5u);
    // Without variation, exactly the file's colour.
    auto plain = LoadSystem(R"(start_color="-16776961")");
    Particle particle;
    plain->GetCreator().Emit(particle, 0.01f, 1, 0);
    EXPECT_EQ(particle.startColor.GetArgb(), 0xFF0000FFu);
}

TEST_F(ClipParticleTest, SizeColourAndAngleFollowTheirThreePointCurvesOverTheLife) {
    auto system = LoadSystem(R"(emission="1000" max_life_particles="1" life_time_min="1000" life_time_max="1000" emiter_type="2"
        size="1 2 0 0 0" spin="0 1 2 0 0" start_color="-1" mid_color="-2139062144" end_color="16777215")");
    const Particle& particle = Only(*system);
    struct SMoment {
        float size;   // of the texture's size
        float angle;
        std::uint32_t colour;
    } moments[] = {
        {1.5f, 0.5f, 0xBFBFBFBFu},  // a quarter: halfway from white to the grey of 0x80808080
        {2.0f, 1.0f, 0x80808080u},  // half: the mid point
        {1.0f, 1.5f, 0x40BFBFBFu},  // three quarters: halfway to transparent white
        {0.0f, 2.0f, 0x00FFFFFFu},  // the end
    };
    system->Update(0.25f);  // born
    ASSERT_FALSE(particle.dead);
    EXPECT_EQ(particle.size.x, 0.0f);
    for (const SMoment& moment : moments) {
        system->Update(0.25f);
        SCOPED_TRACE(particle.age);
        ASSERT_FALSE(particle.dead);
        EXPECT_NEAR(particle.size.x, 8.0f * moment.size, 1e-4f);
        EXPECT_NEAR(particle.size.y, 4.0f * moment.size, 1e-4f);
        EXPECT_NEAR(particle.angle, moment.angle, 1e-5f);
        EXPECT_NEAR(particle.color.r, (moment.colour >> 16) & 0xFF, 1);
        EXPECT_NEAR(particle.color.a, moment.colour >> 24, 1);
    }
    // Past its life the slot is free: the same step bears a new particle into it.
    system->Update(0.01f);
    EXPECT_FALSE(particle.dead);
    EXPECT_EQ(particle.age, 0.0f);
    EXPECT_EQ(particle.size.x, 0.0f);
}

TEST_F(ClipParticleTest, GravityWindSpeedAndTheRadialAndTangentialForcesMoveAParticle) {
    // One particle born at (0, 0) in the first step of 0.1 s, then moved by every further step.
    const std::string base = R"(emission="1000" max_life_particles="1" life_time_min="10000" life_time_max="10000" emiter_type="2" )";
    struct SCase {
        const char* name;
        std::string attributes;
        int steps;  // after the birth
        float x, y;
        float vx, vy;
    } cases[] = {
        {"gravity", R"(grav_min="100" grav_max="100")", 3, 0, 6, 0, 30},
        {"wind along its direction", R"(flags="65536" wind_min="50" wind_max="50" wind_direction="0")", 2, 1.5f, 0, 10, 0},
        {"wind without its flag", R"(wind_min="50" wind_max="50")", 2, 0, 0, 0, 0},
        {"wind by size", R"(flags="2162688" wind_min="50" wind_max="50" size="2 2 2 0 0")", 1, 1, 0, 10, 0},
        {"wind divided by size", R"(flags="6356992" wind_min="50" wind_max="50" size="2 2 2 0 0")", 1, 0.25f, 0, 2.5f, 0},
        {"speed straight up", R"(start_speed_min="100" start_speed_max="100")", 2, 0, -20, 0, -100},
        {"speed turned a quarter", R"(start_speed_min="100" start_speed_max="100" direction="1.5707964")", 1, 10, 0, 100, 0},
        {"radial about the spawn point", R"(start_speed_min="100" start_speed_max="100" rad_acc_min="1000" rad_acc_max="1000")",
         2, 0, -30, 0, -200},
        {"tangential about the spawn point", R"(start_speed_min="100" start_speed_max="100" tang_acc_min="1000" tang_acc_max="1000")",
         2, 10, -20, 100, -100},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto system = LoadSystem(base + c.attributes);
        system->Update(0.1f);
        ASSERT_EQ(system->GetLiveCount(), 1);
        for (int i = 0; i < c.steps; ++i) system->Update(0.1f);
        const Particle& particle = Only(*system);
        EXPECT_NEAR(particle.position.x, c.x, 1e-3f);
        EXPECT_NEAR(particle.position.y, c.y, 1e-3f);
        EXPECT_NEAR(particle.velocity.x, c.vx, 1e-3f);
        EXPECT_NEAR(particle.velocity.y, c.vy, 1e-3f);
    }

    // Forces about the emitter act from its current position, not from the spawn point.
    for (const bool aboutEmitter : {false, true}) {
        SCOPED_TRACE(aboutEmitter);
        auto system = LoadSystem(base + (aboutEmitter ? R"(flags="33554432" )" : "") + R"(rad_acc_min="1000" rad_acc_max="1000")");
        system->GetUpdate().SetEmitterPosition(TVec2(0.0f, -100.0f));
        system->Update(0.1f);
        system->Update(0.1f);
        EXPECT_NEAR(Only(*system).position.y, aboutEmitter ? 10.0f : 0.0f, 1e-3f);
    }
}

TEST_F(ClipParticleTest, GravityBySizeStopsWhenTheSizeReachesZeroInsteadOfDividingByIt) {
    // Size 1 shrinking to 0 at half its life of 1 s; steps of 0.25 s.
    for (const bool divided : {false, true}) {
        SCOPED_TRACE(divided);
        auto system = LoadSystem(std::string(R"(flags=")") + (divided ? "786432" : "262144") +
                                 R"(" emission="1000" max_life_particles="1" life_time_min="1000" life_time_max="1000"
                                 emiter_type="2" grav_min="100" grav_max="100" size="1 0 0 0 0")");
        system->Update(0.25f);
        for (int i = 0; i < 4; ++i) system->Update(0.25f);
        const Particle& particle = Only(*system);
        ASSERT_FALSE(particle.dead);
        // Only the step at a quarter of the life, at size 0.5, pulled.
        EXPECT_FLOAT_EQ(particle.velocity.y, divided ? 50.0f : 12.5f);
        EXPECT_TRUE(std::isfinite(particle.position.y));
    }
}

TEST_F(ClipParticleTest, EmissionFollowsTheRateAtMostOneParticleAStepAndOnlyIntoFreeSlots) {
    const std::string life = R"( life_time_min="100000" life_time_max="100000" )";
    {
        // 10 a second in steps of 0.03 s: 0.12 s is the first total above 0.1 s, and the clock
        // starts again from 0.
        auto system = LoadSystem(R"(emission="10" max_life_particles="20")" + life);
        std::vector<int> counts;
        for (int i = 0; i < 12; ++i) {
            system->Update(0.03f);
            counts.push_back(system->GetLiveCount());
        }
        EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
        EXPECT_EQ(Alive(*system), 3);
    }
    {
        // Faster than the steps: exactly one a step; then the slots are full and the emission
        // clock stands still.
        auto system = LoadSystem(R"(emission="1000" max_life_particles="3")" + life);
        for (int i = 1; i <= 3; ++i) {
            system->Update(0.03f);
            EXPECT_EQ(system->GetLiveCount(), i);
        }
        EXPECT_EQ(system->GetUpdater().GetEmissionTime(), 0.0f);
        system->Update(0.03f);
        system->Update(0.03f);
        EXPECT_EQ(system->GetLiveCount(), 3);
        EXPECT_EQ(system->GetUpdater().GetEmissionTime(), 0.0f);
        EXPECT_EQ(system->GetVerticesWritten(), 18);
        // A step of no time does nothing.
        system->Reset();
        system->Update(0.0f);
        EXPECT_EQ(Alive(*system), 0);
        EXPECT_EQ(system->GetVerticesWritten(), 0);
    }
    // No rate, a negative rate, no slots and no particle element emit nothing.
    for (const char* attributes : {R"(emission="0" max_life_particles="5")", R"(emission="-5" max_life_particles="5")",
                                   R"(emission="100" max_life_particles="0")", R"(emission="100" max_life_particles="999999999")"}) {
        SCOPED_TRACE(attributes);
        auto system = LoadSystem(attributes + life);
        for (int i = 0; i < 10; ++i) system->Update(0.1f);
        EXPECT_EQ(system->GetLiveCount(), 0);
        system->Draw();
    }
}

TEST_F(ClipParticleTest, TheClipPartSizesTheEmitterAndItsRateWithAndWithoutAFixedEmitter) {
    // File emitter 20 x 10 and 5 a second; the part's quad is 100 x 40, so the factors are
    // 20 / 50 and 10 / 50 and the emitter 40 x 8.
    WriteParticles(R"(emission="5" max_life_particles="10" emiter_size="20 10" life_time_min="1000" life_time_max="1000")");
    struct SCase {
        const char* attributes;
        float rate;
        float w, h;
        float ex, ey;  // emitter position
        float fx, fy;  // size factor
    } cases[] = {
        {R"(fix_emit="true")", 40.0f / 20.0f * (8.0f / 10.0f) * 5.0f, 40, 8, 200, 150, 1, 1},
        {R"(fix_emit="true" scale="true")", 8.0f, 40, 8, 200, 150, 2.0f, 0.8f},
        {"", 40.0f / 20.0f * 5.0f + 8.0f / 10.0f, 40, 8, 0, 0, 1, 1},
        {R"(scale="true")", 5.0f, 8, 2, 0, 0, 1, 1},
    };
    int file = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        ClearClipIndexesForTesting();
        const std::string id = "fx" + std::to_string(file++);
        WriteClip(id + ".xml", ParticleClip(c.attributes, Key(0, 200, 150) + Key(1000, 200, 150), id));
        TClip clip;
        clip.Load(id);
        auto* part = DynamicCast<CParticleModel>(clip.FindPart("fx"));
        ASSERT_NE(part, nullptr);
        EXPECT_FLOAT_EQ(part->GetEmissionWidthFactor(), 0.4f);
        EXPECT_FLOAT_EQ(part->GetEmissionHeightFactor(), 0.2f);
        clip.Update(0.1f);
        const TCreator_SF<Particle>& creator = part->GetParticleSystem()->GetCreator();
        EXPECT_FLOAT_EQ(creator.GetEmissionRate(), c.rate);
        EXPECT_FLOAT_EQ(creator.GetEmitterSize().x, c.w);
        EXPECT_FLOAT_EQ(creator.GetEmitterSize().y, c.h);
        EXPECT_FLOAT_EQ(creator.GetEmitterPosition().x, c.ex);
        EXPECT_FLOAT_EQ(creator.GetEmitterPosition().y, c.ey);
        EXPECT_FLOAT_EQ(creator.GetSizeFactor().x, c.fx);
        EXPECT_FLOAT_EQ(creator.GetSizeFactor().y, c.fy);
    }
}

TEST_F(ClipParticleTest, AFixedEmitterLeavesATrailWhileALocalOneMovesWithThePart) {
    // Tiny emitter (1 x 1 in the file), fast emission, no speed: particles stay where born.
    WriteParticles(R"(emission="1000" max_life_particles="50" life_time_min="10000" life_time_max="10000")");
    for (const bool fixed : {true, false}) {
        SCOPED_TRACE(fixed);
        ClearClipIndexesForTesting();
        const std::string id = fixed ? "fixed" : "local";
        WriteClip(id + ".xml", ParticleClip(fixed ? R"(fix_emit="true")" : "", Key(0, 100, 100) + Key(1000, 300, 100), id));
        TClip clip;
        clip.Load(id);
        auto* part = DynamicCast<CParticleModel>(clip.FindPart("fx"));
        ASSERT_NE(part, nullptr);
        for (int i = 0; i < 10; ++i) clip.Update(0.1f);
        const CParticleSystemTest& system = *part->GetParticleSystem();
        ASSERT_EQ(system.GetLiveCount(), 10);
        float minX = 1e9f, maxX = -1e9f;
        for (int i = 0; i < system.GetSlotCount(); ++i) {
            const Particle& particle = system.GetParticles()[i];
            if (particle.dead) continue;
            minX = std::min(minX, particle.position.x);
            maxX = std::max(maxX, particle.position.x);
            EXPECT_NEAR(particle.position.y, fixed ? 100.0f : 0.0f, 1.0f);
        }
        if (fixed) {
            EXPECT_LT(minX, 140.0f);
            EXPECT_GT(maxX, 260.0f);
        } else {
            EXPECT_GT(minX, -1.0f);
            EXPECT_LT(maxX, 1.0f);
        }
    }
}

TEST_F(ClipParticleTest, ControlKeysStartStopAndResetTheEmission) {
    // Emitting from 0 ms, off at 500 ms, on again at 1000 ms, reset at 1500 ms; life 0.3 s.
    WriteParticles(R"(emission="1000" max_life_particles="50" life_time_min="300" life_time_max="300")");
    WriteClip("fx.xml", ParticleClip("", Key(0, 0, 0, 1) + Key(500, 0, 0, 4) + Key(1000, 0, 0, 1) + Key(1500, 0, 0, 2) +
                                              Key(3000, 0, 0, 0)));
    TClip clip;
    clip.Load("fx");
    auto* part = DynamicCast<CParticleModel>(clip.FindPart("fx"));
    ASSERT_NE(part, nullptr);
    const CParticleSystemTest& system = *part->GetParticleSystem();
    // A part with control keys waits for its first "start".
    EXPECT_FALSE(part->IsEmitting());
    auto stepTo = [&](int milliseconds) {
        while (part->GetTime() * 1000.0f < static_cast<float>(milliseconds) - 1.0f) clip.Update(0.05f);
    };
    stepTo(400);
    EXPECT_TRUE(part->IsEmitting());
    const int before = system.GetLiveCount();
    EXPECT_GE(before, 5);
    // Stopped at once; the living ones finish their life.
    stepTo(600);
    EXPECT_FALSE(part->IsEmitting());
    EXPECT_GT(system.GetLiveCount(), 0);
    EXPECT_LT(system.GetLiveCount(), before);
    stepTo(900);
    EXPECT_EQ(system.GetLiveCount(), 0);
    stepTo(1450);
    EXPECT_GE(system.GetLiveCount(), 5);
    // The reset kills every particle in the step its key fires; the step may bear one new one,
    // and the emission goes on afterwards.
    stepTo(1510);
    EXPECT_LE(system.GetLiveCount(), 1);
    stepTo(1800);
    EXPECT_GE(system.GetLiveCount(), 5);
    // The clip's own reset of its particle parts.
    clip.ResetParticleParts();
    EXPECT_EQ(Alive(system), 0);
    EXPECT_EQ(system.GetLiveCount(), 0);
}

TEST_F(ClipParticleTest, TheParticlesAreDrawnAroundThePartTintedByItsColour) {
    // Quads twice the texture's size (16 x 8), born at the part's origin and staying there.
    WriteParticles(R"(emission="1000" max_life_particles="5" life_time_min="10000" life_time_max="10000" size="2 2 2 0 0"
        start_color="-1" mid_color="-1" end_color="-1")");
    WriteClip("fx.xml", ParticleClip("", Key(0, 200, 150, 0, "-65536") + Key(1000, 200, 150, 0, "-65536")));
    TClip clip;
    clip.Load("fx");
    for (int i = 0; i < 3; ++i) clip.Update(0.1f);
    const auto pixels = Drawn([&] { clip.Draw(); });
    EXPECT_EQ(Pixel(pixels, 200, 150), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 205, 152), 0xFFFF0000u);
    EXPECT_EQ(Pixel(pixels, 200, 160), 0xFF000000u);
    EXPECT_EQ(Pixel(pixels, 215, 150), 0xFF000000u);
    // A texture that cannot be found draws nothing; the particles are still simulated.
    ClearClipIndexesForTesting();
    Write("assets/particles/blind.xml", R"(<Particles><particle id="blind" tex_id="images/none" emission="1000" max_life_particles="5"
        life_time_min="10000" life_time_max="10000"/></Particles>)");
    WriteClip("blind.xml", ParticleClip("", Key(0, 200, 150) + Key(1000, 200, 150), "blind", "blind"));
    TClip blind;
    blind.Load("blind");
    for (int i = 0; i < 3; ++i) blind.Update(0.1f);
    EXPECT_EQ(DynamicCast<CParticleModel>(blind.FindPart("fx"))->GetParticleSystem()->GetLiveCount(), 3);
    const auto none = Drawn([&] { blind.Draw(); });
    EXPECT_EQ(Pixel(none, 200, 150), 0xFF000000u);
}

TEST_F(ClipParticleTest, DamagedAndTruncatedParticleFilesAreRefused) {
    const std::string text = ParticleFile(R"(emission="1000" max_life_particles="5" life_time_min="1000" life_time_max="1000")");
    const std::string clipText = ParticleClip("", Key(0, 200, 150) + Key(1000, 200, 150));
    // A truncated text file is no document: not indexed, the part's system stays empty.
    Write("assets/particles/spark.xml", text.substr(0, text.size() - 20));
    WriteClip("fx.xml", clipText);
    {
        TClip clip;
        clip.Load("fx");
        EXPECT_TRUE(GetParticleIndex().empty());
        clip.Update(0.1f);
        EXPECT_EQ(DynamicCast<CParticleModel>(clip.FindPart("fx"))->GetParticleSystem()->GetSlotCount(), 0);
    }

    // Binary records cut short or with sizes past their end, from the packed store.
    Write("assets/whole.xml", text);
    TXmlNode whole;
    whole.Load("assets/whole.xml");
    std::uint8_t* copy = nullptr;
    whole.CopyTo(copy);
    const std::string bytes(reinterpret_cast<const char*>(copy), whole.GetDataSize());
    std::free(copy);
    const std::size_t particle = bytes.find("particle");
    ASSERT_NE(particle, std::string::npos);
    struct SDamage {
        const char* name;
        std::string record;
    } damages[] = {
        {"cut in the header", bytes.substr(0, 8)},
        {"cut in the particle element", bytes.substr(0, particle + 40)},
        {"cut before the end", bytes.substr(0, bytes.size() - 1)},
        {"an attribute length too large", [&] {
             std::string b = bytes;
             const std::size_t at = b.find("emission") - 2;
             b[at] = '\xFF';
             b[at + 1] = '\x7F';
             return b;
         }()},
    };
    for (const SDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        ClearClipIndexesForTesting();
        TArchiveWriter writer;
        writer.AddXmlRecord("assets\\particles\\bad.xml", damage.record);
        writer.AddParticle("spark", "assets\\particles\\bad.xml");
        ASSERT_TRUE(writer.AddXmlFile("assets\\clips\\fx.xml", (dir_.Path() / "assets/clips/fx.xml").string()));
        writer.AddClip("fx", "assets\\clips\\fx.xml");
        DestroyResourceManager();
        ASSERT_TRUE(writer.Write((dir_.Path() / "assets").string()));
        CreateResourceManager();
        TClip clip;
        clip.Load("fx");
        auto* part = DynamicCast<CParticleModel>(clip.FindPart("fx"));
        ASSERT_NE(part, nullptr);
        const CParticleSystemTest& system = *part->GetParticleSystem();
        EXPECT_LE(system.GetSlotCount(), 5);
        for (int i = 0; i < 5; ++i) clip.Update(0.1f);
        EXPECT_LE(system.GetLiveCount(), system.GetSlotCount());
        clip.Draw();
    }
}
