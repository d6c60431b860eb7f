/*
 * Checks how a texture name becomes a full path and how that path serves as the key of a loaded
 * texture. Plain names are resolved first without any files, then with aliases read from
 * resources.xml, once as a loose file and once out of an archive. LoadResourceAliases fills the
 * alias table after each new resource manager is created, and ResolveTextureName then consults it.
 * The last tests go through the asset map and need a device, since they load real pictures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/archive_writer.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "tests/media/media_fixture.h"
#include "tests/media/texture_fixture.h"

namespace {

struct NameCase {
    const char* name;
    const char* path;
};

// Nested groups, an alias of an alias, a second entry for an id, letters of both cases, an
// alias cycle and elements that are not images.
const char kResources[] = R"(<?xml version="1.0"?>
<Resources>
  <image id="Logo" path="Images/Logo_Big"/>
  <group>
    <image id="button" path="dialogs/common/Button.png"/>
    <group>
      <image id="deep" path="logo"/>
      <sound id="noise" path="x"/>
    </group>
  </group>
  <image id="button" path="images/other.png"/>
  <image id="loop_a" path="loop_b"/>
  <image id="loop_b" path="LOOP_A"/>
</Resources>
<Other><image id="ignored" path="images/ignored.png"/></Other>
<Resources><image id="second" path="scenes/s.png"/></Resources>
)";

// Aliases are followed until none matches: "deep" gives "logo", that gives "Images/Logo_Big", and
// the folder rule turns this into the final path.
const NameCase kAliasCases[] = {
    {"logo", "assets\\images\\logo_big.png"},
    {"LOGO", "assets\\images\\logo_big.png"},
    {"button", "assets\\dialogs\\common\\button.png"},  // the first entry of an id wins
    {"deep", "assets\\images\\logo_big.png"},           // an alias whose path is an alias
    {"second", "assets\\images\\effects\\scenes\\s.png"},
    {"ignored", "assets\\images\\effects\\ignored.png"},  // outside "Resources": no alias
    {"noise", "assets\\images\\effects\\noise.png"},
    {"loop_a", ""},  // a chain that comes back to itself names no picture
};

}  // namespace

// A first folder of images, dialogs or cursors goes straight under assets, a path that already
// starts with assets keeps its place, and the rest lands in assets\images\effects. The whole
// folder name has to match, which is why "imagesx/a" counts as unknown. A refused name gives the
// empty string.
TEST(TextureNames, NamesResolveToLowercaseFullPathsByTheirFirstFolder) {
    const NameCase cases[] = {
        {"button_ok", "assets\\images\\effects\\button_ok.png"},
        {"Button_OK", "assets\\images\\effects\\button_ok.png"},
        {"button_ok.png", "assets\\images\\effects\\button_ok.png"},
        {"images/a", "assets\\images\\a.png"},
        {"Images\\Sub\\A.JPG", "assets\\images\\sub\\a.jpg"},
        {"dialogs/x/y.png", "assets\\dialogs\\x\\y.png"},
        {"cursors/arrow", "assets\\cursors\\arrow.png"},
        {"scenes/b.png", "assets\\images\\effects\\scenes\\b.png"},
        {"assets/scenes/b.png", "assets\\scenes\\b.png"},
        {"ASSETS\\Scenes\\B.PNG", "assets\\scenes\\b.png"},
        {"clip.anim/frame", "assets\\images\\effects\\clip.anim\\frame"},  // a "." anywhere: no ".png"
        {"imagesx/a", "assets\\images\\effects\\imagesx\\a.png"},
        // Names from data never climb out of the game folder.
        {"../x", ""},
        {"images/../../x.png", ""},
        {"assets\\..\\..\\etc\\passwd", ""},
        {"/x", ""},
    };
    for (const NameCase& c : cases) EXPECT_EQ(ResolveTextureName(c.name), c.path) << c.name;
}

class TextureAliasTest : public WorkingFolderTest {};

TEST_F(TextureAliasTest, AliasesComeFromResourcesXmlInLooseAndPackedMode) {
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "loose");
        DestroyResourceManager();
        std::filesystem::remove_all(dir_.Path() / "assets");
        if (packed) {
            // The XML is written outside "assets", so in packed mode the archive is the only place
            // it can come from.
            Write("source/resources.xml", kResources);
            TArchiveWriter writer;
            ASSERT_TRUE(writer.AddXmlFile("assets\\properties\\resources.xml", (dir_.Path() / "source/resources.xml").string()));
            std::filesystem::create_directories(dir_.Path() / "assets");
            ASSERT_TRUE(writer.Write((dir_.Path() / "assets").string()));
            // The loose pass used the same paths, so lookups remembered from it are dropped before
            // the new manager searches the folder.
            ClearNativePathCache();
        } else {
            Write("assets/Properties/Resources.xml", kResources);
        }
        CreateResourceManager();
        ASSERT_EQ(TResourceManager::Get()->IsXmlPacked(), packed);
        LoadResourceAliases();
        for (const NameCase& c : kAliasCases) EXPECT_EQ(ResolveTextureName(c.name), c.path) << c.name;
    }

    // Without the file the table is empty.
    DestroyResourceManager();
    std::filesystem::remove_all(dir_.Path() / "assets");
    ClearNativePathCache();
    CreateResourceManager();
    LoadResourceAliases();
    // "logo" was an alias in the passes above; without its entry it is a plain name and falls to
    // the default folder.
    EXPECT_EQ(ResolveTextureName("logo"), "assets\\images\\effects\\logo.png");
}

TEST_F(TextureTest, EverySpellingOfANameGivesTheOneTextureKeyedByItsFullPath) {
    WritePattern("assets/images/effects/button_ok.png", 4, 4);
    TSafePointer<TTexture*> first = map_->GetTexture("button_ok");
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.Get()->GetName(), "assets\\images\\effects\\button_ok.png");
    for (const char* name : {"Button_OK", "button_ok.png", "BUTTON_OK.PNG", "assets/images/effects/button_ok.png"})
        EXPECT_EQ(map_->GetTexture(name).Get(), first.Get()) << name;
    // Five spellings were requested, and they share a single entry.
    EXPECT_EQ(map_->GetCount(), 1u);
    EXPECT_EQ(map_->FindAsset("assets\\images\\effects\\button_ok.png"), first.Get());
}

TEST_F(TextureTest, AMissingPictureIsNullAndEveryRequestTriesAgain) {
    EXPECT_FALSE(map_->GetTexture("images/late").IsValid());
    // A failed request leaves no entry behind, so the next one looks for the file again.
    EXPECT_EQ(map_->GetCount(), 0u);
    WritePattern("assets/images/late.png", 4, 4);
    TSafePointer<TTexture*> late = map_->GetTexture("images/late");
    ASSERT_TRUE(late.IsValid());
    EXPECT_TRUE(late.Get()->HasFlags(TTexture::kLoaded));

    // A name that climbs out is refused even when the file exists.
    WritePattern("outside.png", 4, 4);
    // From assets\images the two steps up lead to the working folder itself, where outside.png
    // does exist, so only the check of the name can refuse it.
    EXPECT_FALSE(map_->GetTexture("images/../../outside.png").IsValid());
}
