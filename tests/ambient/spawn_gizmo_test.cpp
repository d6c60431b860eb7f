/*
 * Checks the shapes that give particles their points: which type names create one, which points
 * come out, and what is returned when there is no point to give. Most shapes are built from XML
 * through the factory. Exact random results are pinned by seeding std::rand right before the call,
 * so they depend on the order and number of draws a shape makes.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ambient/particle.h"
#include "ambient/spawn_gizmo.h"
#include "tests/ambient/particle_fixture.h"

namespace {

using particle_test::MapFile;

class SpawnGizmoTest : public particle_test::InFolder {
protected:
    // Element keeps its document only until the next call, so the gizmo reads its node here,
    // before another Make replaces it. An unknown type gives null and skips the load.
    std::unique_ptr<CParticleGizmo> Make(const std::string& xml) {
        TXmlNode& node = Element(xml);
        auto gizmo = CParticleGizmo::Create(node.GetAttribute("type"), false, "src", &animator_);
        if (gizmo) gizmo->LoadXml(node);
        return gizmo;
    }
};

TEST_F(SpawnGizmoTest, TypesAreChosenByNameAndDestsTakeOnlyTheFourShapes) {
    // The temporary gizmo lives until the end of the full expression, so the raw pointer from
    // get() is still valid in the comparison.
    EXPECT_NE(DynamicCast<CParticleGizmoCircle>(CParticleGizmo::Create("circle", true, "dest", nullptr).get()), nullptr);
    EXPECT_NE(DynamicCast<CParticleGizmoTexture>(CParticleGizmo::Create("image", true, "dest", nullptr).get()), nullptr);
    EXPECT_EQ(CParticleGizmo::Create("extended_img", true, "dest", nullptr), nullptr);
    EXPECT_EQ(CParticleGizmo::Create("light_source", true, "dest", nullptr), nullptr);
    EXPECT_NE(DynamicCast<CParticleGizmoLightFly>(CParticleGizmo::Create("light_source", false, "src", nullptr).get()), nullptr);
    EXPECT_EQ(CParticleGizmo::Create("cone", false, "src", nullptr), nullptr);
    auto gizmo = CParticleGizmo::Create("rect", false, "src", nullptr);
    // The handles exist straight after Create, before any XML is loaded.
    EXPECT_NE(gizmo->GetChild("pos.x"), nullptr);
    EXPECT_NE(gizmo->GetChild("bot_right.y"), nullptr);
}

TEST_F(SpawnGizmoTest, ShapesGiveTheirPointsForASeededGenerator) {
    auto point = Make(R"(<SOURCE type="point" x="100" y="50"/>)");
    auto still = Make(R"(<SOURCE type="circle" x="30" y="40" r="0"/>)");
    // Equal left and right leave no width, so x is 1 + 10 = 11, while y runs from 2 up to but not
    // including 2 + 40 = 42.
    auto line = Make(R"(<SOURCE type="rect" x="1" y="2" left="10" right="10" top="0" bottom="40"/>)");
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(point->RandomPoint().x, 100.0f);
        EXPECT_EQ(point->RandomPoint().y, 50.0f);
        EXPECT_EQ(still->RandomPoint().x, 30.0f);
        EXPECT_EQ(still->RandomPoint().y, 40.0f);
        const TVec2 p = line->RandomPoint();
        EXPECT_EQ(p.x, 11.0f);
        EXPECT_GE(p.y, 2.0f);
        EXPECT_LT(p.y, 42.0f);
    }

    // Pinned for seed 7 (draws 61, 17422, 15215): an angle, then the y and x radius factors.
    auto circle = Make(R"(<SOURCE type="circle" x="100" y="100" r="10"/>)");
    std::srand(7);
    const TVec2 c = circle->RandomPoint();
    // The angle is 61/32767 of a full turn, about 0.0117 rad. x is 100 + 10 * 0.4643 * sin =
    // 100.054 and y is 100 + 10 * 0.5317 * cos = 105.317.
    EXPECT_NEAR(c.x, 100.0543f, 1e-3);
    EXPECT_NEAR(c.y, 105.3166f, 1e-3);
    // The rect's factors are steps of 1/10000 (61 and 7422).
    auto rect = Make(R"(<SOURCE type="rect" left="5" top="7" right="25" bottom="17"/>)");
    std::srand(7);
    const TVec2 r = rect->RandomPoint();
    // x is 5 + 20 * 0.0061 and y is 7 + 10 * 0.7422.
    EXPECT_NEAR(r.x, 5.122f, 1e-4);
    EXPECT_NEAR(r.y, 14.422f, 1e-4);
    // Moving "pos" moves the points.
    rect->SetPos(100.0f, 0.0f);
    // Seeding again repeats the same draws, so only the move by 100 changes x.
    std::srand(7);
    EXPECT_NEAR(rect->RandomPoint().x, 105.122f, 1e-4);
}

TEST_F(SpawnGizmoTest, ExtendedImageUsesItsMapAndMarksAMissingOne) {
    // The length is passed because the cell bytes start with a zero, which would end a C string.
    // Two cells over 0..100 are 50 wide, and only the second is nonzero, so the point is its
    // corner (50, 0), not the x and y of the element.
    Write("maps/one.emp", MapFile(0, 100, 0, 10, 2, 1, std::string("\x00\xFF", 2)));
    auto gizmo = Make(R"(<SOURCE type="extended_img" file="maps\one.emp" x="500" y="500"/>)");
    const TVec2 p = gizmo->RandomPoint();
    EXPECT_EQ(p.x, 50.0f);
    EXPECT_EQ(p.y, 0.0f);
    auto missing = Make(R"(<SOURCE type="extended_img" file="maps\none.emp"/>)");
    // The emitter drops a spawn whose source gives this mark.
    EXPECT_EQ(missing->RandomPoint().x, -1.0f);
}

TEST_F(SpawnGizmoTest, LightSourceWithoutSpritesGivesTheNoPointMark) {
    // The ids name nothing in the animator, so no sprite enters the list.
    auto gizmo = Make(R"(<SOURCE type="light_source" min_alpha="20"><SUB id="nothing"/></SOURCE>)");
    auto* light = DynamicCast<CParticleGizmoLightFly>(gizmo.get());
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->GetSprites().empty());
    CParticleLight particle;
    const TVec2 p = light->PositionFor(&particle);
    EXPECT_EQ(p.x, -1.0f);
    EXPECT_EQ(p.y, -1.0f);
    EXPECT_EQ(particle.GetSprite(), nullptr);
}

}  // namespace
