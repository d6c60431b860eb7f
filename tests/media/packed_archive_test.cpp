/*
 * Builds packed archives in a temporary folder, starts the resource manager on them and checks
 * what its lookups hand back. The archives come from TArchiveWriter, from files written by hand,
 * or from PackGameFolder run on loose files. Archive files have to be in place before
 * CreateResourceManager, because packs are opened at start-up; a test that changes them later
 * restarts the manager. Small helpers turn each lookup into a string, so found bytes, an empty
 * result and a null pointer can be compared in tables. The later tests cover loose files and the
 * mixed case where only some of the archive is present.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/byte_scramble.h"
#include "foundation/xml_node.h"
#include "media/archive_writer.h"
#include "media/resource_manager.h"
#include "tests/media/media_fixture.h"

using testing_support::ReadFile;

namespace {

// Seed for the out sizes. A failed lookup must leave the size alone, and starting from a value
// other than 0 lets a test tell "not written" from "written as 0".
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// A finished document record: a root "file" with one element carrying an id.
std::string Document(const std::string& element, const std::string& id) {
    TXmlNode root("file");
    root.AddChild(element)->SetAttribute("id", id);
    // The record's bytes are read only after Finalize. They are copied with an explicit length,
    // because building a string from the pointer alone would stop at the first zero byte, and the
    // copy outlives the local root.
    root.Finalize();
    return std::string(reinterpret_cast<const char*>(root.GetData()), root.GetDataSize());
}

// The id of the first element of a record, "" when there is none.
std::string FirstId(std::uint8_t* record, std::uint32_t size) {
    TXmlNode node;
    node.Attach(record, size);
    // NextChild starts from a null child and moves on from there, so one call gives the first
    // element. The id is copied to a string before ReleaseChild, so the returned value does not
    // depend on the child.
    TXmlNode* child = nullptr;
    if (!node.NextChild(child)) return "";
    std::string id = child->GetAttribute("id");
    node.ReleaseChild();
    return id;
}

// The first element's id of a document loaded through the loader.
std::string LoadedId(const std::string& path) {
    TXmlNode node;
    // The result of Load is not looked at: a document that leaves the node without a child reads
    // as "", just like a root with no elements.
    node.Load(path);
    TXmlNode* child = nullptr;
    if (!node.NextChild(child)) return "";
    std::string id = child->GetAttribute("id");
    node.ReleaseChild();
    return id;
}

// The packed file's bytes, or "<null>"; the out size must be written only with data.
std::string Packed(const std::string& path) {
    std::uint32_t size = kUntouched;
    // The caller owns this buffer, unlike the raw pointers from GetXml and GetDyn, so its bytes
    // are copied out before it is freed on return. A packed file of zero bytes would give "",
    // which stays distinct from "<null>".
    std::unique_ptr<std::uint8_t[]> data = TResourceManager::Get()->ReadPackedFile(path, size);
    if (data == nullptr) {
        EXPECT_EQ(size, kUntouched) << path;
        return "<null>";
    }
    return std::string(reinterpret_cast<const char*>(data.get()), size);
}

// Same as Packed, but for mesh descriptors. The pointer is not freed here: the manager keeps the
// data and may hand out the same pointer again. Copying by size keeps zero bytes inside the
// descriptor.
std::string Dyn(const std::string& path) {
    std::uint32_t size = kUntouched;
    std::uint8_t* data = TResourceManager::Get()->GetDyn(path, size);
    if (data == nullptr) {
        EXPECT_EQ(size, kUntouched) << path;
        return "<null>";
    }
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Lowest byte first, whatever the host's byte order: Le32(5) is 05 00 00 00. Loose .dyn files
// begin with such a count.
std::string Le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Takes its argument by value and scrambles that copy in place, so the caller's plain text stays
// usable. It serves both to make archive files by hand and to work out the bytes expected on disk;
// the length does not change.
std::string Scrambled(std::string bytes) {
    ScrambleBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

// Adds archive handling to the working folder fixture. A test first writes its archives, then
// creates the manager; Restart is for files changed after that.
class PackedArchiveTest : public WorkingFolderTest {
protected:
    // Returns void because ASSERT_TRUE needs it; a failed write ends this helper, not the calling
    // test. The path cache is cleared last, so that lookups made before the files existed cannot
    // answer for them.
    void WriteArchives(const TArchiveWriter& writer) {
        std::filesystem::create_directories(dir_.Path() / "assets");
        ASSERT_TRUE(writer.Write((dir_.Path() / "assets").string()));
        ClearNativePathCache();
    }
    // The old manager goes first and the cache is emptied before the new one starts, so the new
    // one sees the folder as it is now. Without this, a removed pack would still be open.
    void Restart() {
        DestroyResourceManager();
        ClearNativePathCache();
        CreateResourceManager();
    }
};

}  // namespace

// A stored name with a folder gets "assets" in front unless it already begins with it, so
// "quests\hall.xml" is found as "assets\quests\hall.xml". A bare name such as "top.xml" is kept as
// it is, while a request for it has the folder added, and the two never meet.
TEST_F(PackedArchiveTest, XmlDocumentsAreFoundUnderTheirNormalisedPaths) {
    TArchiveWriter writer;
    writer.AddXmlRecord("assets\\quests\\Menu\\Menu.xml", Document("SCENE", "menu"));
    writer.AddXmlRecord("quests\\hall.xml", Document("SCENE", "hall"));
    writer.AddXmlRecord("top.xml", Document("SCENE", "top"));
    writer.AddXmlRecord("quests\\hall.xml", Document("SCENE", "second hall"));
    WriteArchives(writer);
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();
    ASSERT_TRUE(manager->IsXmlPacked());

    struct Case {
        const char* path;
        const char* id;  // null: not found
    };
    // "Assets/quests/menu/menu.xml" is not recognised as starting with the folder, so the request
    // gets a second one in front and misses. Case elsewhere in the path does not matter, and a
    // path with ".." finds nothing.
    const Case cases[] = {
        {"quests/menu/menu.xml", "menu"},
        {"assets\\quests\\Menu\\MENU.xml", "menu"},
        {"Quests/Menu/Menu.xml", "menu"},
        {"Assets/quests/menu/menu.xml", nullptr},  // "assets" is looked for with its case
        {"quests/hall.xml", "hall"},               // the first of two entries wins
        {"assets/quests/hall.xml", "hall"},
        {"top.xml", nullptr},  // stored without the folder, asked for with it
        {"quests/none.xml", nullptr},
        {"quests/../quests/hall.xml", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::uint32_t size = kUntouched;
        std::uint8_t* record = manager->GetXml(c.path, size);
        if (c.id == nullptr) {
            EXPECT_EQ(record, nullptr);
            EXPECT_EQ(size, kUntouched);
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(size, Document("SCENE", c.id).size());
        EXPECT_EQ(FirstId(record, size), c.id);
    }

    // The loader attaches packed documents; one missing from the index is read loose.
    Write("assets/quests/loose.xml", "<SCENE id=\"loose\"/>");
    EXPECT_EQ(LoadedId("quests/hall.xml"), "hall");
    EXPECT_EQ(LoadedId("quests/loose.xml"), "loose");
}

// Stored names are treated as for documents, but requests are not: they are only lowercased and
// given backslashes. So "images\A.png" is stored under "assets\images\a.png", and asking for
// "images/a.png" misses it, while the bare "c.bin" is found under its bare name.
TEST_F(PackedArchiveTest, PackedFilesAreFoundByLowercaseBackslashKeys) {
    TArchiveWriter writer;
    writer.AddFile("images\\A.png", "AAAA");
    writer.AddFile("assets\\b.bin", "BB");
    writer.AddFile("c.bin", "C");
    writer.AddFile("Assets\\e.bin", "EEE");
    writer.AddFile("assets\\dup.bin", "first");
    writer.AddFile("assets\\dup.bin", "second");
    WriteArchives(writer);
    CreateResourceManager();

    const std::pair<const char*, const char*> cases[] = {
        {"assets/images/a.png", "AAAA"},
        {"ASSETS\\Images\\A.PNG", "AAAA"},
        {"images/a.png", "<null>"},  // no folder is put in front
        {"assets/b.bin", "BB"},
        {"c.bin", "C"},
        {"assets/c.bin", "<null>"},
        {"assets/assets/e.bin", "EEE"},  // "Assets" is not the assets folder
        {"Assets/e.bin", "<null>"},
        {"assets/dup.bin", "first"},
        {"assets/images/../b.bin", "<null>"},
        {"assets/none.bin", "<null>"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(Packed(path), expected) << path;
}

TEST_F(PackedArchiveTest, FilesAreReadFromThePackTheirOffsetFallsInto) {
    // With a limit of 10 bytes, "one" and "two" (6 + 4) fill the first pack. "three" (5) starts
    // the second; "four" (8) would make 13, so it opens the third, where "five" still fits (9).
    // Offsets run on across the packs by their real sizes: 0, 6, 10, 15 and 23.
    TArchiveWriter writer(10);
    writer.AddFile("assets\\one", "111111");
    writer.AddFile("assets\\two", "2222");     // fills global1.dat to its limit
    writer.AddFile("assets\\three", "33333");  // offset 10: the start of global2.dat
    writer.AddFile("assets\\four", "44444444");
    writer.AddFile("assets\\five", "5");
    WriteArchives(writer);
    ASSERT_EQ(writer.GetPackCount(), 3u);
    EXPECT_EQ(ReadFile(dir_.Path() / "assets/global1.dat"), "1111112222");
    EXPECT_EQ(ReadFile(dir_.Path() / "assets/global2.dat"), "33333");
    CreateResourceManager();
    EXPECT_EQ(Packed("assets/two"), "2222");
    EXPECT_EQ(Packed("assets/three"), "33333");
    EXPECT_EQ(Packed("assets/five"), "5");

    // Without global2.dat only global1.dat is opened: global3.dat is hidden too.
    Remove("assets/global2.dat");
    Restart();
    // "one" lies at offset 0 of the pack that is still there. "three" and "four" start at 10 and
    // 15, past the end of the only opened pack, so they must give null rather than bytes from
    // elsewhere.
    EXPECT_EQ(Packed("assets/one"), "111111");
    EXPECT_EQ(Packed("assets/three"), "<null>");
    EXPECT_EQ(Packed("assets/four"), "<null>");

    // No pack at all: nothing is found.
    Remove("assets/global1.dat");
    Restart();
    EXPECT_EQ(Packed("assets/one"), "<null>");
}

// A pack that opens but cannot be seeked (here a pipe) has no size, so it cannot tell where the
// next pack's offsets begin: it ends the pack list, and nothing is read from the wrong pack.
TEST_F(PackedArchiveTest, APackThatCannotBeSeekedEndsThePackList) {
    // Each file fills a pack, so "two" starts at offset 10. Were the unmeasured pack skipped and
    // the list continued, global2.dat would take over offset 0 and "one" would come back as the
    // bytes of "two".
    TArchiveWriter writer(10);
    writer.AddFile("assets\\one", "1111111111");
    writer.AddFile("assets\\two", "2222222222");
    WriteArchives(writer);
    ASSERT_EQ(writer.GetPackCount(), 2u);
    const std::string fifo = (dir_.Path() / "assets/global1.dat").string();
    Remove("assets/global1.dat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The start-up's open of the pipe waits for a writer; this one comes and goes.
    std::thread writerEnd([&fifo] {
        // A non-blocking open for writing fails on a pipe until a reader has it open, so this
        // retries every millisecond, for about five seconds at least. The count is bounded so that
        // the thread ends, and the join returns, even if no reader comes.
        for (int tries = 0; tries < 5000; ++tries) {
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                close(fd);
                return;
            }
            usleep(1000);
        }
    });
    // The capture has to surround the start-up, which is when packs are opened and the message is
    // written.
    testing::internal::CaptureStderr();
    CreateResourceManager();
    const std::string errors = testing::internal::GetCapturedStderr();
    // The thread uses fifo by reference and must be joined before either goes out of scope;
    // destroying a thread that is still joinable ends the program.
    writerEnd.join();
    EXPECT_NE(errors.find("cannot be measured"), std::string::npos);
    EXPECT_EQ(Packed("assets/one"), "<null>");
    EXPECT_EQ(Packed("assets/two"), "<null>");
}

TEST_F(PackedArchiveTest, MeshDescriptorsAreLookedUpWithTheirCaseKept) {
    TArchiveWriter writer;
    writer.AddXmlRecord("assets\\quests\\hall.xml", Document("SCENE", "hall"));
    // The length is given because the second byte is zero: without it the string would end after
    // one byte. Three control bytes and "tree" make 7.
    writer.AddMesh("assets\\quests\\hall\\tree.dyn", std::string("\x01\x00\x02tree", 7));
    writer.AddMesh("assets\\quests\\hall\\rock.dyn", "rock");
    WriteArchives(writer);
    CreateResourceManager();

    EXPECT_EQ(Dyn("assets/quests/hall/tree.dyn"), std::string("\x01\x00\x02tree", 7));
    EXPECT_EQ(Dyn("assets\\quests\\hall\\rock.dyn"), "rock");
    // Only the slashes are normalised for descriptors. "Hall" differs from the stored "hall", so
    // it misses, and no folder is put in front of a request either.
    EXPECT_EQ(Dyn("assets\\quests\\Hall\\rock.dyn"), "<null>");
    EXPECT_EQ(Dyn("quests/hall/rock.dyn"), "<null>");
    EXPECT_EQ(Dyn("assets/quests/hall/../hall/rock.dyn"), "<null>");
}

TEST_F(PackedArchiveTest, ClipAndParticleIndexesAndImageSizesComeFromTheArchive) {
    TArchiveWriter writer;
    writer.AddClip("door", "assets/clips/door.xml");
    // A clip id added twice keeps its first path, as duplicate files do. Ids and paths keep their
    // case, as "Bird" shows.
    writer.AddClip("door", "assets/clips/other.xml");
    writer.AddClip("Bird", "assets/Clips/Bird.xml");
    // The bytes are not a real picture, so 640 by 480 can only come from the sizes given to the
    // writer, not from decoding.
    writer.AddPng("images\\Big.png", "png bytes", 640, 480);
    writer.AddPng("assets/logo/1.png", "logo", 1024, 768);
    WriteArchives(writer);
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();

    std::map<std::string, std::string> clips;
    ASSERT_TRUE(manager->GetClipIndex(clips));
    const std::map<std::string, std::string> expected = {
        {"Bird", "assets/Clips/Bird.xml"}, {"door", "assets/clips/door.xml"}};
    EXPECT_EQ(clips, expected);
    // With no particles added, the call returns false and must leave the caller's map as it was,
    // so the entry put in here has to survive.
    std::map<std::string, std::string> particles = {{"keep", "me"}};
    EXPECT_FALSE(manager->GetParticleIndex(particles));
    EXPECT_EQ(particles.size(), 1u);

    // No loose image exists: the sizes are those of the index, also for a left-out logo.
    const TVec2 big = GetImageSize("assets/images/BIG.png");
    EXPECT_EQ(big.x, 640);
    EXPECT_EQ(big.y, 480);
    const TVec2 logo = GetImageSize("assets/logo/1.png");
    EXPECT_EQ(logo.x, 1024);
    EXPECT_EQ(logo.y, 768);
    EXPECT_EQ(Packed("assets/images/big.png"), "png bytes");
}

TEST_F(PackedArchiveTest, TheIndexBlobsAndMapsAreStoredScrambled) {
    TArchiveWriter writer;
    const std::string record = Document("SCENE", "hall");
    writer.AddXmlRecord("assets\\quests\\hall.xml", record);
    writer.AddMesh("assets\\tree.dyn", "mesh bytes");
    writer.AddFile("assets\\plain.bin", "plain bytes");
    writer.AddClip("door", "assets/clips/door.xml");
    WriteArchives(writer);

    const std::string rawIndex = ReadFile(dir_.Path() / "assets/global.dat");
    EXPECT_EQ(rawIndex.find("hall.xml"), std::string::npos);
    std::string index = rawIndex;
    // Descrambling works in place on a copy, so rawIndex still holds the bytes as stored. Attach
    // needs the plain record.
    DescrambleBytes(reinterpret_cast<std::uint8_t*>(index.data()), index.size());
    TXmlNode root;
    root.Attach(reinterpret_cast<std::uint8_t*>(index.data()),
                static_cast<std::uint32_t>(index.size()));
    ASSERT_TRUE(root.HasRecord());
    std::vector<std::string> rows;
    TXmlNode* child = nullptr;
    while (root.NextChild(child))
        rows.push_back(child->GetName() + " " + child->GetAttribute("name") + " " +
                       child->GetAttribute("entry") + " " + child->GetAttribute("len"));
    // Each kind of data counts its offsets from the start of its own blob, which is why all three
    // entries are 0. The clip has no row here; it is kept in cmap.dat.
    const std::vector<std::string> expected = {
        "XML assets\\quests\\hall.xml 0 " + std::to_string(record.size()),
        "DYN assets\\tree.dyn 0 10", "FILE assets\\plain.bin 0 11"};
    EXPECT_EQ(rows, expected);

    EXPECT_EQ(ReadFile(dir_.Path() / "assets/globalxml.dat"), Scrambled(record));
    EXPECT_EQ(ReadFile(dir_.Path() / "assets/globaldyn.dat"), Scrambled("mesh bytes"));
    // Unlike the index and the two blobs, the numbered packs hold file bytes exactly as they were
    // added.
    EXPECT_EQ(ReadFile(dir_.Path() / "assets/global1.dat"), "plain bytes");
    EXPECT_EQ(ReadFile(dir_.Path() / "assets/cmap.dat").find("door"), std::string::npos);
}

TEST_F(PackedArchiveTest, EntriesOutsideTheirBlobOrPackGiveNull) {
    // A hand-made index whose entries point past the ends of the data.
    TXmlNode index("file");
    // The XML blob below has 40 bytes: 0 + 30 fits, 10 + 1000 does not, and -5 starts before it.
    // The packs have 10 and 8 bytes: 6 + 8 = 14 crosses the end of the first even though 18 bytes
    // exist in all, while offset 10 is byte 0 of the second.
    const struct {
        const char *name, *entry, *len;
    } rows[] = {
        {"assets\\ok.xml", "0", "30"},
        {"assets\\past.xml", "10", "1000"},
        {"assets\\negative.xml", "-5", "10"},
        {"assets\\over.bin", "6", "8"},  // would run from global1.dat into global2.dat
        {"assets\\inside.bin", "10", "4"},
    };
    for (const auto& row : rows) {
        // Every row is a FILE element, the documents too: GetXml finds "ok.xml" by its name and
        // checks the range against the XML blob.
        TXmlNode* child = index.AddChild("FILE");
        child->SetAttribute("name", row.name);
        child->SetAttribute("entry", row.entry);
        child->SetAttribute("len", row.len);
    }
    index.Finalize();
    Write("assets/global.dat",
          Scrambled(std::string(reinterpret_cast<const char*>(index.GetData()), index.GetDataSize())));
    Write("assets/globalxml.dat", Scrambled(std::string(40, 'x')));
    Write("assets/globaldyn.dat", "");
    Write("assets/global1.dat", "0123456789");
    Write("assets/global2.dat", "abcdefgh");
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();

    std::uint32_t size = kUntouched;
    // The blob is filled with 'x' and is no valid record, so only the pointer and size are
    // checked; nothing may attach to it.
    EXPECT_NE(manager->GetXml("ok.xml", size), nullptr);
    EXPECT_EQ(size, 30u);
    size = kUntouched;
    EXPECT_EQ(manager->GetXml("past.xml", size), nullptr);
    EXPECT_EQ(manager->GetXml("negative.xml", size), nullptr);
    EXPECT_EQ(size, kUntouched);
    EXPECT_EQ(Packed("assets/over.bin"), "<null>");
    EXPECT_EQ(Packed("assets/inside.bin"), "abcd");
}

TEST_F(PackedArchiveTest, LooseModeParsesAndCachesDocumentsAndAnswersNullForMissingOnes) {
    Write("assets/quests/hall.xml", "<SCENE id=\"hall\"/>");
    Write("assets/quests/broken.xml", "<SCENE id=");
    Write("assets/quests/binary.xmla", Document("SCENE", "binary").substr(19));
    // A numbered pack alone does not switch to packed mode; without the XML blob, IsXmlPacked
    // stays false.
    Write("assets/global1.dat", "pack without blobs");
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();
    EXPECT_FALSE(manager->IsXmlPacked());

    std::uint32_t size = 0;
    std::uint8_t* first = manager->GetXml("quests/hall.xml", size);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FirstId(first, size), "hall");
    std::uint32_t again = 0;
    // Equal pointers show that the second call returns the cached record instead of parsing the
    // file again.
    EXPECT_EQ(manager->GetXml("quests/hall.xml", again), first);
    EXPECT_EQ(again, size);
    // Another spelling of the same file is a cache entry of its own.
    std::uint8_t* other = manager->GetXml("assets\\Quests\\HALL.xml", size);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(FirstId(other, size), "hall");

    // An unreadable document is an empty "file" record.
    std::uint8_t* broken = manager->GetXml("quests/broken.xml", size);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(FirstId(broken, size), "");

    // A missing document is null, and stays so for the manager's life.
    size = kUntouched;
    EXPECT_EQ(manager->GetXml("quests/later.xml", size), nullptr);
    EXPECT_EQ(size, kUntouched);
    Write("assets/quests/later.xml", "<SCENE id=\"later\"/>");
    // The miss itself was cached, so writing the file afterwards changes nothing for this manager.
    // Mesh descriptors behave differently: their misses are looked up again.
    EXPECT_EQ(manager->GetXml("quests/later.xml", size), nullptr);
    EXPECT_EQ(manager->GetXml("../assets/quests/hall.xml", size), nullptr);

    // The loader then reads pre-converted documents, which the manager does not parse.
    EXPECT_EQ(LoadedId("quests/binary.xml"), "binary");
    EXPECT_EQ(LoadedId("quests/hall.xml"), "hall");

    EXPECT_EQ(Packed("global1.dat"), "<null>");
    std::map<std::string, std::string> clips;
    EXPECT_FALSE(manager->GetClipIndex(clips));
}

TEST_F(PackedArchiveTest, LooseMeshDescriptorsAreReadOnceWithTheirCount) {
    // The count says 5, so only "tree!" is handed over and the bytes after it are left out.
    Write("assets/quests/tree.dyn", Le32(5) + "tree!" + "ignored tail");
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();

    std::uint32_t size = 0;
    std::uint8_t* tree = manager->GetDyn("assets/quests/tree.dyn", size);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tree), size), "tree!");
    // With the file gone, the same pointer can only come from memory. The request now uses
    // backslashes, so both spellings share one cache entry.
    Remove("assets/quests/tree.dyn");
    EXPECT_EQ(manager->GetDyn("assets\\quests\\tree.dyn", size), tree);

    // A missing descriptor is not remembered: written later, it is found.
    EXPECT_EQ(Dyn("assets/quests/rock.dyn"), "<null>");
    Write("assets/quests/rock.dyn", Le32(4) + "rock");
    EXPECT_EQ(Dyn("assets/quests/rock.dyn"), "rock");
}

TEST_F(PackedArchiveTest, WithOnlyTheXmlBlobEveryDocumentIsReadLoose) {
    // The blob's presence decides the mode, even when it is empty. With no index, GetXml finds
    // nothing and does not fall back by itself; the loader does that.
    Write("assets/globalxml.dat", "");
    Write("assets/quests/hall.xml", "<SCENE id=\"hall\"/>");
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();
    EXPECT_TRUE(manager->IsXmlPacked());
    std::uint32_t size = 0;
    EXPECT_EQ(manager->GetXml("quests/hall.xml", size), nullptr);
    EXPECT_EQ(LoadedId("quests/hall.xml"), "hall");
}

TEST_F(PackedArchiveTest, PackingAGameFolderGivesWhatTheGameReadsBack) {
    // Four bytes for each of 7 by 5 pixels, 140 in all. Unequal sides make a swapped width and
    // height show up in the size check.
    std::vector<unsigned char> pixels(7 * 5 * 4, 0xFF), png;
    ASSERT_EQ(lodepng::encode(png, pixels, 7, 5), 0u);
    const std::string pngBytes(png.begin(), png.end());
    Write("assets/quests/Hall.xml", "<?xml version=\"1.0\"?><SCENE id=\"hall\"><OBJ/></SCENE>");
    Write("assets/images/Pic.png", pngBytes);
    Write("assets/quests/tree.dyn", Le32(4) + "tree");
    Write("assets/sounds/door.ogg", "sound");
    Write("assets/fonts/main.bft", "font");
    Write("assets/clips/door.xml", "<Clip id=\"door_open\"/>");
    // Only files directly in the clips folder are indexed, so this id must be missing from the
    // clip index below.
    Write("assets/clips/deeper/skip.xml", "<Clip id=\"not_indexed\"/>");
    Write("assets/particles/smoke.xml",
          "<Particles><emitter/><particle id=\"smoke1\"/><particle id=\"smoke2\"/></Particles>");
    std::string error;
    ASSERT_TRUE(PackGameFolder(dir_.Str(), (dir_.Path() / "assets").string(), 1 << 20, error))
        << error;
    // Packing again leaves the archive files themselves out.
    ASSERT_TRUE(PackGameFolder(dir_.Str(), (dir_.Path() / "assets").string(), 1 << 20, error))
        << error;
    // With the loose originals removed, the document, picture and descriptor can only be answered
    // from the archive.
    Remove("assets/quests/Hall.xml");
    Remove("assets/images/Pic.png");
    Remove("assets/quests/tree.dyn");
    ClearNativePathCache();
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();

    ASSERT_TRUE(manager->IsXmlPacked());
    EXPECT_EQ(LoadedId("quests/hall.xml"), "hall");
    EXPECT_EQ(Packed("assets/images/pic.png"), pngBytes);
    const TVec2 size = GetImageSize("assets/images/Pic.png");
    EXPECT_EQ(size.x, 7);
    EXPECT_EQ(size.y, 5);
    EXPECT_EQ(Dyn("assets/quests/tree.dyn"), "tree");
    EXPECT_EQ(Packed("assets/fonts/main.bft"), "font");
    EXPECT_EQ(Packed("assets/sounds/door.ogg"), "<null>");
    EXPECT_EQ(Packed("assets/global.dat"), "<null>");
    EXPECT_EQ(Packed("assets/global1.dat"), "<null>");

    std::map<std::string, std::string> clips, particles;
    ASSERT_TRUE(manager->GetClipIndex(clips));
    EXPECT_EQ(clips, (std::map<std::string, std::string>{{"door_open", "assets/clips/door.xml"}}));
    ASSERT_TRUE(manager->GetParticleIndex(particles));
    // The emitter is passed over and the first particle element gives the id; "smoke2" in the same
    // file is not indexed.
    EXPECT_EQ(particles,
              (std::map<std::string, std::string>{{"smoke1", "assets/particles/smoke.xml"}}));

    EXPECT_FALSE(PackGameFolder((dir_.Path() / "none").string(), dir_.Str(), 100, error));
    EXPECT_FALSE(error.empty());
}

// Entries that cannot be read fail the packing with a message, without an exception: a symbolic
// link that loops (its kind cannot be read), and an output folder that cannot be made.
TEST_F(PackedArchiveTest, PackingReportsUnreadableEntriesAndFoldersAsFailures) {
    Write("assets/fonts/main.bft", "font");
    std::string error;
    // A regular file in the place of a parent folder makes creating "blocker/out" fail.
    Write("blocker", "a file where the output folder should go");
    EXPECT_FALSE(PackGameFolder(dir_.Str(), (dir_.Path() / "blocker/out").string(), 1 << 20, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;

    // The target is relative to the link's own folder, so the link points at itself. It is made
    // only now, so that the first packing fails on the output folder alone.
    std::filesystem::create_symlink("loop", dir_.Path() / "assets/loop");
    // Emptied so that the checks below see the text of the second call, which has to name the
    // entry as well as the failure.
    error.clear();
    EXPECT_FALSE(PackGameFolder(dir_.Str(), (dir_.Path() / "assets").string(), 1 << 20, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    EXPECT_NE(error.find("loop"), std::string::npos) << error;
}
