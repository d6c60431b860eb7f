/*
 * Checks the resource manager's life cycle, its pause and device handling, the PNG and JPEG size
 * readers, the stored size lookup above them and two string helpers. Test images are encoded in
 * memory by lodepng and libjpeg, so the readers meet real headers, and damaged images are cut from
 * those bytes or put together by hand. The readers take an open file, so the bytes go through a
 * temporary one, while the lookup tests write images below the working folder. The manager and
 * asset map are globals that are null until CreateResourceManager, so tests that use them call it
 * first.
 */
#include "media/resource_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <lodepng.h>
#include <string>
#include <vector>

#include "media/asset.h"
#include "media/asset_map.h"
#include "platform/bass.h"
#include "tests/media/media_fixture.h"

namespace {

std::string EncodePng(unsigned width, unsigned height) {
    // lodepng::encode takes RGBA with 8 bits a channel by default, hence four bytes a pixel: 37 x
    // 21 needs 3,108.
    std::vector<unsigned char> pixels(width * height * 4, 0x80);
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, pixels, width, height), 0u);
    return std::string(png.begin(), png.end());
}

// The progressive flag changes the frame marker from FF C0 to FF C2, so the size reader is tried
// on both kinds of frame.
std::string EncodeJpeg(int width, int height, bool progressive) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null pointer libjpeg allocates the buffer itself and may replace it as it grows. The
    // pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // This must follow jpeg_set_defaults, which clears the scan script that progression installs.
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3, 0x40);
    // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own. The same
    // grey row serves for the whole height.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress leaves the memory destination's buffer to the caller, and libjpeg got
    // it from malloc.
    std::free(out);
    return bytes;
}

// The size a probe reads from the bytes, through a real file.
TVec2 Probe(TVec2 (*reader)(std::FILE*), const std::string& bytes) {
    testing_support::TempDir dir;
    const auto path = dir.Path() / "image";
    testing_support::WriteFile(path, bytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    const TVec2 size = reader(file);
    std::fclose(file);
    return size;
}

void ExpectSize(const TVec2& size, float width, float height) {
    EXPECT_EQ(size.x, width);
    EXPECT_EQ(size.y, height);
}

// Big-endian, as JPEG stores lengths and sizes. The two-character list keeps zero bytes that a C
// string would end at: Be16(11) is 00 0B.
std::string Be16(int value) {
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// A test asset that counts the device calls it receives.
struct SDeviceCalls {
    int created = 0;
    int released = 0;
    bool deleted = false;
};

// The counts live outside the asset so that a test can read them after the asset is deleted. The
// SDeviceCalls must outlive the asset, because even its destructor writes there.
class TCountingAsset : public TAsset {
public:
    TCountingAsset(const std::string& name, SDeviceCalls& calls) : calls_(calls) { SetName(name); }
    ~TCountingAsset() override { calls_.deleted = true; }
    bool Load(const std::string&) override { return true; }
    void CreateResource() override { ++calls_.created; }
    void ReleaseResource() override { ++calls_.released; }

private:
    SDeviceCalls& calls_;
};

using ResourceManagerTest = WorkingFolderTest;

}  // namespace

TEST_F(ResourceManagerTest, ExistsFromCreationToDestructionWithItsMapsRegistered) {
    EXPECT_EQ(TResourceManager::Get(), nullptr);
    EXPECT_EQ(GetAssetMap(), nullptr);
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(BASS_IsStarted(), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    ASSERT_NE(GetAssetMap(), nullptr);
    EXPECT_TRUE(manager->HasAssetMap(GetAssetMap()));
    EXPECT_TRUE(manager->HasAssetMap(manager->GetCreatedTextureMap()));
    EXPECT_FALSE(manager->IsPaused());

    // A quest's own map joins the set and is deleted with the manager, clearing its pointers.
    SDeviceCalls calls;
    // No call registers this map: constructing it must be enough for HasAssetMap. The manager then
    // deletes it, so the test must not.
    auto* questMap = new TAssetMap();
    questMap->AddAsset(new TCountingAsset("a", calls));
    TSafePointer<TAssetMap*> mapPointer(questMap);
    EXPECT_TRUE(manager->HasAssetMap(questMap));
    DestroyResourceManager();
    EXPECT_EQ(TResourceManager::Get(), nullptr);
    EXPECT_TRUE(calls.deleted);
    EXPECT_EQ(mapPointer.Get(), nullptr);
    EXPECT_EQ(BASS_IsStarted(), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

TEST_F(ResourceManagerTest, PauseAndResumeReachTheAudioOutputOncePerChange) {
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();
    // The counts are compared as differences, which leaves out the calls made while the manager
    // was created.
    const SBassCallCounts before = BassGetCallCounts();
    manager->Resume();  // not paused: nothing
    manager->Pause();
    manager->Pause();
    EXPECT_TRUE(manager->IsPaused());
    EXPECT_EQ(BASS_IsStarted(), static_cast<DWORD>(BASS_ACTIVE_PAUSED));
    manager->Resume();
    manager->Resume();
    const SBassCallCounts after = BassGetCallCounts();
    EXPECT_FALSE(manager->IsPaused());
    EXPECT_EQ(after.pauses - before.pauses, 1);
    EXPECT_EQ(after.starts - before.starts, 1);
    EXPECT_EQ(BASS_IsStarted(), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
}

TEST_F(ResourceManagerTest, DeviceReleaseDeletesCreatedTexturesAndUnloadsTheOthers) {
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();
    SDeviceCalls created, named;
    auto* target = new TCountingAsset("target", created);
    manager->GetCreatedTextureMap()->AddAsset(target);
    // The safe pointer shows that holders of a created texture see null after the release instead
    // of a dangling address.
    TSafePointer<TAsset*> holder(target);
    GetAssetMap()->AddAsset(new TCountingAsset("assets\\images\\a.png", named));

    manager->ReleaseDeviceResources();
    EXPECT_TRUE(created.deleted);
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(manager->GetCreatedTextureMap()->GetCount(), 0u);
    EXPECT_FALSE(named.deleted);
    EXPECT_EQ(named.released, 1);

    manager->RestoreDeviceResources();
    // The named asset stayed in its map as the same object, released once and created once, so
    // pointers to it survive a device loss.
    EXPECT_EQ(named.created, 1);
    EXPECT_EQ(GetAssetMap()->GetCount(), 1u);
    // Destroyed here, while the two counters still exist, because the remaining asset's destructor
    // writes to one of them.
    DestroyResourceManager();
    EXPECT_TRUE(named.deleted);
}

TEST(ImageProbes, ReadRealHeadersAndStopAtTheEndOfDamagedFiles) {
    const std::string png = EncodePng(37, 21);
    const std::string jpeg = EncodeJpeg(45, 19, false);
    // A height of 300 is 01 2C, so a reader that used just one of the two bytes would fail.
    const std::string progressive = EncodeJpeg(8, 300, true);
    ExpectSize(Probe(ReadPngSize, png), 37, 21);
    ExpectSize(Probe(ReadJpegSize, jpeg), 45, 19);
    ExpectSize(Probe(ReadJpegSize, progressive), 8, 300);

    const std::string signature = png.substr(0, 8);
    // The explicit length keeps the zero bytes. These are two 32-bit big-endian numbers, 5 and 6.
    const std::string widthHeight = std::string("\0\0\0\x05\0\0\0\x06", 8);
    struct Case {
        const char* what;
        bool isPng;
        std::string bytes;
        float width, height;
    };
    // The cuts follow the header layouts. A PNG has 8 signature bytes, then 4 each for chunk
    // length, name, width and height, so 14 bytes end after "IH" and 22 end halfway through the
    // height; a complete width alone still gives (0, 0). A JPEG frame has its marker, 2 length
    // bytes, 1 precision byte, then height before width, so marker position plus 6 keeps one byte
    // of the height. The last case stores 7, then 9, and expects 9 by 7.
    const Case cases[] = {
        {"png: empty file", true, "", 0, 0},
        {"png: ends before IHDR", true, png.substr(0, 14), 0, 0},
        {"png: ends inside the height", true, png.substr(0, 22), 0, 0},
        {"png: IHDR found later", true, signature + "xxIHDR" + widthHeight, 5, 6},
        {"png: a mismatching I is not a new start", true, signature + "IIHDR" + widthHeight, 0, 0},
        {"jpeg: no start marker", false, "\xFF\xD9" + jpeg.substr(2), 0, 0},
        {"jpeg: ends before the frame", false, jpeg.substr(0, 30), 0, 0},
        {"jpeg: ends inside the frame", false,
         jpeg.substr(0, jpeg.find("\xFF\xC0") + 6), 0, 0},
        {"jpeg: scan before any frame", false, "\xFF\xD8\xFF\xDA" + Be16(8) + "\xFF\xC0", 0, 0},
        {"jpeg: stray scan byte", false, std::string("\xFF\xD8\x01\xDA\xFF\xC0", 6), 0, 0},
        {"jpeg: segment length below 2", false,
         "\xFF\xD8\xFF\xE0" + Be16(0) + "\xFF\xE0" + Be16(0), 0, 0},
        {"jpeg: end marker skipped, then a frame", false,
         "\xFF\xD8\xFF\xD9\xFF\xC1" + Be16(11) + "\x08" + Be16(7) + Be16(9), 9, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSize(Probe(c.isPng ? ReadPngSize : ReadJpegSize, c.bytes), c.width, c.height);
    }
}

TEST_F(ResourceManagerTest, ImageSizesAreKeyedByNormalisedPathAndFallBackToJpeg) {
    CreateResourceManager();
    Write("assets/images/Room.PNG", EncodePng(12, 34));
    Write("assets/images/photo.jpg", EncodeJpeg(56, 78, false));
    Write("assets/images/broken.png", "not an image");

    // The file is found whatever the case; the key is lowercased with "/" separators.
    ExpectSize(GetImageSize("Assets\\Images\\ROOM.png"), 12, 34);
    Remove("assets/images/Room.PNG");
    // The file is gone, so this answer can come only from the stored size.
    ExpectSize(GetImageSize("assets/images/room.png"), 12, 34);

    // There is no photo.png; the size comes from the .jpg of the same name.
    ExpectSize(GetImageSize("assets/images/photo.png"), 56, 78);
    // Stored under the .jpg path only: the .png request opens the files again.
    Remove("assets/images/photo.jpg");
    ExpectSize(GetImageSize("assets/images/photo.jpg"), 56, 78);
    ExpectSize(GetImageSize("assets/images/photo.png"), 0, 0);

    // A missing image stores nothing, so a later request finds a file written meanwhile.
    ExpectSize(GetImageSize("assets/images/late.png"), 0, 0);
    Write("assets/images/late.png", EncodePng(3, 4));
    ExpectSize(GetImageSize("assets/images/late.png"), 3, 4);

    // A damaged file's (0, 0) is stored and kept, as is the first size registered.
    ExpectSize(GetImageSize("assets/images/broken.png"), 0, 0);
    RegisterImageSize("assets/images/broken.png", TVec2(9, 9));
    ExpectSize(GetImageSize("assets/images/broken.png"), 0, 0);
    RegisterImageSize("Assets/Images/NEW.png", TVec2(1, 2));
    RegisterImageSize("assets\\images\\new.png", TVec2(5, 5));
    ExpectSize(GetImageSize("assets/images/new.png"), 1, 2);
}

TEST_F(ResourceManagerTest, ImageSizesOfPathsOutsideTheGameFolderAreRefused) {
    Write("outside.png", EncodePng(10, 10));
    std::filesystem::create_directories(dir_.Path() / "game");
    // The test's folder is now the parent of the game folder, so outside.png really exists at both
    // paths below and (0, 0) means refusal, not a missing file.
    std::filesystem::current_path(dir_.Path() / "game");
    CreateResourceManager();
    ExpectSize(GetImageSize("../outside.png"), 0, 0);
    ExpectSize(GetImageSize((dir_.Path() / "outside.png").string()), 0, 0);
}

TEST(StringHelpers, ReplaceAllReplacesOnceWhenTheReplacementContainsTheText) {
    struct Case {
        const char *text, *from, *to, *expected;
    };
    // A replacement that contains the searched text would match again for ever, so "a" to "ab"
    // changes just the first match: "aaa" becomes "abaa". An empty search text changes nothing.
    const Case cases[] = {
        {"aaa", "a", "b", "bbb"},
        {"aaa", "a", "ab", "abaa"},
        {"a.b.c", ".", "", "abc"},
        {"xaay", "aa", "a", "xay"},  // searched again from the start
        {"abc", "", "x", "abc"},
        {"abc", "d", "x", "abc"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.expected) << c.text << " " << c.from << " -> " << c.to;
    }
    // Written as a subtraction because 2147483648 does not fit an int. This value has no positive
    // counterpart, so negating it before conversion would overflow.
    EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
}
