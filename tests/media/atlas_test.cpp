#include "media/atlas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "media/texture_ref.h"
#include "tests/media/texture_fixture.h"

using testing_support::ReadFile;
using testing_support::TestDataPath;

namespace {

const std::string kFolder = "assets/dialogs/test/";

void ExpectRectangle(const TRect& rect, int left, int top, int right, int bottom) {
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, top);
    EXPECT_EQ(rect.right, right);
    EXPECT_EQ(rect.bottom, bottom);
}

std::uintptr_t RectAddress(TTexture* texture) { return reinterpret_cast<std::uintptr_t>(&texture->GetUsedRect()); }

class AtlasTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        Write(kFolder + "batch.xml", ReadFile(TestDataPath("atlas/batch.xml")));
        Write(kFolder + "layers.xml", ReadFile(TestDataPath("atlas/layers.xml")));
        // The sheet's file is larger than its batch entry says: the entry's size is the one used.
        WritePattern(kFolder + "sheet.png", 16, 8);
        WritePattern(kFolder + "odd.png", 6, 3);
    }
};

}  // namespace

TEST_F(AtlasTest, ItemsAndLayersComeFromTheFoldersBatchAndLayerFiles) {
    EXPECT_EQ(FindAtlas(kFolder), nullptr);
    TAtlas* atlas = GetAtlas(kFolder);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetAssetMap(), map_);
    EXPECT_EQ(atlas->GetItems().size(), 4u);  // a, b, odd, lost

    TAtlasItem* a = atlas->FindItem("a");
    ASSERT_NE(a, nullptr);
    ExpectRectangle(a->rect, 0, 0, 4, 2);  // the first "a" wins; 4.9 truncated
    EXPECT_EQ(a->path, kFolder + "sheet.png");
    EXPECT_EQ(a->id, "a");
    TTexture* sheet = a->texture.Get();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetName(), "assets\\dialogs\\test\\sheet.png");
    EXPECT_EQ(atlas->FindItem("b")->texture.Get(), sheet);
    EXPECT_EQ(map_->GetTexture(kFolder + "sheet").Get(), sheet);
    // The batch entry's size, not the file's.
    EXPECT_EQ(sheet->GetWidth(), 8);
    EXPECT_EQ(sheet->GetHeight(), 4);

    EXPECT_EQ(atlas->FindItem("c"), nullptr);
    EXPECT_EQ(atlas->FindItem("ignored"), nullptr);
    const TAtlasItem none = atlas->GetItem("none");
    EXPECT_FALSE(none.texture.IsValid());
    EXPECT_TRUE(none.id.empty());
    ExpectRectangle(atlas->GetItem("b").rect, 4, 0, 8, 4);

    // Layers in file order, counted among LAYER elements only; a name's first layer is found.
    ASSERT_EQ(atlas->GetLayers().size(), 3u);
    TAtlasLayer* title = atlas->FindLayer("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->index, 0);
    ExpectRectangle(title->rect, 10, 20, 15, 27);
    EXPECT_EQ(title->GetCenter().x, 12.0f);  // odd width 5 at x 10
    EXPECT_EQ(title->GetCenter().y, 23.0f);
    EXPECT_EQ(atlas->GetLayers()[2].name, "title");
    EXPECT_EQ(atlas->GetLayers()[2].index, 2);
    EXPECT_EQ(atlas->GetLayer("_button").index, 1);
    EXPECT_EQ(atlas->FindLayer("not_a_layer"), nullptr);
    const TAtlasLayer empty = atlas->GetLayer("none");
    EXPECT_TRUE(empty.name.empty());
    EXPECT_EQ(empty.index, 0);
    ExpectRectangle(empty.rect, 0, 0, 0, 0);
}

TEST_F(AtlasTest, AtlasesAreKeptPerFolderStringAndHoldTheirTextures) {
    TAtlas* atlas = GetAtlas(kFolder);
    EXPECT_EQ(GetAtlas(kFolder), atlas);
    EXPECT_EQ(FindAtlas(kFolder), atlas);
    // The folder string is the key as given.
    TAtlas* other = GetAtlas("assets/dialogs/test");
    EXPECT_NE(other, atlas);
    EXPECT_TRUE(other->GetItems().empty());
    TAtlas* missing = GetAtlas("assets/nowhere/");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->GetLayers().empty());
    EXPECT_EQ(FindAtlas("assets/nowhere/"), missing);

    // The items keep their batch texture across updates; a picture that fails goes, and its
    // items keep their rectangles.
    TResourceManager::Get()->Update(0.1f);
    EXPECT_TRUE(atlas->FindItem("a")->texture.IsValid());
    EXPECT_FALSE(atlas->FindItem("lost")->texture.IsValid());
    ExpectRectangle(atlas->FindItem("lost")->rect, 1, 2, 3, 4);

    // An atlas of its own maker releases its textures when deleted.
    auto own = std::make_unique<TAtlas>();
    own->SetAssetMap(map_);
    Write("assets/own/batch.xml", R"(<BATCH name="pic" w="4" h="4"><ITEM id="p" left="0" top="0" right="4" bottom="4"/></BATCH>)");
    WritePattern("assets/own/pic.png", 4, 4);
    own->Load("assets/own/");
    ASSERT_TRUE(own->FindItem("p")->texture.IsValid());
    own.reset();
    TResourceManager::Get()->Update(0.1f);
    EXPECT_EQ(map_->FindAsset("assets\\own\\pic.png"), nullptr);
}

TEST_F(AtlasTest, AWidenedPictureKeepsItsImageSizeThroughItemsAndReferences) {
    TAtlas* atlas = GetAtlas(kFolder);
    TAtlasItem* item = atlas->FindItem("odd");
    ASSERT_NE(item, nullptr);
    TTexture* odd = item->texture.Get();
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(item->texture.GetAuxiliary(), RectAddress(odd));
    item->texture.Get();
    EXPECT_EQ(odd->GetWidth(), 6);
    EXPECT_EQ(atlas->GetItem("odd").texture.GetAuxiliary(), RectAddress(odd));

    // A reference by name, one set from the pointer, one from the item: each keeps the rectangle.
    TTextureRef byName(kFolder + "odd.png");
    ExpectRectangle(byName.GetSourceRect(), 0, 0, 6, 3);
    EXPECT_EQ(byName.GetTexture().GetAuxiliary(), RectAddress(odd));
    TTextureRef byPointer;
    byPointer.SetTexture(item->texture);
    EXPECT_EQ(byPointer.GetName(), "assets\\dialogs\\test\\odd.png");
    ExpectRectangle(byPointer.GetSourceRect(), 0, 0, 6, 3);
    TTextureRef byItem("odd", *item);
    EXPECT_EQ(byItem.GetTexture().GetAuxiliary(), RectAddress(odd));
    ExpectRectangle(byItem.GetSourceRect(), 0, 0, 6, 3);
}

TEST_F(AtlasTest, TextureReferencesHoldTheirTextureOrAPrivateItemCopy) {
    WritePattern("assets/images/one.png", 4, 4);
    WritePattern("assets/images/two.png", 8, 8);
    TTextureRef ref("images/one");
    EXPECT_EQ(ref.GetName(), "images/one");
    TTexture* one = ref.GetTexture().Get();
    ASSERT_NE(one, nullptr);
    ExpectRectangle(ref.GetSourceRect(), 0, 0, 4, 4);

    // Moving to another name releases the first texture, which stays for its other holder.
    TSafePointer<TTexture*> holder = map_->GetTexture("images/one");
    ref.SetByName("images/two");
    TResourceManager::Get()->Update(0.1f);
    EXPECT_EQ(holder.Get(), one);
    ExpectRectangle(ref.GetSourceRect(), 0, 0, 8, 8);
    holder.Reset();
    TResourceManager::Get()->Update(0.1f);
    EXPECT_EQ(map_->FindAsset("assets\\images\\one.png"), nullptr);

    // Cleared: the texture goes at the next update, the name stays.
    TTexture* two = ref.GetTexture().Get();
    ASSERT_NE(two, nullptr);
    ref.Clear();
    EXPECT_EQ(ref.GetName(), "images/two");
    EXPECT_FALSE(ref.GetTexture().IsValid());
    ExpectRectangle(ref.GetSourceRect(), 0, 0, 0, 0);  // neither an item nor a texture
    TResourceManager::Get()->Update(0.1f);
    EXPECT_EQ(map_->FindAsset("assets\\images\\two.png"), nullptr);

    // From an atlas item: the item's texture although the own pointer is null, and a copy that
    // outlives the reference it was copied from.
    TAtlas* atlas = GetAtlas(kFolder);
    auto fromItem = std::make_unique<TTextureRef>("b", *atlas->FindItem("b"));
    EXPECT_EQ(fromItem->GetTexture().Get(), atlas->FindItem("b")->texture.Get());
    ExpectRectangle(fromItem->GetSourceRect(), 4, 0, 8, 4);
    TTextureRef copy(*fromItem);
    ASSERT_NE(copy.GetItem(), nullptr);
    EXPECT_NE(copy.GetItem(), fromItem->GetItem());
    fromItem.reset();
    EXPECT_EQ(copy.GetName(), "b");
    ExpectRectangle(copy.GetSourceRect(), 4, 0, 8, 4);
    EXPECT_TRUE(copy.GetTexture().IsValid());
    copy = copy;  // assigning itself keeps everything
    ExpectRectangle(copy.GetSourceRect(), 4, 0, 8, 4);
}

TEST_F(AtlasTest, LayerRectanglesAndCentresOfExtremeNumbersDoNotOverflow) {
    const std::string folder = "assets/dialogs/extreme/";
    Write(folder + "layers.xml",
          "<LAYER tex=\"far\" x=\"2000000000\" y=\"-2000000000\" w=\"2000000000\" h=\"-2000000000\"/>"
          "<LAYER tex=\"wide\" x=\"-2000000000\" y=\"0\" w=\"4000000000\" h=\"3\"/>");
    TAtlas* atlas = GetAtlas(folder);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->GetLayers().size(), 2u);

    // x + w past the 32-bit range is held at its end.
    const TAtlasLayer far = atlas->GetLayer("far");
    ExpectRectangle(far.rect, 2000000000, -2000000000, INT32_MAX, INT32_MIN);
    EXPECT_EQ(far.rect.Width(), INT32_MAX - 2000000000);
    EXPECT_EQ(far.GetCenter().x, static_cast<float>(2000000000 + (INT32_MAX - 2000000000) / 2));
    EXPECT_EQ(far.GetCenter().y, static_cast<float>(-2000000000 + (INT32_MIN + 2000000000) / 2));

    // A "w" beyond the 32-bit range reads as INT32_MIN; the centre lies between the edges.
    const TAtlasLayer wide = atlas->GetLayer("wide");
    ExpectRectangle(wide.rect, -2000000000, 0, INT32_MIN, 3);
    EXPECT_EQ(wide.GetCenter().x, static_cast<float>(-2000000000 + (INT32_MIN + 2000000000) / 2));
    EXPECT_EQ(wide.GetCenter().y, 1.0f);

    // A width or height wider than 32 bits is held to the range too.
    EXPECT_EQ(TRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX).Width(), INT32_MAX);
    EXPECT_EQ(TRect(INT32_MAX, 0, INT32_MIN, 0).Width(), INT32_MIN);
    EXPECT_EQ(TRect(0, INT32_MAX, 0, INT32_MIN).Height(), INT32_MIN);
    EXPECT_EQ(TRect(-5, -7, 5, 7).Height(), 14);
}
