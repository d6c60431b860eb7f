// The layer-model builder: the layout bounds and offsets, the model each layer name makes, the
// rig of root and per-layer handles, and a layout driven by its animator file and drawn.
#include "ui/layer_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "animation/common_handle_models.h"
#include "animation/sprite_progress.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/text_model.h"
#include "tests/media/texture_fixture.h"
#include "ui/window.h"

using testing_support::ReadFile;
using testing_support::TestDataPath;

namespace {

// Takes a width and a height, while the rect stores edges: Layer("ok", 1, 350, 500, 100, 40) holds
// (350, 500, 450, 540).
TAtlasLayer Layer(const std::string& name, int index, int x, int y, int w, int h) {
    TAtlasLayer layer;
    layer.name = name;
    layer.index = index;
    layer.rect = TRect(x, y, x + w, y + h);
    return layer;
}

// Turned into a vector so that EXPECT_EQ compares all four edges at once and prints them on a
// mismatch.
std::vector<int> Corners(const TRect& r) { return {r.left, r.top, r.right, r.bottom}; }

std::vector<float> XY(const TVec2& v) { return {v.x, v.y}; }

std::vector<std::string> ModelNames(const CAnimator& animator) {
    std::vector<std::string> names;
    for (const auto& model : animator.GetModels()) names.push_back(model->GetName());
    return names;
}

}  // namespace

// An offset runs from the centre of the bounds to the centre of the layer. Here the bounds' centre
// is (400, 300) and "ok" has its own at (400, 520), which gives (0, 220). If "_shadow" counted,
// the bounds would grow to (-20, -20, 820, 620).
TEST(LayerBoundsTest, BoundsSkipHashAndUnderscoreLayersWhileOffsetsSkipOnlyHash) {
    const std::vector<TAtlasLayer> layers = {Layer("back", 0, 0, 0, 800, 600), Layer("ok", 1, 350, 500, 100, 40),
                                             Layer("#guide", 2, 0, 0, 1280, 768),
                                             Layer("_shadow", 3, -20, -20, 840, 640), Layer("odd", 4, 1, 1, 5, 3)};
    std::vector<TVec2> offsets;
    EXPECT_EQ(Corners(ComputeLayerBounds(layers, &offsets)), std::vector<int>({0, 0, 800, 600}));
    // Five layers give four offsets: "#guide" leaves no gap, so from there on an offset's place in
    // the list is one less than its layer's index.
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(XY(offsets[0]), XY(TVec2(0.0f, 0.0f)));
    EXPECT_EQ(XY(offsets[1]), XY(TVec2(0.0f, 220.0f)));
    EXPECT_EQ(XY(offsets[2]), XY(TVec2(0.0f, 0.0f)));        // the shadow, centred on the layout
    // 1 + 5 / 2 = 3 and 1 + 3 / 2 = 2 in whole numbers, less (400, 300).
    EXPECT_EQ(XY(offsets[3]), XY(TVec2(-397.0f, -298.0f)));  // halves of 5 and 3 truncated

    // The offsets are optional, and a list without layers gives a zero rect.
    EXPECT_EQ(Corners(ComputeLayerBounds({}, nullptr)), std::vector<int>({0, 0, 0, 0}));
}

TEST(LayerModelsTest, EachLayerNameMakesItsModelAndTheRootsComeFirst) {
    CAnimator animator;
    const std::vector<TAtlasLayer> layers = {Layer("back", 0, 0, 0, 800, 600), Layer("!!vbar", 1, 10, 10, 20, 200),
                                             Layer("!hbar", 2, 10, 300, 200, 20), Layer("_$title", 3, 0, 0, 10, 10),
                                             Layer("#guide", 4, 0, 0, 1280, 768)};
    const TRect bounds = BuildLayerModels(&animator, layers, "");
    EXPECT_EQ(Corners(bounds), std::vector<int>({0, 0, 800, 600}));

    const std::vector<std::string> names = ModelNames(animator);
    // Guards the slice of four names and the size() - 4 index further down, which would wrap
    // around on a shorter list.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              std::vector<std::string>({"trans", "angle", "scale", "pos"}));
    EXPECT_EQ(animator.GetModel("#guide"), nullptr);
    // Each handle of a layer is named by the layer and a suffix, here "back" and "_pos".
    EXPECT_NE(DynamicCast<CCommonVectorTransformModel>(animator.GetModel("back_pos")), nullptr);

    // Two exclamation marks make a vertical bar and one a horizontal bar. The marks stay part of
    // the model's name, so lookups need them.
    auto* vbar = DynamicCast<CSpriteProgress>(animator.GetModel("!!vbar"));
    auto* hbar = DynamicCast<CSpriteProgress>(animator.GetModel("!hbar"));
    ASSERT_NE(vbar, nullptr);
    ASSERT_NE(hbar, nullptr);
    EXPECT_TRUE(vbar->IsVertical());
    EXPECT_FALSE(hbar->IsVertical());
    // A new bar starts full.
    EXPECT_FLOAT_EQ(vbar->GetDegree().Get(), 1.0f);
    EXPECT_NE(DynamicCast<CText>(animator.GetModel("_$title")), nullptr);
    auto* back = DynamicCast<CSpriteAnimModel>(animator.GetModel("back"));
    ASSERT_NE(back, nullptr);
    // The failed cast tells a plain picture from a bar.
    EXPECT_EQ(DynamicCast<CSpriteProgress>(back), nullptr);
    // The pictures follow the other models, by layer.
    EXPECT_EQ(names[names.size() - 4], "back");
    EXPECT_EQ(names.back(), "_$title");
    // The position is already the centre of the 800 x 600 bounds, before any Update.
    EXPECT_EQ(XY(back->GetPos().GetValue()), XY(TVec2(400.0f, 300.0f)));
}

// The ".h" handles of the roots act on the whole layout, the ".mult" handles on one layer. The two
// multiply: "ok" fades to 0.5 * 0.5 = 0.25 and scales to 2 * 1.5 = 3, while "back" shows the root
// values alone.
TEST(LayerModelsTest, TheRootsMoveScaleTurnAndFadeTheLayoutAndEachLayerKeepsItsOwnFactors) {
    CAnimator animator;
    BuildLayerModels(&animator, {Layer("back", 0, 0, 0, 800, 600), Layer("ok", 1, 350, 500, 100, 40)}, "");
    auto* back = DynamicCast<CSpriteTransformModel>(animator.GetModel("back"));
    auto* ok = DynamicCast<CSpriteTransformModel>(animator.GetModel("ok"));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(ok, nullptr);

    DynamicCast<CFloatHandle>(animator.GetHandle("trans.h"))->Set(0.5f);
    DynamicCast<CFloatHandle>(animator.GetHandle("ok_trans.mult"))->Set(0.5f);
    DynamicCast<CFloatHandle>(animator.GetHandle("scale.h"))->Set(2.0f);
    DynamicCast<CFloatHandle>(animator.GetHandle("ok_scale.mult"))->Set(1.5f);
    DynamicCast<CVectorHandle>(animator.GetHandle("pos.h"))->SetValue(TVec2(640.0f, 384.0f));
    // A step of zero seconds passes the handle values on to the models without advancing time.
    animator.Update(0.0f);
    EXPECT_FLOAT_EQ(back->GetTrans().Get(), 0.5f);
    EXPECT_FLOAT_EQ(ok->GetTrans().Get(), 0.25f);
    EXPECT_FLOAT_EQ(back->GetScale().Get(), 2.0f);
    EXPECT_FLOAT_EQ(ok->GetScale().Get(), 3.0f);
    EXPECT_EQ(XY(back->GetPos().GetValue()), XY(TVec2(640.0f, 384.0f)));
    // Only the root scale stretches the offset: 220 * 2 = 440. The layer's own 1.5 enlarges its
    // picture but does not move it, or the offset would be 660.
    EXPECT_EQ(XY(ok->GetPos().GetValue()), XY(TVec2(640.0f, 384.0f + 440.0f)));  // the offset, scaled

    // A quarter turn turns the offset about the layout's centre and the layer with it.
    DynamicCast<CFloatHandle>(animator.GetHandle("scale.h"))->Set(1.0f);
    DynamicCast<CFloatHandle>(animator.GetHandle("angle.h"))->Set(1.5707963f);
    animator.Update(0.0f);
    // The offset (0, 220) turns onto the x axis. The absolute value accepts either direction of
    // turn, and the length is 220 again because the root scale is back at 1, although the layer's
    // own 1.5 still holds.
    EXPECT_NEAR(std::abs(ok->GetPos().GetValue().x - 640.0f), 220.0f, 0.01f);
    EXPECT_NEAR(ok->GetPos().GetValue().y, 384.0f, 0.01f);
    EXPECT_FLOAT_EQ(ok->GetAngle().Get(), 1.5707963f);
}

TEST(LayerModelsTest, ModelsTheAnimatorHoldsAreReusedAndEmptyLayoutsGetOnlyTheRoots) {
    CAnimator animator;
    TXmlNode file("ANIMATOR");
    TXmlNode* pos = file.AddChild("MODEL");
    pos->SetAttribute("type", "v2_comm_handle");
    pos->SetAttribute("id", "pos");
    TXmlNode* back = file.AddChild("MODEL");
    back->SetAttribute("type", "sprite");
    back->SetAttribute("id", "back");
    back->SetAttribute("trans", "0.75");
    file.Finalize();
    animator.Load(file, false);
    // Both pointers are taken before the build, so that equality afterwards proves the loaded
    // objects were kept and not replaced by others of the same name.
    CHandle* loadedPos = animator.GetHandle("pos");
    CAnimModel* loadedBack = animator.GetModel("back");

    BuildLayerModels(&animator, {Layer("back", 0, 0, 0, 100, 100)}, "");
    EXPECT_EQ(animator.GetHandle("pos"), loadedPos);
    EXPECT_EQ(animator.GetModel("back"), loadedBack);
    // Counts both names together: one "pos" and one "back" make 2, and a duplicate of either would
    // make 3. Names such as "back_pos" do not match.
    int named = 0;
    for (const std::string& name : ModelNames(animator)) named += name == "pos" || name == "back";
    EXPECT_EQ(named, 2);
    // A reused root still receives the layout's centre, half of 100 x 100.
    EXPECT_EQ(XY(DynamicCast<CVectorHandle>(animator.GetHandle("pos.h"))->GetValue()), XY(TVec2(50.0f, 50.0f)));

    // A layer of zero height counts as an empty layout too, so "flat" gets neither a picture nor
    // handles. The roots then stand in the reverse of the order they have in a layout with layers.
    for (const std::vector<TAtlasLayer>& layers :
         {std::vector<TAtlasLayer>{}, std::vector<TAtlasLayer>{Layer("flat", 0, 10, 10, 100, 0)}}) {
        CAnimator empty;
        BuildLayerModels(&empty, layers, "");
        EXPECT_EQ(ModelNames(empty), std::vector<std::string>({"pos", "scale", "angle", "trans"}));
    }
}

namespace {

class LayoutDrawTest : public TextureTest {
protected:
    static constexpr DWORD kRed = 0xFFFF0000u;
    static constexpr DWORD kBlue = 0xFF0000FFu;

    void SetUp() override {
        TextureTest::SetUp();
        for (const char* name : {"batch.xml", "layers.xml", "animator.xml"})
            Write(std::string(kFolder) + name, ReadFile(TestDataPath(std::string("layers/") + name)));
        // One opaque sheet, red in its left 32 columns and blue in its right 32. The bytes go in
        // as red, green, blue, alpha, while the colour constants are packed with alpha on top.
        Pixels rgba;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x < 32 ? 255 : 0), 0, static_cast<std::uint8_t>(x < 32 ? 0 : 255), 255});
        Write(std::string(kFolder) + "sheet.png", EncodePng(rgba, 64, 32));
    }
    std::vector<DWORD> Render(TWindow& window) {
        // Without the clear, pixels of an earlier Render would remain and spoil the check that no
        // blue is left.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        window.RenderTree();
        return TargetPixels();
    }

    // Ends in a slash because file names are appended to it directly.
    static constexpr const char* kFolder = "assets/dialogs/layout/";
};

}  // namespace

TEST_F(LayoutDrawTest, TheAnimatorFileMovesTheLayoutAndFadesOneLayer) {
    TAtlas* atlas = GetAtlas(kFolder);
    ASSERT_NE(atlas, nullptr);
    TWindow window;
    // The animator file is loaded before the build, so the builder finds the file's models and
    // reuses them.
    window.LoadLayout(std::string(kFolder) + "animator.xml", atlas);
    const TRect bounds = BuildLayerModels(&window.GetLayers(), atlas->GetLayers(), "");
    // Spans both pictures: red from x = 100 to 132 and blue from 200 to 232, each 32 high.
    EXPECT_EQ(Corners(bounds), std::vector<int>({100, 100, 232, 132}));

    std::vector<DWORD> pixels = Render(window);
    ExpectRect(pixels, kWidth, 100, 100, 132, 132, kRed);
    ExpectRect(pixels, kWidth, 200, 100, 232, 132, kBlue);

    window.GetLayers().SetAnimation("slide");
    window.Update(0.5f);
    window.Update(0.5f);
    // The models take what the functions wrote at the next update.
    window.Update(0.0f);
    pixels = Render(window);
    // One second of "slide" has carried the red picture by 200 on both axes, from (100, 100) to
    // (300, 300).
    ExpectRect(pixels, kWidth, 300, 300, 332, 332, kRed);
    EXPECT_EQ(CountInsideOutside(pixels, kWidth, 0, 0, 1, 1, kBlue).second, 0);
}
