// Shared test helpers: a temporary folder per test, and paths of the fixtures and the build.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// The folder that XDG_DATA_HOME points at for the whole test program (set by the test main),
// so no test ever touches the real user-data folder.
const std::filesystem::path& DataHome();

std::filesystem::path TestDataPath(const std::string& relative);
std::filesystem::path BinaryPath(const std::string& relative);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testing_support
