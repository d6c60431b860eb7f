/*
 * Checks how a camera reads its settings from XML attributes, how an animator finds its handles by
 * path, and that clearing the animator destroys it. The loading cases form a table of attributes
 * and expected readings, each run on a fresh camera. The other tests hand the camera to an
 * animator, because path lookup and ownership both go through it.
 */
#include "animation/camera.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "animation/animator.h"
#include "foundation/safe_pointer.h"
#include "foundation/xml_node.h"

namespace {

// One loading case: the attributes to set, then the values expected afterwards. The text labels
// any failure.
struct SCameraCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> attributes;
    TVec2 size, pos, shift;
    float scale, angle;
};

TEST(Camera, AttributesMapToItsHandles) {
    // The expected default of both size and position.
    const TVec2 centre(640, 384);
    // Coordinates count only in pairs: x = 100 without y leaves the position at 640, 384.
    // Fractions are cut, not rounded, so -3.7 gives -3 and -0.9 gives 0.
    const SCameraCase cases[] = {
        {"defaults: the identity camera", {}, centre, centre, {0, 0}, 1.0f, 0.0f},
        {"one coordinate is not enough", {{"x", "100"}, {"size_y", "5"}, {"shift_x", "3"}},
         centre, centre, {0, 0}, 1.0f, 0.0f},
        {"whole pixels, toward zero",
         {{"x", "700.9"}, {"y", "400.2"}, {"size_x", "-3.7"}, {"size_y", "2.5"},
          {"shift_x", "-0.9"}, {"shift_y", "12.99"}},
         {-3, 2}, {700, 400}, {0, 12}, 1.0f, 0.0f},
        {"scale and angle as floats", {{"scale", "1.75"}, {"angle", "-0.5"}}, centre, centre,
         {0, 0}, 1.75f, -0.5f},
        {"an explicit zero scale stays", {{"scale", "0"}}, centre, centre, {0, 0}, 0.0f, 0.0f},
    };
    for (const SCameraCase& entry : cases) {
        SCOPED_TRACE(entry.what);
        TXmlNode element("MODEL");
        for (const auto& [name, value] : entry.attributes) element.SetAttribute(name, value);
        element.Finalize();
        CCamera camera("camera");
        // Starting from values that no case expects shows that loading writes the defaults too.
        camera.GetScale().Set(9.0f);  // every field is set by loading
        camera.GetShift().SetValue(TVec2(9, 9));
        camera.LoadXml(element);
        EXPECT_FLOAT_EQ(camera.GetSize().GetValue().x, entry.size.x);
        EXPECT_FLOAT_EQ(camera.GetSize().GetValue().y, entry.size.y);
        EXPECT_FLOAT_EQ(camera.GetPos().GetValue().x, entry.pos.x);
        EXPECT_FLOAT_EQ(camera.GetPos().GetValue().y, entry.pos.y);
        EXPECT_FLOAT_EQ(camera.GetShift().GetValue().x, entry.shift.x);
        EXPECT_FLOAT_EQ(camera.GetShift().GetValue().y, entry.shift.y);
        EXPECT_FLOAT_EQ(camera.GetScale().Get(), entry.scale);
        EXPECT_FLOAT_EQ(camera.GetAngle().Get(), entry.angle);
    }
}

// An unloaded camera has scale 0; the default of 1 comes from loading.
TEST(Camera, HandlesByPathAndTheirInitialValues) {
    CAnimator animator;
    auto* camera = animator.AddModel(std::make_unique<CCamera>("camera"));
    EXPECT_FLOAT_EQ(animator.GetFloat("camera.scale"), 0.0f);  // before loading
    EXPECT_EQ(animator.GetHandle("camera.pos"), &camera->GetPos());
    EXPECT_EQ(animator.GetHandle("camera.size.x"), camera->GetSize().GetChild("x"));
    EXPECT_EQ(animator.GetHandle("camera.shift"), &camera->GetShift());
    EXPECT_EQ(animator.GetHandle("camera.scale"), &camera->GetScale());
    EXPECT_EQ(animator.GetHandle("camera.angle"), &camera->GetAngle());
    EXPECT_EQ(animator.GetHandle("camera.use"), nullptr);  // held only
    EXPECT_EQ(animator.GetModel("camera"), nullptr);       // not updated or drawn
}

TEST(Camera, ClearDeletesTheCameraLikeEveryModel) {
    CAnimator animator;
    auto* camera = animator.AddModel(std::make_unique<CCamera>("camera"));
    // Must be taken while the camera is alive. The plain pointer cannot tell that its target is
    // gone, but this one can.
    TSafePointer<CHandle*> watch(camera);
    animator.Clear();
    EXPECT_FALSE(watch.IsValid());
    EXPECT_TRUE(animator.GetModels().empty());
}

}  // namespace
