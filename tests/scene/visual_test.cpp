// Visuals: attributes and their entries, texture attributes from atlas items, new animators that
// keep the attributes, the mesh model element, hit tests by rectangle, by alpha and by outline,
// and the save form.
#include <gtest/gtest.h>

#include "ambient/spawn_gizmo.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "media/asset_map.h"
#include "media/atlas.h"
#include "scene/visual.h"
#include "tests/scene/scene_fixture.h"

namespace {

// Checks CVisual directly, without an entity or a view around it. A test sets attributes by name,
// lets the visual build or load an animator, and then compares the stored attribute with what the
// animator's handle of that name holds. The two are separate: a new animator is seeded from the
// attributes, while a playing animation moves only the handle. Position, size and picture together
// give the rectangle and the texels that the hit tests read, so MakeItem paints a picture whose
// alpha differs by column and by row.
class VisualTest : public SceneTest {
protected:
    // A 64 x 32 picture: columns 0 and 1 fully transparent; elsewhere alpha 100 in the top
    // half and 255 in the bottom half.
    TAtlasItem MakeItem() {
        // The three alpha levels separate the hit tests: 0 misses both picture tests, 0x64 (100)
        // passes the precise test but stays under an outline threshold of 150, and 255 passes
        // both.
        WritePng("assets/images/pic.png", 64, 32, [](int x, int y) -> std::uint32_t {
            if (x < 2) return 0x00FFFFFFu;
            return (y < 16 ? 0x64000000u : 0xFF000000u) | 0x00FF0000u;
        });
        TAtlasItem item;
        item.texture = GetAssetMap()->GetTexture("images/pic");
        item.rect = TRect(0, 0, 64, 32);
        item.id = "pic";
        return item;
    }
};

}  // namespace

// Both names write the same position, so the later call wins whichever name it uses; reading an
// attribute that was never set gives zero instead of failing.
TEST_F(VisualTest, ThePositionIsTheLastOfItsTwoNamesAndMissingEntriesReadZero) {
    CVisual visual;
    EXPECT_EQ(Str(visual.GetSize()), V(0, 0));
    EXPECT_EQ(Str(visual.GetRect()), "0,0,0,0");
    // A rectangle of zero size contains no point, not even its own corner.
    EXPECT_FALSE(visual.HitTestBounds(TPoint(0, 0)));

    visual.SetVector("entity.pos", TVec2(10, 20));
    visual.SetVector("pos.h", TVec2(30, 40));
    EXPECT_EQ(Str(visual.GetPosition()), V(30, 40));
    visual.SetVector("entity.pos", TVec2(50, 60));
    EXPECT_EQ(Str(visual.GetPosition()), V(50, 60));
    visual.SetVector("size", TVec2(11, 21));
    // The rectangle is centred on the position with its corner cut to whole pixels: 50 - 11 / 2 =
    // 44.5 gives 44 and 60 - 21 / 2 = 49.5 gives 49. Right and bottom then add the full size, 44 +
    // 11 = 55 and 49 + 21 = 70, so an odd size loses no pixel.
    EXPECT_EQ(Str(visual.GetRect()), "44,49,55,70");
    EXPECT_TRUE(visual.HasAttribute("size"));
    // Attribute names match whole: "entity.pos" does not make "entity" exist.
    EXPECT_FALSE(visual.HasAttribute("entity"));
    EXPECT_FALSE(visual.HasTextures());
    EXPECT_EQ(visual.GetFloat("missing"), 0.0f);
}

TEST_F(VisualTest, ThePictureSetsTheSizeAndItsRemovalKeepsIt) {
    const TAtlasItem item = MakeItem();
    CVisual visual;
    visual.CreateEntitySprite();
    // The attribute's name is also the handle's name, so the sprite created just before takes the
    // texture in the same call.
    visual.SetTexture(&item, "pic", "entity");
    ASSERT_NE(visual.GetEntityTexture(), nullptr);
    EXPECT_EQ(Str(visual.GetSize()), V(64, 32));
    auto* sprite = DynamicCast<CSpriteAnimModel>(visual.GetHandle("entity"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetTexture().Get(), item.texture.Get());

    visual.SetPos(100, 100);
    EXPECT_FALSE(visual.HitTestPrecise(TPoint(68, 90)));  // column 0: transparent
    visual.SetTexture(nullptr, "", "entity");
    EXPECT_EQ(visual.GetEntityTexture(), nullptr);
    EXPECT_FALSE(visual.HasTextures());
    // The size outlives the picture, which keeps the rectangle at 68..132 x 84..116 for the checks
    // below.
    EXPECT_EQ(Str(visual.GetSize()), V(64, 32));
    EXPECT_EQ(sprite->GetTexture().Get(), nullptr);
    // Without a picture the rectangle alone decides.
    EXPECT_TRUE(visual.HitTestPrecise(TPoint(68, 90)));
    // The right edge is exclusive: 68 + 64 = 132 is already outside.
    EXPECT_FALSE(visual.HitTestPrecise(TPoint(132, 90)));
}

// Each point minus the corner (68, 84) is the texel read: (70, 84) is column 2, row 0 with alpha
// 100, while (70, 100) is column 2, row 16 with alpha 255.
TEST_F(VisualTest, HitTestsReadWholeTexelsOfThePictureByAlphaAndByOutline) {
    const TAtlasItem item = MakeItem();
    CVisual visual;
    visual.CreateEntitySprite();
    visual.SetTexture(&item, "pic", "entity");
    visual.SetPos(100, 100);  // rectangle (68, 84)-(132, 116)
    struct Case {
        int x, y;
        bool bounds, precise, outline;  // outline threshold 150
    } cases[] = {
        // Texel columns 0 and 1 are transparent; read as fractions they would be the far edge.
        {68, 84, true, false, false},
        {69, 100, true, false, false},
        {70, 84, true, true, false},
        {70, 100, true, true, true},
        {131, 115, true, true, true},
        {132, 100, false, false, false},
        {100, 83, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(visual.HitTestBounds(TPoint(c.x, c.y)), c.bounds);
        EXPECT_EQ(visual.HitTestPrecise(TPoint(c.x, c.y)), c.precise);
        EXPECT_EQ(visual.HitTestOutline(TPoint(c.x, c.y), 150), c.outline);
    }
    // A pivot moves the rectangle: from position - centre.
    visual.SetVector("entity.center", TVec2(0, 0));
    // With the centre at (0, 0) the rectangle starts at the position itself and spans 100..164 x
    // 100..132, so (163, 131) is its last pixel. The texels move along: x = 101 now reads
    // transparent column 1 and x = 102 the first visible column.
    EXPECT_TRUE(visual.HitTestBounds(TPoint(163, 131)));
    EXPECT_FALSE(visual.HitTestBounds(TPoint(99, 100)));
    EXPECT_FALSE(visual.HitTestPrecise(TPoint(101, 110)));
    EXPECT_TRUE(visual.HitTestPrecise(TPoint(102, 110)));
}

TEST_F(VisualTest, ANewAnimatorStartsItsNamedAnimationAndKeepsTheAttributes) {
    CopyFixture("door.xml", "assets/door.xml");
    WriteSolidPng("assets/images/door.png", 60, 100, kBlue);
    CVisual visual;
    visual.SetVector("entity.pos", TVec2(300, 200));
    visual.SetFloat("entity.trans", 0.5f);

    std::string file, animation;
    // Only the first "!" separates file from animation; a later one stays part of the animation's
    // name.
    CVisual::SplitAnimationPath("door.xml!open!x", file, animation);
    EXPECT_EQ(file, "door.xml");
    EXPECT_EQ(animation, "open!x");

    visual.LoadAnimator("door.xml");
    ASSERT_TRUE(visual.HasAnimator());
    // A path without "!" loads the animator but starts nothing.
    EXPECT_EQ(visual.GetCurrentAnimation(), nullptr);
    EXPECT_FLOAT_EQ(visual.GetAnimator()->GetFloat("entity.trans"), 0.5f);
    EXPECT_EQ(Str(visual.GetAnimator()->GetVector("entity.pos")), V(300, 200));
    EXPECT_EQ(visual.GetPos().x, 300);

    // Loading again replaces the animator, and the new one gets its values from the visual's
    // attributes, not from the old animator.
    visual.LoadAnimator("door.xml!open");
    ASSERT_NE(visual.GetCurrentAnimation(), nullptr);
    EXPECT_EQ(visual.GetCurrentAnimation()->GetName(), "open");
    EXPECT_FLOAT_EQ(visual.GetAnimator()->GetFloat("entity.trans"), 0.5f);

    // The animation moves the handle, not the stored attribute.
    visual.Update(1.0f);
    EXPECT_EQ(Str(visual.GetAnimator()->GetVector("entity.pos")), V(1000, 300));
    EXPECT_EQ(Str(visual.GetVector("entity.pos")), V(300, 200));

    // A single sprite applies nothing: the caller sets its picture.
    visual.CreateEntitySprite();
    // The new sprite's handle stays at zero although the visual still stores (300, 200).
    EXPECT_EQ(Str(visual.GetAnimator()->GetVector("entity.pos")), V(0, 0));
}

// The frame time is 33 divided by the speed, without its fraction: 33 / 1.5 = 22 and 33 / 0.4 =
// 82.5, written as 82. Zero and negative speeds fall back to 33, and an element without a speed
// gets no "anim_speed" at all.
TEST_F(VisualTest, TheMeshModelElementTakesItsFrameTimeFromTheSpeed) {
    struct Case {
        const char* speed;
        const char* animSpeed;
    } cases[] = {{"1.5", "22"}, {"0.4", "82"}, {"1", "33"}, {"0", "33"}, {"-2", "33"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        TXmlNode element("MODEL");
        element.SetAttribute("script", "mesh.dyn");
        if (*c.speed != '\0') element.SetAttribute("speed", c.speed);
        // Set to "yes" to show that the built element overrides it with "false" instead of copying
        // it.
        element.SetAttribute("interpol", "yes");
        element.Finalize();
        TXmlNode built;
        CVisual::BuildModelElement(element, built);
        EXPECT_EQ(built.GetAttribute("anim_speed"), c.animSpeed);
        EXPECT_EQ(built.GetAttribute("script"), "mesh.dyn");
        EXPECT_EQ(built.GetAttribute("interpol"), "false");
    }
    TXmlNode element("MODEL");
    element.SetAttribute("speed", "0");
    element.Finalize();
    CVisual visual;
    visual.LoadModelElement(element);
    // The model is registered as "anim" even though the element names neither an id nor a script.
    EXPECT_NE(visual.GetAnimator()->GetModel("anim"), nullptr);
}

TEST_F(VisualTest, TheSaveWritesEveryAttributeTheAnimatorElementAndTheLevels) {
    CVisual visual;
    visual.SetFloat("entity.trans", 0.5f);
    visual.SetVector("entity.pos", TVec2(12.25f, -3));
    // A texture that cannot be found still leaves its attribute with the path, so the save can
    // write it back.
    visual.LoadTextureAttribute("images/none", "entity");
    TXmlNode animator("ANIMATOR");
    TXmlNode* model = animator.AddChild("MODEL");
    model->SetAttribute("type", "sprite");
    model->SetAttribute("id", "entity");
    animator.Finalize();
    visual.LoadAnimatorXml(animator);
    visual.SetLevel(3);
    visual.SetSubLevel(-1);

    TXmlNode saved("VISUAL");
    visual.Save(saved);
    saved.Finalize();
    std::vector<std::string> rows;
    TXmlNode* child = nullptr;
    while (saved.NextChild(child)) {
        std::string row = child->GetName(), name, value;
        // Rewinds the attribute iteration so that the row starts at the child's first attribute.
        child->ResetAttributes();
        while (child->NextAttribute(name, value)) row += " " + name + "=[" + value + "]";
        TXmlNode* grandchild = nullptr;
        while (child->NextChild(grandchild)) row += " <" + grandchild->GetName() + " " + grandchild->GetAttribute("id") + ">";
        rows.push_back(row);
    }
    // Comparing whole rows fixes the order too: floats, vectors, textures, then the animator.
    // Numbers have five decimals and are padded to eight characters, hence the blank in "[
    // 0.50000]".
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "ATTR model=[entity.trans] type=[float] val=[ 0.50000]",
                        // Vectors in name order; the animator's load re-set "pos.h" to the
                        // position, and the picture (of a texture that is missing) its size.
                        "ATTR model=[entity.pos] type=[vector] x=[12.25000] y=[-3.00000]",
                        "ATTR model=[pos.h] type=[vector] x=[12.25000] y=[-3.00000]",
                        "ATTR model=[size] type=[vector] x=[ 0.00000] y=[ 0.00000]",
                        "ATTR model=[entity] type=[texture] texture=[images/none]",
                        "ANIMATOR <MODEL entity>",
                    }));
    // The levels are attributes of the saved element itself, not ATTR children, and a negative one
    // keeps its sign.
    EXPECT_EQ(saved.GetAttribute("level"), "3");
    EXPECT_EQ(saved.GetAttribute("sub_level"), "-1");
}

TEST_F(VisualTest, ANewPictureGoesIntoTheTextureGizmoOfItsName) {
    const TAtlasItem item = MakeItem();
    Write("assets/sparkles.xml",
          "<ANIMATOR><MODEL type=\"part_system\" id=\"part\"><EMITTER type=\"simple\" count=\"1\">"
          "<SOURCE type=\"image\" x=\"0\" y=\"0\"/><DEST type=\"point\" x=\"0\" y=\"0\"/></EMITTER>"
          "</MODEL></ANIMATOR>");
    CVisual visual;
    visual.LoadAnimator("sparkles.xml");
    // The image source of the emitter is reached as a handle named after the model's id plus
    // ".src"; it starts without a texture because the file names none.
    auto* gizmo = DynamicCast<CParticleGizmoTexture>(visual.GetHandle("part.src"));
    ASSERT_NE(gizmo, nullptr);
    ASSERT_EQ(gizmo->GetTexture().GetTexture().Get(), nullptr);

    TTextureRef picture;
    picture.SetFromAtlasItem("pic", item);
    visual.SetEffect(picture, "part.src");
    EXPECT_EQ(gizmo->GetTexture().GetTexture().Get(), item.texture.Get());
    EXPECT_EQ(gizmo->GetTexture().GetName(), "pic");
    // Removing the attribute leaves the gizmo's picture alone.
    visual.SetTexture(nullptr, "", "part.src");
    // This differs from a sprite, whose texture becomes null when its attribute is removed.
    EXPECT_EQ(gizmo->GetTexture().GetTexture().Get(), item.texture.Get());
}
