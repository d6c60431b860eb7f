// The atlas builder: its batch pictures and files load as an atlas whose items hold, and draw,
// the loose pictures' pixels; its layers come from the layout list; bad input writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "media/atlas.h"
#include "media/sprite.h"
#include "tests/media/texture_fixture.h"
#include "tests/tools/tool_runner.h"

using tools_test::RunTool;

namespace {

// Ends in a slash because picture names are appended to it directly, as in kFolder + "batch.png".
const std::string kFolder = "assets/dialogs/made/";

// A picture whose every pixel tells which picture and where: red = x, green = y, blue = seed,
// alpha opaque except for one transparent texel at (1, 0).
TextureTest::Pixels Picture(int width, int height, unsigned char seed) {
    TextureTest::Pixels rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(y), seed,
                                     static_cast<unsigned char>(x == 1 && y == 0 ? 0 : 255)});
    return rgba;
}

// Turns four RGBA bytes into the 0xAARRGGBB form in which texels and target pixels are read back.
// With seed 10, the pixel at (2, 3) becomes 0xFF02030A. The width is the picture's own, since it
// sets the length of a row.
DWORD ArgbOf(const TextureTest::Pixels& rgba, int width, int x, int y) {
    const unsigned char* p = &rgba[(y * width + x) * 4];
    return (DWORD(p[3]) << 24) | (DWORD(p[0]) << 16) | (DWORD(p[1]) << 8) | p[2];
}

// Describes a picture well enough to make it twice: once as the PNG that the tool reads, and again
// as the pixels expected in the atlas.
struct SSource {
    std::string id;
    int width, height;
    unsigned char seed;
};

// Lays out loose pictures and the output folder inside the test's directory and runs the builder
// on them. Tests then load the result through GetAtlas, as the program would.
class AtlasBuilderTest : public TextureTest {
protected:
    std::filesystem::path Loose() const { return dir_.Path() / "loose"; }
    std::filesystem::path Out() const { return dir_.Path() / kFolder; }
    void WriteSources(const std::vector<SSource>& sources) {
        for (const SSource& s : sources)
            Write("loose/" + s.id + ".png", EncodePng(Picture(s.width, s.height, s.seed), s.width, s.height));
    }
    // Runs the tool with the two folders followed by any further options, and returns its exit
    // code. The path cache is cleared after the run because the tool has just changed the files on
    // disk.
    int Build(std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {Loose().string(), Out().string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const int code = RunTool("atlas_builder", arguments).exitCode;
        ClearNativePathCache();
        return code;
    }
};

// Each seed is different, so a texel taken from the wrong picture shows in its blue value. The
// sizes are mixed on purpose for packing, down to a single texel.
const std::vector<SSource> kSources = {
    {"door", 40, 64, 10}, {"key", 13, 7, 20}, {"lamp", 30, 31, 30}, {"panel", 100, 20, 40}, {"dot", 1, 1, 50},
};

TEST_F(AtlasBuilderTest, ItemsHoldTheLoosePicturesPixelsAndDrawThem) {
    WriteSources(kSources);
    // The item count below equals the number of pictures only if this file is passed over.
    Write("loose/notes.txt", "not a picture");
    ASSERT_EQ(Build(), 0);
    EXPECT_FALSE(std::filesystem::exists(Out() / "layers.xml"));  // no layout list, no layers

    TAtlas* atlas = GetAtlas(kFolder);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetItems().size(), kSources.size());
    TTexture* batch = nullptr;
    // Filled in the order of kSources, so the same index finds a picture and its place in the
    // batch.
    std::vector<TRect> rects;
    for (const SSource& s : kSources) {
        SCOPED_TRACE(s.id);
        TAtlasItem* item = atlas->FindItem(s.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->path, kFolder + "batch.png");
        // The right and bottom edges are exclusive, so their difference from left and top is the
        // size itself.
        EXPECT_EQ(item->rect.right - item->rect.left, s.width);
        EXPECT_EQ(item->rect.bottom - item->rect.top, s.height);
        TTexture* texture = item->texture.Get();
        ASSERT_NE(texture, nullptr);
        if (batch == nullptr) batch = texture;
        EXPECT_EQ(texture, batch);  // one batch picture holds them all
        rects.push_back(item->rect);
    }
    // A power-of-two picture loaded as it is (no widening), its size as batch.xml says.
    ASSERT_NE(batch, nullptr);
    const int width = batch->GetWidth();
    const int height = batch->GetHeight();
    // A power of two has a single bit set, so this gives 0: 128 & 127 is 0, while 100 & 99 is 96.
    EXPECT_EQ(width & (width - 1), 0);
    EXPECT_EQ(height & (height - 1), 0);
    EXPECT_LE(width, 256);
    EXPECT_EQ(batch->GetUsedRect().right, 0);

    // Texel for texel, and no two items overlap or touch.
    const std::vector<DWORD> texels = Texels(batch);
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < kSources.size(); ++i) {
        const SSource& s = kSources[i];
        const Pixels rgba = Picture(s.width, s.height, s.seed);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                ASSERT_EQ(texels[(rects[i].top + y) * width + rects[i].left + x], ArgbOf(rgba, s.width, x, y))
                    << s.id << " " << x << "," << y;
        for (std::size_t j = i + 1; j < kSources.size(); ++j) {
            // The comparison is strict because the edges are exclusive: a right edge of 40 beside
            // a left edge of 40 would touch. A gap along one axis is enough to keep two items
            // apart.
            const bool apart = rects[i].right < rects[j].left || rects[j].right < rects[i].left ||
                               rects[i].bottom < rects[j].top || rects[j].bottom < rects[i].top;
            EXPECT_TRUE(apart) << s.id << " and " << kSources[j].id;
        }
    }

    // A sprite of the "door" item draws the door's pixels, one texel per screen pixel.
    TAtlasItem* door = atlas->FindItem("door");
    TSprite sprite;
    sprite.SetTexture(door->texture);
    sprite.SetSourceRect(door->rect.left, door->rect.top, door->rect.right, door->rect.bottom);
    // The position is the sprite's centre, so the 40 x 64 door covers x from 280 to 319 and y from
    // 168 to 231. That is where the offsets 300 - 20 and 200 - 32 below come from.
    sprite.SetPosition(300, 200);
    sprite.UpdateVertices();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    SetPixelTransforms();
    ASSERT_TRUE(sprite.Draw());
    const std::vector<DWORD> drawn = TargetPixels();
    const Pixels rgba = Picture(40, 64, 10);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 40; ++x) {
            // The transparent texel must leave the cleared background showing.
            const DWORD want = x == 1 && y == 0 ? kBlack : ArgbOf(rgba, 40, x, y);
            ASSERT_EQ(drawn[(200 - 32 + y) * kWidth + 300 - 20 + x], want) << x << "," << y;
        }
}

TEST_F(AtlasBuilderTest, AnItemStretchedOverABrightBackgroundHasNoDarkFringe) {
    // A grey square, drawn four times its size with linear filtering over white: its edge blends
    // into the gap beside it, which must carry its colour, not transparent black.
    constexpr DWORD kGrey = 0xFF9A9A9Au, kWhite = 0xFFFFFFFFu;
    Pixels square;
    for (int i = 0; i < 8 * 8; ++i) square.insert(square.end(), {0x9A, 0x9A, 0x9A, 0xFF});
    Write("loose/grey.png", EncodePng(square, 8, 8));
    WriteSources({{"other", 8, 8, 200}});
    ASSERT_EQ(Build(), 0);
    TAtlas* atlas = GetAtlas(kFolder);
    ASSERT_NE(atlas, nullptr);
    TAtlasItem* grey = atlas->FindItem("grey");
    ASSERT_NE(grey, nullptr);
    TSprite sprite;
    sprite.SetTexture(grey->texture);
    sprite.SetSourceRect(grey->rect.left, grey->rect.top, grey->rect.right, grey->rect.bottom);
    // Eight texels at scale 4 make 32 pixels, so the square covers 84 to 115 on both axes. The
    // scan from 80 to 119 takes in its edges and some white around it.
    sprite.SetPosition(100, 100);
    sprite.SetScale(4, 4);
    sprite.UpdateVertices();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kWhite, 1.0f, 0);
    SetPixelTransforms();
    ASSERT_TRUE(sprite.Draw());
    const std::vector<DWORD> drawn = TargetPixels();
    int greyPixels = 0;
    for (int y = 80; y < 120; ++y)
        for (int x = 80; x < 120; ++x) {
            const DWORD pixel = drawn[y * kWidth + x];
            // One channel is enough, as grey and white are both neutral. A blend of the two stays
            // between 0x9A and 0xFF, so a lower value means that something darker was mixed in.
            EXPECT_GE(pixel & 0xFF, kGrey & 0xFF) << x << "," << y;
            if (pixel == kGrey) ++greyPixels;
        }
    // The square covers 32 x 32 = 1024 pixels. Requiring many of them to be exactly grey keeps a
    // blank white target from passing.
    EXPECT_GT(greyPixels, 400);
}

TEST_F(AtlasBuilderTest, PicturesBeyondOneBatchGoIntoFurtherBatchPictures) {
    // Two 60-pixel squares side by side take 120 of 128 pixels, which leaves 8 for gaps and no
    // room for the 20-pixel one.
    WriteSources({{"a", 60, 60, 1}, {"b", 60, 60, 2}, {"c", 60, 60, 3}, {"d", 20, 20, 4}, {"e", 60, 60, 5}});
    ASSERT_EQ(Build({"--max-side", "128", "--name", "sheet"}), 0);
    TAtlas* atlas = GetAtlas(kFolder);
    ASSERT_NE(atlas, nullptr);
    std::map<std::string, int> perPicture;
    for (const auto& [id, item] : atlas->GetItems()) {
        ++perPicture[item.path];
        ASSERT_NE(item.texture.Get(), nullptr) << id;
        EXPECT_LE(item.texture.Get()->GetWidth(), 128);
        EXPECT_LE(item.texture.Get()->GetHeight(), 128);
        EXPECT_LE(item.rect.right, item.texture.Get()->GetWidth());
        EXPECT_LE(item.rect.bottom, item.texture.Get()->GetHeight());
    }
    EXPECT_EQ(atlas->GetItems().size(), 5u);
    // Four 60-pixel squares with their gaps fill 128 x 128; the small one goes on.
    EXPECT_EQ(perPicture.size(), 2u);
    EXPECT_EQ(perPicture[kFolder + "sheet.png"], 4);
    EXPECT_EQ(perPicture[kFolder + "sheet_2.png"], 1);
    EXPECT_EQ(atlas->FindItem("d")->path, kFolder + "sheet_2.png");
    // The last sheet shrinks to what it holds: 32 is the smallest power of two that fits 20
    // pixels.
    EXPECT_EQ(atlas->FindItem("d")->texture.Get()->GetWidth(), 32);
    EXPECT_EQ(Build({"--max-side", "32"}), 1);  // a picture larger than the largest side
}

TEST_F(AtlasBuilderTest, FullPagesAreTheLargestSideSquareWhateverTheyHold) {
    WriteSources({{"a", 60, 60, 1}, {"b", 60, 60, 2}, {"c", 60, 60, 3}, {"d", 20, 20, 4}, {"e", 60, 60, 5}});
    // With the same pictures as in the test above, "d" again lands on the second sheet. Its page
    // was 32 wide there and must be 128 here.
    ASSERT_EQ(Build({"--full-pages", "--max-side", "128"}), 0);
    TAtlas* atlas = GetAtlas(kFolder);
    ASSERT_NE(atlas, nullptr);
    for (const char* id : {"a", "d"}) {
        ASSERT_NE(atlas->FindItem(id), nullptr) << id;
        EXPECT_EQ(atlas->FindItem(id)->texture.Get()->GetWidth(), 128) << id;
        EXPECT_EQ(atlas->FindItem(id)->texture.Get()->GetHeight(), 128) << id;
    }
}

TEST_F(AtlasBuilderTest, TheLayoutListBecomesLayersInItsOrder) {
    WriteSources(kSources);
    // The list mixes a comment, a blank line and a Windows line ending, none of which may add a
    // layer or spoil a name. An entry without a size takes its picture's, so "door 100 50" ends at
    // 140, 114. One with a size needs no picture: "title" has none.
    Write("layout.txt",
          "# the dialog's layout\n"
          "door 100 50\r\n"
          "\n"
          "title 10 20 300 40\n"
          "door 7 8 5 6\n");
    ASSERT_EQ(Build({"--layers", (dir_.Path() / "layout.txt").string()}), 0);
    TAtlas* atlas = GetAtlas(kFolder);
    ASSERT_NE(atlas, nullptr);
    const std::vector<TAtlasLayer>& layers = atlas->GetLayers();
    ASSERT_EQ(layers.size(), 3u);
    const struct {
        const char* name;
        int index, left, top, right, bottom;
    } expected[] = {{"door", 0, 100, 50, 140, 114}, {"title", 1, 10, 20, 310, 60}, {"door", 2, 7, 8, 12, 14}};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layers[i].name, expected[i].name);
        EXPECT_EQ(layers[i].index, expected[i].index);
        EXPECT_EQ(layers[i].rect.left, expected[i].left);
        EXPECT_EQ(layers[i].rect.top, expected[i].top);
        EXPECT_EQ(layers[i].rect.right, expected[i].right);
        EXPECT_EQ(layers[i].rect.bottom, expected[i].bottom);
    }
    // Two layers are called "door", and a search by name finds the first.
    EXPECT_EQ(atlas->FindLayer("door")->index, 0);
}

TEST_F(AtlasBuilderTest, BadInputFailsAndWritesNothing) {
    WriteSources({{"a", 4, 4, 1}});
    Write("loose_bad/broken.png", "not a png");
    Write("layout_short.txt", "a 1\n");
    // No picture has this name and no size is given, so the layer's rectangle cannot be worked
    // out.
    Write("layout_unknown.txt", "missing 1 2\n");
    Write("layout_negative.txt", "a 1 2 -3 4\n");
    const std::string layouts = dir_.Path().string() + "/";
    // Exit code 2 is expected for a bad --max-side, an unknown option and an option without its
    // value. Refused names, layouts, pictures and folders give 1.
    struct SCase {
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {{Loose().string(), Out().string(), "--name", "../up"}, 1},
        {{Loose().string(), Out().string(), "--name", "a/b"}, 1},
        {{Loose().string(), Out().string(), "--max-side", "100"}, 2},  // not a power of two
        {{Loose().string(), Out().string(), "--size", "64"}, 2},
        {{Loose().string(), Out().string(), "--layers"}, 2},
        {{Loose().string(), Out().string(), "--layers", layouts + "layout_short.txt"}, 1},
        {{Loose().string(), Out().string(), "--layers", layouts + "layout_unknown.txt"}, 1},
        {{Loose().string(), Out().string(), "--layers", layouts + "layout_negative.txt"}, 1},
        {{Loose().string(), Out().string(), "--layers", layouts + "nowhere.txt"}, 1},
        {{(dir_.Path() / "loose_bad").string(), Out().string()}, 1},
        {{(dir_.Path() / "nowhere").string(), Out().string()}, 1},
        {{Loose().string(), Loose().string()}, 1},  // the batch would become a loose picture
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(RunTool("atlas_builder", c.arguments).exitCode, c.exitCode);
        // No case may create the output folder, not even an empty one, and a folder left by one
        // case would fail the later ones as well.
        EXPECT_FALSE(std::filesystem::exists(Out()));
        // This is where "../up" would lead from the output folder.
        EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "assets" / "dialogs" / "up.png"));
        // The last case names the loose folder as its own output, so that folder is checked for a
        // batch file too.
        EXPECT_FALSE(std::filesystem::exists(Loose() / "batch.xml"));
    }
}

}  // namespace
