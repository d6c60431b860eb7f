// Clips: loading a clip file, its parts read at given times (key times in milliseconds, clocks in
// seconds), drawing by pixels, sounds started by keys, ends, the deciding part, loops and the end
// callback, the clip index from a folder scan and from the packed index, and damaged files.
#include <gtest/gtest.h>

#include <string>

#include "animation/clip.h"
#include "animation/path.h"
#include "foundation/vertex_buffer.h"
#include "media/archive_writer.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "media/sound_effect.h"
#include "tests/animation/clip_fixture.h"

namespace {

void ExpectPoint(const TVec2& actual, float x, float y, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

void ExpectColor(const TColor& color, std::uint32_t argb) { EXPECT_EQ(color.GetArgb(), argb); }

// Two image parts of two seconds each, the second looping with a tick at its start.
const char* const kEnds = R"(<Clip id="ends">
  <image id="once"><kp t="0" c="-1"/><kp t="2000" c="-1"/></image>
  <image id="loop" at="1"><kp t="0" c="-1"/><kp t="2000" c="-1"/><sd k="0" id="tick"/></image>
</Clip>)";

}  // namespace

TEST_F(ClipTest, AnImagePartTravelsItsPathAndChangesWithItsKeys) {
    WriteWalk();
    TClip clip;
    CountingCallBack ended;
    clip.SetCallBack(&ended);
    clip.Load("walk");
    // The path comes first in the file but after every image in the parts.
    ASSERT_EQ(clip.GetPartCount(), 2);
    auto* box = DynamicCast<CImageModel>(clip.FindPart("box"));
    auto* track = DynamicCast<EPath>(clip.FindPart("track"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(box->GetLength(), 2000.0f);
    EXPECT_TRUE(clip.GetTexture().IsValid());
    // The start positions of the parts' own curves: the box's (0, 0) and the path's (100, 100).
    ExpectPoint(clip.GetCenter(), 50, 50);
    // The "sd" at 500 ms names no key and is dropped.
    for (const auto& key : box->GetKeys()) EXPECT_NE(key->sound, "nowhere");

    struct SMoment {
        float step;     // seconds
        float x, y;     // position on the track
        float half;     // half the quad's side
        std::uint32_t color;
        float angle;
        const char* sound;
        std::size_t sounds;  // effects playing
    } moments[] = {
        {0.0f, 100, 200, 10.0f, 0xFFFFFFFFu, 0.0f, "", 0},    // a key at 0 does not fire at time 0
        {0.5f, 200, 200, 12.5f, 0xFFBFBFBFu, 0.25f, "step", 1},
        {0.5f, 300, 200, 15.0f, 0xFF7F7F7Fu, 0.5f, "", 1},
    };
    for (const SMoment& m : moments) {
        SCOPED_TRACE(m.x);
        clip.Update(m.step);
        const SClipKey& state = box->GetState();
        ExpectPoint(state.p, m.x, m.y);
        ExpectPoint(state.py[0], -m.half, -m.half);
        ExpectPoint(state.py[2], m.half, m.half);
        ExpectColor(state.c, m.color);
        EXPECT_FLOAT_EQ(state.a, m.angle);
        EXPECT_EQ(box->GetSound(), m.sound);
        EXPECT_EQ(clip.GetSounds().size(), m.sounds);
        const TVertex* vertices = box->GetVertexBuffer()->GetVertices();
        EXPECT_FLOAT_EQ(vertices[5].x, m.half);
        EXPECT_EQ(vertices[5].color.GetArgb(), m.color);
        EXPECT_EQ(ended.calls, 0);
    }
    ASSERT_EQ(clip.GetSounds().size(), 1u);
    EXPECT_NE(clip.GetSounds()[0]->GetChannel()->GetName().find("step"), std::string::npos);

    // Past the last key a part that does not loop stores its length (milliseconds) as its
    // clock (seconds), shows its last key and has ended.
    clip.Update(1.1f);
    EXPECT_EQ(box->GetTime(), 2000.0f);
    EXPECT_TRUE(box->IsEnded());
    ExpectPoint(box->GetState().p, 500, 200);
    ExpectColor(box->GetState().c, 0xFF000000u);
    EXPECT_TRUE(clip.IsFinished());
    EXPECT_EQ(ended.calls, 1);
    EXPECT_EQ(ended.last, 0);
    clip.Update(0.1f);
    EXPECT_EQ(ended.calls, 1);

    // Restart starts from time 0: the step key fires once more on the next step, not before.
    clip.Restart();
    EXPECT_FALSE(clip.IsFinished());
    EXPECT_EQ(box->GetTime(), 0.0f);
    ExpectPoint(box->GetState().p, 100, 200);
    EXPECT_EQ(box->GetSound(), "");
    clip.Update(0.25f);
    EXPECT_EQ(box->GetSound(), "step");
    ExpectPoint(box->GetState().p, 150, 200);

    clip.JumpToEnd();
    ExpectPoint(box->GetState().p, 500, 200);
    EXPECT_TRUE(box->IsEnded());
}

TEST_F(ClipTest, TheDrawnBoxMovesAlongThePath) {
    WriteWalk();
    TClip clip;
    clip.Load("walk");
    clip.Update(0.5f);
    const auto early = Drawn([&] { clip.Draw(); });
    EXPECT_EQ(Pixel(early, 200, 200), Grey(191));
    EXPECT_EQ(Pixel(early, 206, 196), Grey(191));
    EXPECT_EQ(Pixel(early, 300, 200), kBlack);
    EXPECT_EQ(Pixel(early, 220, 200), kBlack);

    clip.Update(0.5f);
    const auto later = Drawn([&] { clip.Draw(); });
    EXPECT_EQ(Pixel(later, 300, 200), Grey(127));
    EXPECT_EQ(Pixel(later, 310, 190), Grey(127));
    EXPECT_EQ(Pixel(later, 200, 200), kBlack);
    // The quad is turned by half a radian: its unturned corner region is empty.
    EXPECT_EQ(Pixel(later, 314, 186), kBlack);
}

TEST_F(ClipTest, PartsEndOrWrapAndTheDecidingPartEndsTheClip) {
    WriteClip("ends.xml", kEnds);
    WriteSound("tick");
    struct SCase {
        const char* name;
        int terminator;
        bool looped;
        bool finished;  // at 2.1 s
        int calls;
    } cases[] = {
        {"all parts decide: the looping part never ends", 0, false, false, 0},
        {"the first part decides", 1, false, true, 1},
        {"the second part decides, and never ends", 2, false, false, 0},
        {"a looped clip restarts without a call", 1, true, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TClip clip;
        CountingCallBack ended;
        clip.SetCallBack(&ended);
        clip.SetTerminator(c.terminator);
        clip.SetLooped(c.looped);
        clip.Load("ends");
        ASSERT_EQ(clip.GetPartCount(), 2);
        CClipModel* once = clip.FindPart("once");
        CClipModel* loop = clip.FindPart("loop");
        clip.Update(0.5f);
        EXPECT_EQ(loop->GetSound(), "tick");
        clip.Update(1.6f);
        EXPECT_EQ(clip.IsFinished(), c.finished);
        EXPECT_EQ(ended.calls, c.calls);
        EXPECT_FALSE(loop->IsEnded());
        if (c.looped) {
            // Restarted: every part back at 0.
            EXPECT_EQ(once->GetTime(), 0.0f);
            EXPECT_EQ(loop->GetTime(), 0.0f);
            continue;
        }
        EXPECT_EQ(once->GetTime(), 2000.0f);
        // The looping part wrapped to 0.1 s and its key at 0 fired again.
        EXPECT_FLOAT_EQ(loop->GetTime(), 0.1f);
        EXPECT_EQ(loop->GetSound(), "tick");
        clip.Update(1.0f);
        EXPECT_EQ(ended.calls, c.calls);
    }
}

TEST_F(ClipTest, PartsWithoutKeysShowTheirAttributesAndColoursAreArgbWords) {
    WriteClip("still.xml", R"(<Clip id="still">
  <image id="bare" p="30 40" py="-1 -2 3 -4 5 6 -7 8" c="-1" a="0.5" flip="3"/>
  <image id="fade"><kp t="0" c="16777215"/><kp t="1000" c="-16777216"/></image>
</Clip>)");
    TClip clip;
    CountingCallBack ended;
    clip.SetCallBack(&ended);
    clip.Load("still");
    CClipModel* bare = clip.FindPart("bare");
    CClipModel* fade = clip.FindPart("fade");
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(fade, nullptr);
    // Before any update the state is the attribute record.
    ExpectColor(bare->GetState().c, 0xFFFFFFFFu);
    EXPECT_EQ(bare->GetState().flipX, 1);
    EXPECT_EQ(bare->GetState().flipY, 1);
    EXPECT_TRUE(bare->IsEnded());

    clip.Update(0.5f);
    ExpectPoint(bare->GetState().p, 30, 40, 0.0f);
    ExpectPoint(bare->GetState().py[1], 3, -4, 0.0f);
    ExpectPoint(bare->GetState().py[3], -7, 8, 0.0f);
    // The attribute colour and angle do not enter the tracks: opaque black, angle 0.
    ExpectColor(bare->GetState().c, 0xFF000000u);
    EXPECT_EQ(bare->GetState().a, 0.0f);
    // White with alpha 0 to opaque black, halfway: every channel 127.
    ExpectColor(fade->GetState().c, 0x7F7F7F7Fu);
    EXPECT_EQ(ended.calls, 0);
    clip.Update(0.6f);
    ExpectColor(fade->GetState().c, 0xFF000000u);
    EXPECT_EQ(ended.calls, 1);
}

TEST_F(ClipTest, ColourWordsAreReadExactlyAsPartAttributesAndAsKeys) {
    struct SCase {
        const char* text;
        std::uint32_t argb;
    };
    const SCase cases[] = {
        {"0", 0x00000000u},          {"-1", 0xFFFFFFFFu},         {"16777215", 0x00FFFFFFu},
        {"-16777216", 0xFF000000u},  {"-2130706433", 0x80FFFFFFu}, {"2147483647", 0x7FFFFFFFu},
        {"4286578687", 0xFF7FFFFFu}, {"-2147483648", 0x80000000u},
    };
    std::string text = "<Clip id=\"words\">";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "<image id=\"w" + std::to_string(i) + "\" c=\"" + cases[i].text + "\"><kp t=\"0\" c=\"" + cases[i].text +
                "\"/></image>";
    WriteClip("words.xml", text + "</Clip>");
    TClip clip;
    clip.Load("words");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        CClipModel* part = clip.FindPart("w" + std::to_string(i));
        ASSERT_NE(part, nullptr);
        ExpectColor(part->GetBase().c, cases[i].argb);
        ASSERT_EQ(part->GetKeys().size(), 1u);
        ExpectColor(part->GetKeys()[0]->c, cases[i].argb);
        // The colour track gives the key's word back too.
        clip.Update(0.0f);
        ExpectColor(part->GetState().c, cases[i].argb);
    }
}

TEST_F(ClipTest, OfColourKeysThatShareATimeTheLastHoldsAtThatTime) {
    // Red, then green and blue at 500 ms, then black; white and then red at the end.
    WriteClip("keys.xml", R"(<Clip id="keys">
  <image id="mid"><kp t="0" c="-65536"/><kp t="500" c="-16711936"/><kp t="500" c="-16776961"/><kp t="1000" c="-16777216"/></image>
  <image id="end"><kp t="0" c="0"/><kp t="1000" c="-1"/><kp t="1000" c="-65536"/></image>
</Clip>)");
    TClip clip;
    clip.Load("keys");
    CClipModel* mid = clip.FindPart("mid");
    CClipModel* end = clip.FindPart("end");
    ASSERT_NE(mid, nullptr);
    ASSERT_NE(end, nullptr);
    clip.Update(0.0f);
    ExpectColor(mid->GetState().c, 0xFFFF0000u);
    clip.Update(0.5f);
    ExpectColor(mid->GetState().c, 0xFF0000FFu);
    clip.Update(0.25f);
    ExpectColor(mid->GetState().c, 0xFF00007Fu);  // halfway from blue to black
    clip.Update(0.25f);
    ExpectColor(end->GetState().c, 0xFFFF0000u);  // the part's last key, at its end
}

TEST_F(ClipTest, AnUnknownClipIsEmptyAndEndsAtItsFirstUpdate) {
    WriteWalk();
    TClip clip;
    CountingCallBack ended;
    clip.SetCallBack(&ended);
    clip.Load("missing");
    EXPECT_EQ(clip.GetPartCount(), 0);
    EXPECT_FALSE(clip.GetTexture().IsValid());
    ExpectPoint(clip.GetCenter(), 0, 0, 0.0f);
    clip.Update(0.0f);
    EXPECT_EQ(ended.calls, 1);
    clip.Update(0.1f);
    EXPECT_EQ(ended.calls, 1);
    clip.Draw();
}

TEST_F(ClipTest, TheClipIndexComesFromAScanOfTheClipsFolder) {
    WriteClip("a_first.xml", R"(<?xml version="1.0"?><!-- x --><Other id="no"/><Clip id="door"/><Clip id="later"/>)");
    WriteClip("b_second.xml", R"(<Clip id="door"/>)");
    WriteClip("c_none.xml", R"(<Particles id="none"/>)");
    WriteClip("d_notes.txt", R"(<Clip id="text"/>)");
    BuildClipIndex();
    const auto& index = GetClipIndex();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index.at("door"), "assets/clips/a_first.xml");
}

TEST_F(ClipTest, ThePackedIndexAndDocumentsAreUsedWhenTheyExist) {
    WriteWalk();
    TArchiveWriter writer;
    ASSERT_TRUE(writer.AddXmlFile("assets\\clips\\packed_walk.xml", (dir_.Path() / "assets/clips/walk.xml").string()));
    writer.AddClip("packed", "assets\\clips\\packed_walk.xml");
    DestroyResourceManager();
    std::filesystem::remove(dir_.Path() / "assets/clips/walk.xml");
    ASSERT_TRUE(writer.Write((dir_.Path() / "assets").string()));
    CreateResourceManager();
    ASSERT_TRUE(TResourceManager::Get()->IsXmlPacked());

    TClip clip;
    clip.Load("packed");
    EXPECT_EQ(GetClipIndex().size(), 1u);
    ASSERT_EQ(clip.GetPartCount(), 2);
    clip.Update(1.0f);
    ExpectPoint(clip.FindPart("box")->GetState().p, 300, 200);
}

TEST_F(ClipTest, DamagedClipRecordsLoadNothingOrLess) {
    WriteWalk();
    TXmlNode whole;
    whole.Load("assets/clips/walk.xml");
    std::uint8_t* copy = nullptr;
    whole.CopyTo(copy);
    const std::string bytes(reinterpret_cast<const char*>(copy), whole.GetDataSize());
    std::free(copy);
    ASSERT_GT(bytes.size(), 200u);

    struct SDamage {
        const char* name;
        std::string record;
        bool empty;
    } damages[] = {
        {"cut in the header", bytes.substr(0, 10), true},
        {"cut in the first part", bytes.substr(0, 120), true},
        {"cut before the end", bytes.substr(0, bytes.size() - 1), true},
        {"a child's size too large", [&] {
             std::string b = bytes;
             const std::size_t at = b.find("image") - 12 + 4;  // the image record's size field
             b[at] = '\x7F';
             b[at + 1] = '\x7F';
             return b;
         }(), false},
        {"an attribute length too large", [&] {
             std::string b = bytes;
             const std::size_t at = b.find("i_id") - 2;
             b[at] = '\xFF';
             b[at + 1] = '\x7F';
             return b;
         }(), false},
    };
    for (const SDamage& damage : damages) {
        SCOPED_TRACE(damage.name);
        ClearClipIndexesForTesting();
        TArchiveWriter writer;
        writer.AddXmlRecord("assets\\clips\\bad.xml", damage.record);
        writer.AddClip("bad", "assets\\clips\\bad.xml");
        DestroyResourceManager();
        ASSERT_TRUE(writer.Write((dir_.Path() / "assets").string()));
        CreateResourceManager();
        TClip clip;
        CountingCallBack ended;
        clip.SetCallBack(&ended);
        clip.Load("bad");
        if (damage.empty) {
            EXPECT_EQ(clip.GetPartCount(), 0);
        }
        EXPECT_LE(clip.GetPartCount(), 2);
        for (int i = 0; i < 3; ++i) clip.Update(1.0f);
        clip.Draw();
        EXPECT_EQ(ended.calls, 1);
    }
}

TEST_F(ClipTest, TruncatedTextClipFilesAreNotIndexed) {
    const std::string text = testing_support::ReadFile(testing_support::TestDataPath("animation/clips/walk.xml"));
    WriteClip("cut.xml", text.substr(0, text.find("<image") + 20));
    BuildClipIndex();
    EXPECT_TRUE(GetClipIndex().empty());
    TClip clip;
    clip.Load("walk");
    EXPECT_EQ(clip.GetPartCount(), 0);
}
