// The data-set makers: demo_art's pictures hold the shapes its recipe draws and its sounds the
// tones it synthesises; string_sheet's table reads back through the game's string table; a
// recipe or a text list that does not read writes nothing.
#include <gtest/gtest.h>

#include <lodepng.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/string_table.h"
#include "tests/support/ogg_writer.h"
#include "tests/tools/tool_runner.h"

using testing_support::TempDir;
using testing_support::WriteFile;
using tools_test::RunTool;

namespace {

struct SPicture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* At(unsigned x, unsigned y) const { return &rgba[(y * width + x) * 4]; }
};

SPicture ReadPicture(const std::filesystem::path& path) {
    SPicture picture;
    if (lodepng::decode(picture.rgba, picture.width, picture.height, path.string()) != 0) picture = {};
    return picture;
}

}  // namespace

TEST(DemoArt, DrawsTheRecipeShapesOverEachOtherAndWritesTheSound) {
    TempDir dir;
    WriteFile(dir.Path() / "art.txt",
              "# a comment line\n"
              "picture views/hall/back.png 40 20\n"
              "  gradient #000000 #ff0000\n"
              "  rect 2 2 4 4 #00ff00\n"
              "  circle 30 10 5 #0000ff80\n"
              "picture loose/cursors/dot.png 8 8\n"
              "  frame 0 0 8 8 1 #ffffff\n"
              "picture words.png 120 40\n"
              "  text 60 20 24 #ffffff /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf Play now\n"
              "sound sounds/beep.ogg 0.5 tone 440\n");
    const auto result = RunTool("demo_art", {(dir.Path() / "art.txt").string(), (dir.Path() / "out").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;

    const SPicture back = ReadPicture(dir.Path() / "out/views/hall/back.png");
    ASSERT_EQ(back.width, 40u);
    ASSERT_EQ(back.height, 20u);
    // The gradient runs from black at the top row to red at the bottom row, opaque.
    EXPECT_EQ(back.At(20, 0)[0], 0);
    EXPECT_EQ(back.At(20, 19)[0], 255);
    EXPECT_EQ(back.At(20, 19)[3], 255);
    // The rectangle covers its pixels and not the next one.
    EXPECT_EQ(back.At(3, 3)[1], 255);
    EXPECT_EQ(back.At(6, 3)[1], 0);
    // The half-transparent circle blends with the gradient under it.
    const unsigned char* centre = back.At(30, 10);
    EXPECT_NEAR(centre[2], 128, 2);
    EXPECT_GT(centre[0], 40);
    EXPECT_EQ(back.At(36, 10)[2], 0);

    const SPicture dot = ReadPicture(dir.Path() / "out/loose/cursors/dot.png");
    EXPECT_EQ(dot.At(0, 4)[3], 255);
    EXPECT_EQ(dot.At(4, 4)[3], 0);

    // The words are inked around the centre and nowhere near the corners.
    const SPicture words = ReadPicture(dir.Path() / "out/words.png");
    int inked = 0, leftmost = 120, rightmost = 0;
    for (unsigned y = 0; y < words.height; ++y)
        for (unsigned x = 0; x < words.width; ++x)
            if (words.At(x, y)[3] > 128) {
                ++inked;
                leftmost = std::min(leftmost, static_cast<int>(x));
                rightmost = std::max(rightmost, static_cast<int>(x));
            }
    EXPECT_GT(inked, 100);
    EXPECT_NEAR((leftmost + rightmost) / 2.0, 60.0, 3.0);
    EXPECT_EQ(words.At(0, 0)[3], 0);

    testing_support::SOggContents sound;
    ASSERT_TRUE(testing_support::ReadOggFile(dir.Path() / "out/sounds/beep.ogg", sound));
    EXPECT_EQ(sound.channels, 1);
    EXPECT_NEAR(static_cast<double>(sound.Frames()) / sound.rate, 0.5, 0.01);
    // A 440 Hz tone crosses zero about 880 times a second (counted in its middle, away from the
    // fades).
    int crossings = 0;
    const std::size_t from = sound.samples.size() / 4, to = sound.samples.size() / 2;
    for (std::size_t i = from + 1; i < to; ++i)
        if ((sound.samples[i - 1] < 0) != (sound.samples[i] < 0)) ++crossings;
    EXPECT_NEAR(crossings / (static_cast<double>(to - from) / sound.rate), 880.0, 20.0);
}

TEST(DemoArt, TransparentPixelsBesideAShapeCarryItsColourAndAGradientCanFillABand) {
    TempDir dir;
    WriteFile(dir.Path() / "art.txt",
              "picture puff.png 32 32\n"
              "  circle 16 16 6 #4080c080\n"
              "picture band.png 4 10\n"
              "  gradient #ffffff00 #ffffffff 2 5\n");
    const auto result = RunTool("demo_art", {(dir.Path() / "art.txt").string(), (dir.Path() / "out").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;

    // Next to the circle's soft edge, and one pixel further out, the pixels show nothing but
    // carry the circle's colour, so filtering does not darken the edge; far away they stay black.
    const SPicture puff = ReadPicture(dir.Path() / "out/puff.png");
    ASSERT_EQ(puff.width, 32u);
    for (unsigned x : {22u, 23u}) {
        SCOPED_TRACE(x);
        const unsigned char* p = puff.At(x, 16);
        EXPECT_EQ(p[3], 0);
        EXPECT_NEAR(p[0], 0x40, 2);
        EXPECT_NEAR(p[1], 0x80, 2);
        EXPECT_NEAR(p[2], 0xC0, 2);
    }
    EXPECT_EQ(puff.At(16, 16)[3], 0x80);
    EXPECT_EQ(puff.At(0, 0)[0] + puff.At(0, 0)[1] + puff.At(0, 0)[2] + puff.At(0, 0)[3], 0);

    // The band's rows 2 to 6 run from clear to opaque; the rows above and below stay clear.
    const SPicture band = ReadPicture(dir.Path() / "out/band.png");
    const int alphas[10] = {0, 0, 0, 64, 128, 191, 255, 0, 0, 0};
    for (unsigned y = 0; y < 10; ++y) EXPECT_NEAR(band.At(1, y)[3], alphas[y], 1) << y;

    WriteFile(dir.Path() / "bad.txt", "picture b.png 4 10\n  gradient #ffffff00 #ffffffff 8 5\n");
    EXPECT_NE(RunTool("demo_art", {(dir.Path() / "bad.txt").string(), (dir.Path() / "out2").string()}).exitCode, 0);
}

TEST(DemoArt, ABackgroundIsWrittenAsTheFrontPictureAndTheTurnedRightStrip) {
    TempDir dir;
    WriteFile(dir.Path() / "art.txt",
              "picture scenes/hall/back.png 1280 768 background\n"
              "  fill #000000\n"
              "  rect 1000 10 4 4 #00ff00\n"
              "  rect 1100 10 4 4 #ff0000\n");
    const auto result = RunTool("demo_art", {(dir.Path() / "art.txt").string(), (dir.Path() / "out").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const SPicture front = ReadPicture(dir.Path() / "out/scenes/hall/back.png");
    ASSERT_EQ(front.width, 1024u);
    ASSERT_EQ(front.height, 768u);
    EXPECT_EQ(front.At(1001, 11)[1], 255);
    const SPicture strip = ReadPicture(dir.Path() / "out/scenes/hall/back+.png");
    ASSERT_EQ(strip.width, 768u);
    ASSERT_EQ(strip.height, 256u);
    // Screen (1101, 11) lies at u = 767 - 11, v = 1101 - 1024 in the turned strip.
    EXPECT_EQ(strip.At(756, 77)[0], 255);
    EXPECT_EQ(strip.At(11, 77)[0], 0);
}

TEST(DemoArt, ARecipeThatDoesNotReadWritesNothing) {
    const char* const bad[] = {
        "picture a.png 10 10\n  rect 1 1 #ff0000\n",           // a missing number
        "picture a.png 10 10\n  circle 5 5 3 red\n",           // a colour that is not #rrggbb
        "rect 0 0 1 1 #ffffff\n",                              // drawing before any picture
        "picture ../a.png 10 10\n",                            // climbs out of the out folder
        "picture /tmp/a.png 10 10\n",                          // absolute
        "picture a.png 0 10\n",                                // no size
        "picture a.png 4 4\nsound b.ogg 1 whistle 3\n",        // an unknown sound kind
        "picture a.png 4 4\n  polygon #ffffff 1 1 2 2\n",      // a polygon of two points
        "picture a.png 640 480 background\n",                  // a background of another size
        "picture a.png 40 40\n  text 20 20 12 #ffffff /nonexistent.ttf Hi\n",  // no such font
    };
    for (const char* recipe : bad) {
        TempDir dir;
        WriteFile(dir.Path() / "art.txt", recipe);
        const auto result = RunTool("demo_art", {(dir.Path() / "art.txt").string(), (dir.Path() / "out").string()});
        EXPECT_EQ(result.exitCode, 1) << recipe;
        EXPECT_NE(result.errors.find("line"), std::string::npos) << recipe;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out")) << recipe;
    }
}

TEST(StringSheet, TheTableReadsBackThroughTheGameStringTable) {
    TempDir dir;
    WriteFile(dir.Path() / "texts.txt",
              "# the menu\n"
              "play_caption = Play\n"
              "\n"
              "question =   Quit the game? <b>Sure</b> & \"certain\"  \n"
              "two_lines = first\\nsecond\n"
              "alias = #play_caption\n"
              "accented = Zoë\n");
    std::filesystem::create_directories(dir.Path() / "game/assets");
    const auto result = RunTool("string_sheet", {(dir.Path() / "texts.txt").string(),
                                                 (dir.Path() / "game/assets/strings.xml").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;

    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path() / "game");
    TStringTable table;
    table.Load();
    std::filesystem::current_path(previous);
    EXPECT_EQ(table.GetString("play_caption"), "Play");
    EXPECT_EQ(table.GetString("question"), "Quit the game? <b>Sure</b> & \"certain\"");
    EXPECT_EQ(table.GetString("two_lines"), "first\nsecond");
    EXPECT_EQ(table.GetString("alias"), "Play");
    EXPECT_EQ(table.GetString("accented"), "Zo\xC3\xAB");
}

TEST(StringSheet, ABadLineOrATwiceGivenIdWritesNothing) {
    for (const char* texts : {"no equals sign here\n", "two words = text\n", " = no id\n", "a = 1\na = 2\n"}) {
        TempDir dir;
        WriteFile(dir.Path() / "texts.txt", texts);
        const auto result =
            RunTool("string_sheet", {(dir.Path() / "texts.txt").string(), (dir.Path() / "strings.xml").string()});
        EXPECT_EQ(result.exitCode, 1) << texts;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "strings.xml")) << texts;
    }
}
