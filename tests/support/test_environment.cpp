/*
 * Gives tests private folders to write in, paths to fixtures and built programs, and whole-file
 * reading and writing in binary. Each TempDir owns its own folder, while DataHome shares a single
 * one across the program.
 */
#include "tests/support/test_environment.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

namespace {

std::filesystem::path MakeUniqueFolder(const std::string& stem) {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a modifiable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::filesystem::path& DataHomeStorage() {
    static std::filesystem::path path;
    return path;
}

}  // namespace

TempDir::TempDir() : path_(MakeUniqueFolder("velmora-test-")) {}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

const std::filesystem::path& DataHome() {
    auto& path = DataHomeStorage();
    // Only the first call creates the folder and sets the variables, so it must come before code
    // that reads them.
    if (path.empty()) {
        path = MakeUniqueFolder("velmora-data-");
        setenv("XDG_DATA_HOME", path.c_str(), 1);
        setenv("XDG_DESKTOP_DIR", (path / "Desktop").c_str(), 1);
    }
    return path;
}

std::filesystem::path TestDataPath(const std::string& relative) {
    return std::filesystem::path(VELMORA_TEST_DATA) / relative;
}

std::filesystem::path BinaryPath(const std::string& relative) {
    return std::filesystem::path(VELMORA_BINARY_DIR) / relative;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // A bare file name has no parent to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
