// Writes the seed corpus of every fuzz target, one folder per target under the folder given on
// the command line, with the project's own writers (binary buffers, binary XML, archives,
// profile records) and the test fixtures of the text formats.
#include <lodepng.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/binary.h"
#include "foundation/profile.h"
#include "foundation/profile_files.h"
#include "foundation/xml_node.h"
#include "media/archive_writer.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/film_writer.h"

namespace fs = std::filesystem;

namespace {

// Set once at the start of main; Seed writes below it, so no seed can be written before that.
fs::path seeds;

// The target names the folder and the name the file, so a repeated pair overwrites the earlier
// seed. Binary mode keeps line ends and zero bytes as they are.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(seeds / target);
    std::ofstream(seeds / target / name, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The relative path must not begin with a slash, since joining an absolute path would drop the
// data folder.
std::string Fixture(const std::string& relative) { return ReadAll(fs::path(VELMORA_TEST_DATA) / relative); }

// The length is passed explicitly because the buffer may hold zero bytes, at which a plain C
// string would end.
std::string Bytes(const SBinary& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}

// Children still open are folded in first; otherwise the size and the bytes could miss the last
// ones added. The string is a copy and outlives the node.
std::string Record(TXmlNode& node) {
    node.Finalize();
    return std::string(reinterpret_cast<const char*>(node.GetData()), node.GetDataSize());
}

// A root "file" with elements of both kinds of item, a filtered element and nesting.
std::string SampleRecord() {
    TXmlNode root("file");
    TXmlNode* scene = root.AddChild("SCENE");
    scene->SetAttribute("id", "hall");
    scene->SetAttributeInt("w", 1280);
    TXmlNode* mini = scene->AddChild("MINI");
    // B is filled in before the scene gets its next attribute, because that call folds MINI into
    // the scene's record.
    mini->AddChild("B")->SetContent("run()");
    scene->SetAttribute("after", "child");
    root.AddChild("CLIP")->SetAttribute("name", "x");
    return Record(root);
}

std::string Png(unsigned width, unsigned height) {
    // Four bytes for each pixel, all with the same value.
    std::vector<unsigned char> rgba(width * height * 4, 0x80);
    std::vector<unsigned char> png;
    lodepng::encode(png, rgba, width, height);
    return std::string(png.begin(), png.end());
}

// PNG stores numbers high byte first: 0x01020304 becomes 01 02 03 04. The framing of Join runs the
// other way round.
std::string Be32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return out;
}

// The length counts the data alone, while the CRC covers the type and the data. An empty IEND is
// therefore 12 bytes: length 0, four letters and the CRC.
std::string Chunk(const std::string& type, const std::string& data) {
    std::string body = type + data;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(static_cast<std::uint32_t>(crc));
}

// The IDAT bytes of a lodepng PNG of that size.
std::string ImageData(unsigned width, unsigned height) {
    const std::string png = Png(width, height);
    std::string data;
    // The walk starts behind the 8-byte signature and moves by 12 + length, the 12 being length,
    // type and CRC. Several IDAT chunks are joined, since together they form one compressed
    // stream.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // The cast to unsigned char stops a byte of 0x80 or more from being sign-extended and
        // filling the upper bits of the length.
        const std::uint32_t length = (std::uint32_t(static_cast<unsigned char>(png[at])) << 24) |
                                     (std::uint32_t(static_cast<unsigned char>(png[at + 1])) << 16) |
                                     (std::uint32_t(static_cast<unsigned char>(png[at + 2])) << 8) |
                                     static_cast<unsigned char>(png[at + 3]);
        if (png.compare(at + 4, 4, "IDAT") == 0) data += png.substr(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// Two frames: the full 4×4 image, then a 2×2 frame at (1, 1).
std::string Apng() {
    const std::string png = Png(4, 4);
    // IHDR takes 25 bytes: 4 for the length, 4 for the type, 13 of data and 4 for the CRC.
    std::string out = png.substr(0, 8) + png.substr(8, 25);  // signature and IHDR as written
    out += Chunk("acTL", Be32(2) + Be32(0));
    // The data comes to 26 bytes, five numbers and six single bytes. The explicit length 6 is
    // needed because the literal starts with a zero byte.
    auto control = [](std::uint32_t sequence, std::uint32_t w, std::uint32_t h, std::uint32_t x,
                      std::uint32_t y) {
        return Chunk("fcTL", Be32(sequence) + Be32(w) + Be32(h) + Be32(x) + Be32(y) +
                                 std::string("\x00\x01\x00\x0a\x00\x00", 6));
    };
    out += control(0, 4, 4, 0, 0);
    out += Chunk("IDAT", ImageData(4, 4));
    out += control(1, 2, 2, 1, 1);
    // fcTL and fdAT share one sequence, here 0, 1 and 2, and fdAT carries its number in front of
    // the image data. IDAT has none, so it does not use one up.
    out += Chunk("fdAT", Be32(2) + ImageData(2, 2));
    out += Chunk("IEND", "");
    return out;
}

// A small binary animator: a sprite model and an animation with one fading function.
std::string Animator() {
    // The fields have no names or tags here, so the order of the writes is the format. The comma
    // operator runs them from left to right, which arguments of one call would not promise. No
    // size prefix is added, because the animator_binary target attaches its input directly.
    SBinary w;
    auto byte = [&](std::uint8_t v) { w.Write(&v, 1); };
    // The float parameter matters: number(0) and number(4) have to write the four bytes of a
    // float, not of an int.
    auto number = [&](float v) { w.Write(&v, 4); };
    byte(1), byte(1), w.WriteString("back");
    byte(0), w.WriteString("back.png");
    for (float v : {10.0f, 20.0f, 2.0f, 0.5f, 0.25f}) byte(0), number(v);
    byte(0), byte(1), byte(1);
    byte(2), w.WriteString("show"), byte(0), w.WriteString("fade"), byte(1);
    byte(2), w.WriteString("fade"), byte(1), w.WriteString("back.trans"), byte(1), byte(1);
    byte(1), number(0), number(0), byte(1);
    byte(1), number(2), number(1), byte(0), number(0.25f);
    byte(0);
    byte(1), number(0.5f), byte(0), w.WriteString("early");
    byte(1), w.WriteString("back.scale"), byte(1), byte(1), number(4);
    byte(0);
    byte(0);
    return Bytes(w);
}

// A small binary mesh descriptor: one looping animation, one material with an opacity track,
// one two-face object with two frames, a sound effect and an event on it.
std::string MeshDescriptor() {
    SBinary w;
    auto i32 = [&](std::int32_t v) { w.WriteInt(v); };
    auto f32 = [&](float v) { w.Write(&v, 4); };
    auto u8 = [&](std::uint8_t v) { w.Write(&v, 1); };
    i32(0), i32(1), i32(1), i32(1), i32(1);
    w.WriteString("walk"), i32(0), i32(1), u8(1), w.WriteString("");
    i32(1), w.WriteString("images/mesh.png"), i32(2), w.WriteWord(255), w.WriteWord(128);
    w.WriteString("body"), i32(1), f32(10), f32(10), f32(0);
    i32(4);
    // The low bit of i picks the column and the next bit the row, giving (0,0), (10,0), (0,10) and
    // (10,10). The two words follow the same corners with 0 or 1000, so i = 3 writes 10, 10, 1000,
    // 1000.
    for (int i = 0; i < 4; ++i) f32(10.0f * (i & 1)), f32(10.0f * (i >> 1)), w.WriteWord((i & 1) * 1000), w.WriteWord((i >> 1) * 1000);
    // Two triangles over those four corners, 0-1-3 and 0-3-2. The indices have to stay below the
    // vertex count of 4.
    i32(2), i32(0), i32(1), i32(3), i32(0), i32(3), i32(2);
    i32(2), u8(1);
    // The second frame is the first moved right by one: x runs over 0 and 10 when k is 0, and over
    // 1 and 11 when k is 1.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i) f32(10.0f * (i & 1) + k), f32(10.0f * (i >> 1));
    i32(1), w.WriteString("sound"), w.WriteString("step"), w.WriteString("step");
    i32(2), w.WriteString("sound"), w.WriteString("step"), i32(1), w.WriteString(""), i32(1);
    // The leading zero byte is built by count, since a literal "\0" would turn into an empty
    // string. The XML seed starts with \x01 in the same place.
    return std::string(1, '\0') + Bytes(w);
}

// The object's meterial_id matches the material's id, and its second frame lists one vertex where
// the first lists three. The text is turned into a string without a length, so it must hold no
// zero byte.
const char kMeshXml[] =
    "\x01<DYNAMIC><SCENE first_frame=\"0\" last_frame=\"1\"/><ANIMATION name=\"a\" start=\"0\" end=\"1\"/>"
    "<MATERIAL id=\"1\" texture=\"images/mesh.png\"><FRAME id=\"0\" trans=\"200\"/></MATERIAL>"
    "<OBJECT id=\"body\" meterial_id=\"1\" x=\"5\" y=\"5\" z=\"1\"><OBJDEF>"
    "<FACE id=\"0\" a=\"0\" b=\"1\" c=\"2\"/><VERTEX id=\"0\" x=\"0\" y=\"0\" unwrap_x=\"0\" unwrap_y=\"0\"/>"
    "<VERTEX id=\"1\" x=\"10\" y=\"0\" unwrap_x=\"0\" unwrap_y=\"1\"/><VERTEX id=\"2\" x=\"0\" y=\"10\" unwrap_x=\"1\" unwrap_y=\"0\"/>"
    "</OBJDEF><FRAME id=\"0\"><VERTEX x=\"0\" y=\"0\"/><VERTEX x=\"10\" y=\"0\"/><VERTEX x=\"0\" y=\"10\"/></FRAME>"
    "<FRAME id=\"1\"><VERTEX x=\"1\" y=\"0\"/></FRAME></OBJECT></DYNAMIC>";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    // Has to come before the first Seed call.
    seeds = argv[1];

    {
        // Small films: picture track first, audio track first, raw frame records.
        using namespace testing_support;
        // The same encoded frames go into all three films, so these differ only in their
        // container. The width and height set below repeat the size encoded here.
        const std::vector<std::string> frames = EncodeFrames(32, 16, GreyRamp(3));
        SWebmOptions webm;
        webm.width = 32;
        webm.height = 16;
        webm.framesPerCluster = 2;
        Seed("film_demuxer", "video.webm", WebmBytes(frames, webm));
        webm.audioFirst = true;
        Seed("film_demuxer", "audio_first.webm", WebmBytes(frames, webm));
        Seed("film_demuxer", "raw.vp8", RawBytes(frames));
    }

    SBinary typed;
    typed.WriteString("");
    typed.WriteString("abc");
    typed.WriteWord(0x1234);
    typed.WriteInt(-5);
    Seed("binary", "typed", Bytes(typed));
    // The binary target also loads its input as a file with a size prefix: 3 in four bytes, low
    // byte first, then three bytes of content. The length 4 keeps the zero bytes of the prefix.
    Seed("binary", "prefixed", std::string("\x03\x00\x00\x00", 4) + "abc");

    const std::string record = SampleRecord();
    Seed("binary_xml", "record", record);
    // Cuts off the root's header, 12 + 5 + 2 bytes for the name "file", leaving the body that
    // InitRawFile expects.
    Seed("binary_xml", "xmla_body", record.substr(19));

    for (const char* fixture : {"xml/conversion.xml", "strings/strings.xml", "atlas/batch.xml",
                                "atlas/layers.xml", "animation/forms.xml"}) {
        // Only the last part of the path is kept, so fixtures from different folders need
        // different file names.
        Seed("text_xml", fs::path(fixture).filename().string(), Fixture(fixture));
    }
    Seed("text_xml", "declared.xml",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><A k=\"&amp;&#x20AC;\">"
         "<![CDATA[<x>]]><B/>text</A>");

    TProfile profile("default");
    profile.ints = {{"a", 1}, {"b", 2}};
    profile.floats = {{"x", 0.5f}};
    profile.strings = {{"s", "hi"}};
    auto binary = std::make_unique<SBinary>();
    binary->Write("\x01\x02", 2);
    // The profile takes over the buffer, and binary is null from here on.
    profile.binaries.emplace("q", std::move(binary));
    Seed("profile", "records", ProfileRecords(profile));

    Seed("string_table", "strings.xml", Fixture("strings/strings.xml"));

    // A scratch folder for the writer's output files. It is removed again below, whether or not
    // writing worked, so that it does not stay among the target folders.
    const fs::path archive = seeds / "archive_work";
    fs::create_directories(archive);
    TArchiveWriter writer;
    writer.AddXmlRecord("a.xml", record);
    writer.AddXmlRecord("quests\\b.xml", record);
    writer.AddMesh("assets\\d.dyn", "mesh bytes");
    writer.AddPng("images\\c.png", Png(3, 2), 3, 2);
    writer.AddFile("assets\\e.bin", "EEE");
    writer.AddClip("intro", "clips\\intro.xml");
    writer.AddParticle("smoke", "particles\\smoke.xml");
    if (writer.Write(archive.string())) {
        // Join stores lengths but no names, so a part is known only by its position and this order
        // must stay fixed. A file that was not written becomes an empty part and keeps the later
        // ones in place.
        std::vector<std::string> parts;
        for (const char* file : {"globalxml.dat", "globaldyn.dat", "global.dat", "global1.dat",
                                 "cmap.dat", "pmap.dat"})
            parts.push_back(ReadAll(archive / file));
        Seed("packed_archive", "archive", fuzz_support::Join(parts));
    }
    fs::remove_all(archive);

    Seed("image_size", "image.png", Png(5, 3));
    Seed("image_size", "image.jpg", Fixture("d3d9/red_blue.jpg"));

    Seed("apng", "two_frames.png", Apng());

    // The atlas target writes the first part to batch.xml and the second to layers.xml, so the
    // order matters.
    Seed("atlas", "atlas", fuzz_support::Join({Fixture("atlas/batch.xml"), Fixture("atlas/layers.xml")}));

    for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_TEST_DATA) / "animation"))
        if (entry.is_regular_file()) Seed("animator_xml", entry.path().filename().string(), ReadAll(entry.path()));
    Seed("animator_binary", "forms.ban", Animator());
    Seed("mesh_descriptor", "mesh.dyn", MeshDescriptor());
    Seed("mesh_descriptor", "mesh.xml", kMeshXml);

    Seed("clip_particle", "sparks.xml", Fixture("ambient/sparks.xml"));
    {
        TXmlNode particles("Particles");
        TXmlNode* particle = particles.AddChild("particle");
        // The list is a temporary that lives until the loop ends. The values are text, numbers
        // included, because SetAttribute takes strings.
        for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
                 {"id", "sparks"}, {"emission", "40"}, {"max_life_particles", "8"}, {"life_time_min", "100"},
                 {"life_time_max", "900"}, {"grav_min", "10"}, {"grav_max", "30"}, {"flags", "36503552"},
                 {"size", "1 2 0 0 0.5"}, {"spin", "0 1 2 0 1"}, {"emiter_size", "0 0"}, {"start_color", "-1"}})
            particle->SetAttribute(name, value);
        // The clip_particle target reads each input both as text and as a record. The XML fixture
        // above serves the first way and this record the second.
        Seed("clip_particle", "sparks.xmlb", Record(particles));
    }
    return 0;
}
