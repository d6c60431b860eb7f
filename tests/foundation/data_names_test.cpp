// Names from data that would leave the game folder, walked through every kind of file the game
// opens by such a name: each is refused before anything is opened, with one line in the error
// log, while the same file under a name inside the game folder opens.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ambient/emission_map.h"
#include "animation/animator.h"
#include "foundation/error_log.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "media/texture.h"
#include "platform/win32_files.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/test_environment.h"
#include "video/video_model.h"

namespace {

namespace fs = std::filesystem;

// An emission map file: a byte count, the six header words, then the cells.
std::string MapBytes(int cellBytes) {
    std::string body;
    for (int word : {0, 100, 0, 10, 1, 1}) body += {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
    body += std::string(static_cast<std::size_t>(cellBytes), '\x40');
    const auto n = static_cast<std::uint32_t>(body.size());
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)} +
           body;
}

std::string PngBytes() {
    std::vector<unsigned char> png;
    lodepng::encode(png, std::vector<unsigned char>(4 * 4 * 4, 0xFF), 4, 4);
    return std::string(png.begin(), png.end());
}

// One kind: the folder its names are read in, the file's extension as the name carries it, a
// valid file of that kind, and whether a name opened something.
struct SKind {
    const char* kind;
    std::string folder;
    std::string extension;
    std::function<void(const fs::path&)> write;
    std::function<bool(const std::string&)> opens;
};

int LogLines(const std::string& log) {
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line);) count += line.empty() ? 0 : 1;
    return count;
}

class DataNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::create_directories(root_.Path() / "game");
        fs::create_directories(root_.Path() / "outside");
        fs::current_path(root_.Path() / "game");
        ClearNativePathCache();
        CreateResourceManager();
        Video::SetFilmFolderForTesting("assets/video/");
    }
    void TearDown() override {
        Video::SetFilmFolderForTesting("");
        DestroyResourceManager();
        fs::current_path(previous_);
        ClearNativePathCache();
        ForgetLoggedErrors();
    }

    testing_support::TempDir root_;
    fs::path previous_;
};

TEST_F(DataNamesTest, NamesThatLeaveTheGameFolderOpenNothingAndAreLoggedOnce) {
    CAnimator animator;
    const SKind kinds[] = {
        {"xml document", "assets/", ".xml",
         [](const fs::path& p) { testing_support::WriteFile(p, "<DOC/>"); },
         [](const std::string& name) {
             TXmlNode document;
             document.Load(name);
             TXmlNode* child = nullptr;
             return document.NextChild(child);
         }},
        {"animator", "assets/", ".xml",
         [](const fs::path& p) { testing_support::WriteFile(p, "<ANIMATOR><MODEL type='float' id='f1'/></ANIMATOR>"); },
         [](const std::string& name) {
             CAnimator loaded;
             loaded.LoadFromFile(name, false);
             return !loaded.GetModels().empty();
         }},
        {"sound", "assets/sounds/", ".ogg",
         [](const fs::path& p) { testing_support::WriteOggFile(p, 22050, 1, std::vector<float>(2205, 0.1f)); },
         [](const std::string& name) {
             std::unique_ptr<TSoundChannel> channel(GetAssetMap()->GetSound(name));
             return channel != nullptr && channel->HasStream();
         }},
        {"picture", "assets/images/effects/", ".png",
         [](const fs::path& p) { testing_support::WriteFile(p, PngBytes()); },
         [](const std::string& name) { return GetAssetMap()->GetTexture(name).IsValid(); }},
        {"mesh", "", ".dyn", [](const fs::path& p) { testing_support::WriteFile(p, std::string("\x04\0\0\0mesh", 8)); },
         [](const std::string& name) {
             std::uint32_t size = 0;
             return TResourceManager::Get()->GetDyn(name, size) != nullptr;
         }},
        {"emission point map", "", ".emp", [](const fs::path& p) { testing_support::WriteFile(p, MapBytes(1)); },
         [](const std::string& name) { return CEmissionPointMap::Load(name) != nullptr; }},
        {"emission direction map", "", ".emd", [](const fs::path& p) { testing_support::WriteFile(p, MapBytes(4)); },
         [](const std::string& name) { return CEmissionDirMap::Load(name) != nullptr; }},
        {"film", "assets/video/", ".webm", [](const fs::path& p) { testing_support::WriteFile(p, "film"); },
         [&animator](const std::string& name) {
             Video video(&animator, "video");
             // The name of a film comes without its extension.
             video.Setup(name.substr(0, name.size() - 5));
             video.Start();
             return video.GetDecoder() != nullptr;
         }},
    };
    int number = 0;
    for (const SKind& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        // Each kind its own file inside, as the resource manager keeps the documents it read.
        const std::string inside = "inside" + std::to_string(++number) + kind.extension;
        const std::string& folder = kind.folder;
        const std::string file = "secret" + kind.extension;
        fs::create_directories(root_.Path() / "game" / folder);
        kind.write(root_.Path() / "outside" / file);
        kind.write(root_.Path() / "game" / folder / inside);
        ClearNativePathCache();

        // From the kind's folder up to the folder that holds the game folder.
        std::string up = "../";
        for (char c : folder) up += c == '/' ? "../" : "";
        std::string backUp = up;
        for (char& c : backUp) c = c == '/' ? '\\' : c;
        const std::string escapes[] = {
            up + "outside/" + file,
            backUp + "outside\\" + file,
            (root_.Path() / "outside" / file).string(),
            "\\\\server\\share\\" + file,
            "C:\\outside\\" + file,
            std::string(300, 'a') + kind.extension,
            inside + std::string(1, '\0') + "/../" + up + "outside/" + file,
        };
        ASSERT_TRUE(kind.opens(inside)) << "the kind's own file does not open";
        for (const std::string& name : escapes) {
            SCOPED_TRACE(QuoteLoggedName(name));
            ForgetLoggedErrors();
            testing::internal::CaptureStderr();
            const bool opened = kind.opens(name);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(opened);
            EXPECT_EQ(LogLines(log), 1) << log;
            EXPECT_NE(log.find("was not opened"), std::string::npos) << log;
        }
    }
}

// A film that is not there: named once, however often it is asked for, and it counts as
// played, so that its window ends it and the game goes on.
TEST_F(DataNamesTest, AMissingFilmIsLoggedOnceAndEndsAtOnce) {
    CAnimator animator;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        Video video(&animator, "video");
        video.Setup("absent");
        video.Start();
        EXPECT_EQ(video.GetDecoder(), nullptr);
        EXPECT_TRUE(video.IsFinished());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LogLines(log), 1) << log;
    EXPECT_NE(log.find("The film \"absent\" cannot be read"), std::string::npos) << log;
}

TEST(DataNames, MapFilePathAnswersTheFolderAndNameOrNothing) {
    EXPECT_EQ(MapFilePath("assets/sounds/", "hall\\door.ogg"), "assets/sounds/hall\\door.ogg");
    EXPECT_EQ(MapFilePath("assets/x.xml"), "assets/x.xml");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MapFilePath("assets/", "/etc/passwd"), "");
    EXPECT_EQ(MapFilePath("assets/images/", "/etc/passwd"), "");  // the same name: logged once
    EXPECT_EQ(MapFilePath("a\\..\\..\\b"), "");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LogLines(log), 2) << log;
    ForgetLoggedErrors();
}

// An empty document name (an optional file a model leaves out) reads as no document, silently,
// rather than as the assets folder, which would read as a damaged file.
TEST_F(DataNamesTest, AnEmptyDocumentNameReadsNothingAndLogsNothing) {
    fs::create_directories("assets");
    testing::internal::CaptureStderr();
    TXmlNode document;
    EXPECT_FALSE(document.Load(""));
    TXmlNode* child = nullptr;
    EXPECT_FALSE(document.NextChild(child));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
