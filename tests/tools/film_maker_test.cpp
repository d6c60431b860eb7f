// The film maker: its films read back through the game's own demuxer and decoder with the
// recipe's size, frame count and colours; its subtitle and frame-rate lists; its sound tracks
// as OGG files of the film's length; a recipe that does not read writes nothing.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ogg_writer.h"
#include "tests/tools/tool_runner.h"
#include "video/decode_driver.h"

using testing_support::TempDir;
using testing_support::WriteFile;
using tools_test::RunTool;

namespace {

struct SDecodedFilm {
    int width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> frames;  // B, G, R, A rows of width * 4 bytes
    // R, G, B of a pixel of a frame, as 0xRRGGBB.
    std::uint32_t Rgb(std::size_t frame, int x, int y) const {
        const std::uint8_t* p = &frames[frame][(static_cast<std::size_t>(y) * width + x) * 4];
        return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
};

SDecodedFilm Decode(const std::filesystem::path& path) {
    SDecodedFilm film;
    SVideoContext* context = VideoOpen(path.string().c_str(), &film.width, &film.height);
    if (context == nullptr) return film;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(film.width) * film.height * 4);
    while (film.frames.size() < 1000 && VideoDecodeFrame(context, buffer.data(), film.width * 4) != 0)
        film.frames.push_back(buffer);
    VideoClose(context);
    return film;
}

bool Near(std::uint32_t rgb, std::uint32_t expected, int tolerance = 10) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((rgb >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

}  // namespace

TEST(FilmMaker, MakesTheFilmsTheirSubtitlesFrameRatesAndSoundTracks) {
    TempDir dir;
    WriteFile(dir.Path() / "films.txt",
              "# two films\n"
              "film first 64 32 12 1\n"
              "sky 0 #ff0000 #0000ff\n"
              "sky 0.5 #00ff00 #00ff00\n"
              "disc 8 8 56 8 4 #ffffff\n"
              "band 24 #202020\n"
              "subtitle 0 1 first_line\n"
              "subtitle 1.5 2 a line as it is\n"
              "sound chord 440 660\n"
              "film second 32 16 24 0.5\n"
              "sky 0 #808080 #808080\n");
    const auto result = RunTool("film_maker", {(dir.Path() / "films.txt").string(), (dir.Path() / "out").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;

    // The first film: 12 frames of 64 x 32.
    const SDecodedFilm first = Decode(dir.Path() / "out/video/first.webm");
    ASSERT_EQ(first.width, 64);
    ASSERT_EQ(first.height, 32);
    ASSERT_EQ(first.frames.size(), 12u);
    // Its first frame: red at the top of the sky, blending to blue further down; the white disc
    // at its starting point; the band at the bottom.
    EXPECT_TRUE(Near(first.Rgb(0, 40, 0), 0xFF0000)) << std::hex << first.Rgb(0, 40, 0);
    EXPECT_TRUE(Near(first.Rgb(0, 40, 16), 0x7B0084)) << std::hex << first.Rgb(0, 40, 16);
    EXPECT_TRUE(Near(first.Rgb(0, 8, 8), 0xFFFFFF)) << std::hex << first.Rgb(0, 8, 8);
    EXPECT_TRUE(Near(first.Rgb(0, 40, 28), 0x202020)) << std::hex << first.Rgb(0, 40, 28);
    // From half a second on the sky holds its last keyframe, and the disc has moved to its end.
    EXPECT_TRUE(Near(first.Rgb(11, 20, 4), 0x00FF00)) << std::hex << first.Rgb(11, 20, 4);
    EXPECT_TRUE(Near(first.Rgb(11, 56, 8), 0xFFFFFF)) << std::hex << first.Rgb(11, 56, 8);
    EXPECT_TRUE(Near(first.Rgb(11, 8, 8), 0x00FF00)) << std::hex << first.Rgb(11, 8, 8);

    const SDecodedFilm second = Decode(dir.Path() / "out/video/second.webm");
    EXPECT_EQ(second.width, 32);
    EXPECT_EQ(second.frames.size(), 12u);

    // The lists the film window and the film model read.
    auto list = [&](const char* file) {
        std::vector<std::string> entries;
        TiXmlDocument document((dir.Path() / "out/video" / file).string());
        if (!document.LoadFile() || document.RootElement() == nullptr) return entries;
        for (const TiXmlElement* video = document.RootElement()->FirstChildElement("VIDEO"); video != nullptr;
             video = video->NextSiblingElement("VIDEO")) {
            const std::string name = video->Attribute("name") != nullptr ? video->Attribute("name") : "";
            if (const char* rate = video->Attribute("rate")) entries.push_back(name + "=" + rate);
            for (const TiXmlElement* line = video->FirstChildElement(); line != nullptr; line = line->NextSiblingElement())
                entries.push_back(name + ":" + line->Attribute("start_time") + "-" + line->Attribute("end_time") + ":" +
                                  line->Attribute("label"));
        }
        return entries;
    };
    EXPECT_EQ(list("subtitles.xml"), (std::vector<std::string>{"first:0-1:first_line", "first:1.5-2:a line as it is"}));
    EXPECT_EQ(list("framerate.xml"), (std::vector<std::string>{"first=12", "second=24"}));

    // The first film's sound track lasts as long as the film; the second has none.
    testing_support::SOggContents sound;
    ASSERT_TRUE(testing_support::ReadOggFile(dir.Path() / "out/sounds/first.ogg", sound));
    EXPECT_EQ(sound.channels, 1);
    EXPECT_NEAR(static_cast<double>(sound.Frames()) / sound.rate, 1.0, 0.01);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out/sounds/second.ogg"));
}

TEST(FilmMaker, ARecipeThatDoesNotReadWritesNothing) {
    const struct {
        const char* name;
        const char* recipe;
    } cases[] = {
        {"a shape before any film", "sky 0 #000000 #000000\n"},
        {"an odd picture size", "film odd 33 16 24 1\n"},
        {"a name that is no file name", "film ../up 32 16 24 1\n"},
        {"keyframes out of order", "film a 32 16 24 1\nsky 1 #000000 #000000\nsky 0.5 #000000 #000000\n"},
        {"the same film twice", "film a 32 16 24 1\nfilm a 32 16 24 1\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.Path() / "films.txt", c.recipe);
        const auto result = RunTool("film_maker", {(dir.Path() / "films.txt").string(), (dir.Path() / "out").string()});
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_NE(result.errors.find("film_maker"), std::string::npos) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out")) << c.name;
    }
}
