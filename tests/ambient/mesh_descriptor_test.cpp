// Mesh descriptors in both forms: the same content from a binary file built byte by byte and
// its XML twin, the documented differences between the forms, and damaged binary files.
#include "tests/ambient/mesh_fixture.h"

#include "ambient/mesh_effects.h"

using namespace mesh_test;

namespace {

const std::vector<Anim> kAnims = {{"walk", 2, 5, true, "idle"}, {"idle", 0, 9, false, ""}};
const std::vector<std::pair<int, std::string>> kMaterials = {{1, "images/mesh.png"}};
const std::vector<Square> kSquares = {{"body", 1, 100, 50, 1}, {"head", 1, 300, 150, 2}};

std::vector<std::string> Names(const CDynamicObject* model) {
    std::vector<std::string> names;
    for (const auto& object : model->GetObjects()) names.push_back(object->GetName());
    return names;
}

}  // namespace

TEST_F(MeshTest, BinaryAndXmlFormsGiveTheSameMeshWithTheirDocumentedDifferences) {
    CDynamicObject* binary = Load("assets/m.dyn", Binary(0, 9, kAnims, kMaterials, kSquares));
    CDynamicObject* xml = Load("assets/m.xml", Xml(0, 9, kAnims, kMaterials, kSquares));

    for (CDynamicObject* model : {binary, xml}) {
        ASSERT_EQ(model->GetObjects().size(), 2u);
        EXPECT_EQ(model->GetFirstFrame(), 0);
        EXPECT_EQ(model->GetLastFrame(), 9);
        ASSERT_NE(model->FindMaterial(1), nullptr);
        EXPECT_NE(model->FindMaterial(1)->GetTexture().Get(), nullptr);
        const SDynAnimation* walk = model->FindAnimation("walk");
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(walk->start, 2);
        EXPECT_EQ(walk->end, 5);
        EXPECT_TRUE(walk->loop);
        EXPECT_EQ(walk->nextAnimation, "idle");
        EXPECT_FALSE(model->FindAnimation("idle")->loop);
        // Centred on the objects' average: the mesh draws where it was authored.
        EXPECT_FLOAT_EQ(model->GetCentre().x, 200.0f);
        EXPECT_FLOAT_EQ(model->GetPos().GetValue().y, 100.0f);
        const CDynMeshObject* body = model->FindObject("body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetFaceCount(), 2);
        EXPECT_EQ(body->GetFrameCount(), 10u);
        // Face 0 (0, 1, 2) is drawn b, a, c: the vertex at (140, 50) first, with u = 1, v = 0.
        const TVertex* v = body->GetVertices();
        EXPECT_FLOAT_EQ(v[0].x, 140.0f);
        EXPECT_FLOAT_EQ(v[0].y, 50.0f);
        EXPECT_FLOAT_EQ(v[0].u, 1.0f);
        EXPECT_FLOAT_EQ(v[0].v, 0.0f);
        EXPECT_FLOAT_EQ(v[2].x, 140.0f);
        EXPECT_FLOAT_EQ(v[2].y, 90.0f);
        EXPECT_FLOAT_EQ(v[2].v, 1.0f);
    }
    // The binary form starts with its first animation record, the XML form with "default",
    // which its SCENE adds as a loop.
    EXPECT_EQ(binary->GetAnimationName(), "walk");
    EXPECT_EQ(xml->GetAnimationName(), "default");
    EXPECT_TRUE(xml->FindAnimation("default")->loop);
    EXPECT_EQ(binary->FindAnimation("default"), nullptr);
    EXPECT_EQ(xml->GetTicksPerFrame(), 80);
    // Larger z is drawn first in the binary form, smaller z first in the XML form.
    EXPECT_EQ(Names(binary), (std::vector<std::string>{"head", "body"}));
    EXPECT_EQ(Names(xml), (std::vector<std::string>{"body", "head"}));
}

TEST_F(MeshTest, BinaryDescriptorDetails) {
    // Without animation records: "default" over the scene, played once.
    CDynamicObject* plain = Load("assets/plain.dyn", Binary(3, 7, {}, kMaterials, {kSquares[0]}));
    EXPECT_EQ(plain->GetAnimationName(), "default");
    EXPECT_EQ(plain->FindAnimation("default")->start, 3);
    EXPECT_EQ(plain->FindAnimation("default")->end, 7);
    EXPECT_FALSE(plain->FindAnimation("default")->loop);

    // Texture names are cut after ".png" (else after ".apng"); a name with neither stays whole.
    // Of two materials of one id the first stays. An object named "#..." starts hidden.
    CDynamicObject* model = Load("assets/cut.dyn",
                                 Binary(0, 9, kAnims, {{1, "mesh.png.bak"}, {2, "a.apng"}, {3, "noext"}, {1, "other.png"}},
                                        {{"#cape", 2, 0, 0, 0}}));
    EXPECT_EQ(model->FindMaterial(1)->GetTextureName(), "mesh.png");
    EXPECT_EQ(model->FindMaterial(2)->GetTextureName(), "a.apng");
    EXPECT_EQ(model->FindMaterial(3)->GetTextureName(), "noext");
    EXPECT_FALSE(model->FindObject("#cape")->IsVisible());
    model->ShowObject("#cape");
    EXPECT_TRUE(model->FindObject("#cape")->IsVisible());

    // Two animations of one name: the first stays.
    CDynamicObject* twice = Load("assets/twice.dyn",
                                 Binary(0, 9, {{"a", 1, 2, true, ""}, {"a", 5, 6, false, ""}}, kMaterials, {kSquares[0]}));
    EXPECT_EQ(twice->FindAnimation("a")->start, 1);

    // The professor's mesh loops whatever its records say.
    CDynamicObject* professor = Load("assets/dialogs//professor/prof.dyn", Binary(0, 9, {{"talk", 0, 9, false, ""}},
                                                                                 kMaterials, {kSquares[0]}));
    EXPECT_TRUE(professor->FindAnimation("talk")->loop);
}

TEST_F(MeshTest, EveryCutOfTheBinaryFormIsReadUpToItsDamage) {
    const std::string trailing = Bytes().I32(1).Str("sound").Str("step").Str("step.ogg")
                                     .I32(2).Str("sound").Str("step").I32(4).Str("play").I32(1).s;
    const std::string whole = Binary(0, 9, kAnims, kMaterials, kSquares, trailing, {10, 20, 30});
    {
        CDynamicObject model(&animator_, "whole");
        model.LoadDescriptor(Bytes{whole}.Data(), whole.size(), "x.dyn");
        ASSERT_EQ(model.GetObjects().size(), 2u);
        ASSERT_EQ(model.GetEvents().size(), 1u);
        EXPECT_EQ(model.GetEvents()[0]->frame, 4);
        EXPECT_EQ(model.FindMaterial(1)->GetTrack().size(), 3u);
    }
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        // A copy of exactly the prefix, so a read past its end is one past the block.
        std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<long>(cut));
        CDynamicObject model(&animator_, "cut");
        model.LoadDescriptor(prefix.data(), prefix.size(), "x.dyn");
        ASSERT_LE(model.GetObjects().size(), 2u) << cut;
        ASSERT_LE(model.GetEvents().size(), 1u) << cut;
        // Objects that are there were read whole.
        for (const auto& object : model.GetObjects()) {
            EXPECT_EQ(object->GetFaceCount(), 2) << cut;
            EXPECT_EQ(object->GetFrameCount(), 10u) << cut;
        }
        model.Update(1.0f);
        model.Render();
        model.HitTest(TPoint(120, 70), true);
    }
}

TEST_F(MeshTest, DamagedCountsAndFacesAreRefusedWithoutReadingPastTheBlock) {
    // A vertex count far larger than the bytes left, and a face addressing vertex 7 of 4.
    Bytes huge;
    huge.I32(0).I32(0).I32(0).I32(0).I32(1).Str("o").I32(0).F32(0).F32(0).F32(0).I32(0x10000000);
    CDynamicObject damaged(&animator_, "huge");
    damaged.LoadDescriptor(huge.Data(), huge.s.size(), "x.dyn");
    EXPECT_TRUE(damaged.GetObjects().empty());
    damaged.Update(1.0f);

    Bytes broken;
    broken.I32(0).I32(0).I32(0).I32(0).I32(1).Str("o").I32(0).F32(0).F32(0).F32(0).I32(4);
    for (int i = 0; i < 4; ++i) broken.F32(0).F32(0).I16(0).I16(0);
    broken.I32(2).I32(0).I32(1).I32(2).I32(0).I32(7).I32(3).I32(0).U8(1);
    CDynamicObject faces(&animator_, "faces");
    faces.LoadDescriptor(broken.Data(), broken.s.size(), "x.dyn");
    ASSERT_EQ(faces.GetObjects().size(), 1u);
    EXPECT_EQ(faces.GetObjects()[0]->GetFaceCount(), 1);

    // A trailing record of an unknown kind is just its kind: the event after it is read.
    const std::string tail = Bytes().I32(9).I32(2).Str("sound").Str("s").I32(3).Str("p").I32(0).s;
    const std::string file = Binary(0, 9, kAnims, kMaterials, {kSquares[0]}, tail);
    CDynamicObject unknown(&animator_, "unknown");
    unknown.LoadDescriptor(Bytes{file}.Data(), file.size(), "x.dyn");
    EXPECT_EQ(unknown.GetEvents().size(), 1u);
}

TEST_F(MeshTest, XmlDescriptorDetailsAndTheOpenCases) {
    // "loop" absent or anything but "false" loops.
    const std::string loops =
        "<DYNAMIC><SCENE first_frame=\"0\" last_frame=\"9\"/><ANIMATION name=\"a\" start=\"1\" end=\"3\"/>"
        "<ANIMATION name=\"b\" loop=\"no\"/><ANIMATION name=\"c\" loop=\"false\"/>"
        "<MATERIAL id=\"4\"/><MATERIAL id=\"5\" texture=\"images/mesh.png\"><FRAME id=\"0\" trans=\"100\"/>"
        "<FRAME id=\"1\" trans=\"200\"/></MATERIAL><UNKNOWN/></DYNAMIC>";
    CDynamicObject* model = Load("assets/loops.xml", loops);
    EXPECT_TRUE(model->FindAnimation("a")->loop);
    EXPECT_TRUE(model->FindAnimation("b")->loop);
    EXPECT_FALSE(model->FindAnimation("c")->loop);
    EXPECT_EQ(model->FindMaterial(4), nullptr);  // no texture: skipped
    EXPECT_EQ(model->FindMaterial(5)->GetTrack(), (std::map<int, int>{{0, 100}, {1, 200}}));

    // No SCENE: no "default" and no current animation; the model keeps showing its base list
    // and every playback operation returns. An unknown name changes nothing.
    CDynamicObject* bare = Load("assets/bare.xml", Xml(0, 9, kAnims, kMaterials, {kSquares[0]}, false));
    EXPECT_EQ(bare->GetCurrentAnimation(), nullptr);
    bare->Update(1.0f);
    bare->PlayAnimation("", true);
    bare->FinishAnimation();
    EXPECT_FALSE(bare->IsPlaying());
    EXPECT_FLOAT_EQ(Drawn(bare)[0].x, 140.0f);
    bare->SetAnimation("walk");
    bare->SetAnimation("nothing");
    EXPECT_EQ(bare->GetAnimationName(), "walk");

    // A span no real animation has is not taken, so finishing it cannot step for hours.
    CDynamicObject* endless = Load("assets/endless.xml",
        "<DYNAMIC><SCENE first_frame=\"0\" last_frame=\"9\"/>"
        "<ANIMATION name=\"huge\" start=\"-2000000000\" end=\"2000000000\" loop=\"false\"/></DYNAMIC>");
    EXPECT_EQ(endless->FindAnimation("huge"), nullptr);
    EXPECT_NE(endless->FindAnimation("default"), nullptr);

    // A folder with a dot gives the kind after that dot: nothing is loaded.
    CDynamicObject* dotted = Load("assets/v1.2/m.dyn", Binary(0, 9, kAnims, kMaterials, kSquares));
    EXPECT_TRUE(dotted->GetObjects().empty());
    dotted->Update(1.0f);
    EXPECT_EQ(dotted->GetObjectBounds("", false).right, 0);
}

// Faces draw in ascending id order whatever order the file gives them in, and of two faces with
// one id the later stays; the drawn vertices then follow every frame step and blend.
TEST_F(MeshTest, FacesDrawInIdOrderAndALaterFaceOfTheSameIdReplacesTheFirst) {
    const std::string plain = Xml(0, 9, kAnims, kMaterials, {kSquares[1]});
    std::string shuffled = plain;
    const std::string faces = "<FACE id=\"0\" a=\"0\" b=\"1\" c=\"2\"/><FACE id=\"1\" a=\"0\" b=\"2\" c=\"3\"/>";
    shuffled.replace(shuffled.find(faces), faces.size(),
                     "<FACE id=\"7\" a=\"0\" b=\"2\" c=\"3\"/><FACE id=\"3\" a=\"1\" b=\"1\" c=\"1\"/>"
                     "<FACE id=\"3\" a=\"0\" b=\"1\" c=\"2\"/>");
    CDynamicObject* expected = Load("assets/plain.xml", plain, {{"interpol", "true"}});
    CDynamicObject* actual = Load("assets/shuffled.xml", shuffled, {{"interpol", "true"}});
    for (CDynamicObject* model : {expected, actual}) model->SetAnimation("idle");
    for (int step = 0; step < 6; ++step) {
        ASSERT_EQ(actual->GetObjects()[0]->GetVertexCount(), 6);
        for (int i = 0; i < 6; ++i) {
            const TVertex& e = Drawn(expected)[i];
            const TVertex& a = Drawn(actual)[i];
            EXPECT_EQ(a.x, e.x) << step << " " << i;
            EXPECT_EQ(a.y, e.y) << step << " " << i;
            EXPECT_EQ(a.u, e.u) << step << " " << i;
            EXPECT_EQ(a.v, e.v) << step << " " << i;
        }
        for (CDynamicObject* model : {expected, actual}) model->Update(0.02f);
    }
}
