// A private, empty application-data folder for one settings test, and helpers to look at the
// profile files in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/win32_files.h"
#include "tests/support/test_environment.h"

class SettingsFolderTest : public ::testing::Test {
protected:
    // subfolder: an optional folder under the temporary folder that becomes the application-data
    // folder (to test names with odd letters in them); create false leaves it missing, as on a
    // fresh account.
    explicit SettingsFolderTest(const std::string& subfolder = "", bool create = true) {
        const char* previous = std::getenv("XDG_DATA_HOME");
        if (previous != nullptr) previous_ = previous;
        appData_ = subfolder.empty() ? temp_.Path() : temp_.Path() / subfolder;
        if (create) std::filesystem::create_directories(appData_);
        setenv("XDG_DATA_HOME", appData_.c_str(), 1);
        ClearNativePathCache();
    }
    ~SettingsFolderTest() override {
        setenv("XDG_DATA_HOME", previous_.c_str(), 1);
        ClearNativePathCache();
    }

    std::filesystem::path Data() const { return appData_ / "Halvenor" / "Velmora"; }
    std::filesystem::path File(const std::string& name) const { return Data() / name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }
    std::string Read(const std::string& name) const { return testing_support::ReadFile(File(name)); }
    void Write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(Data());
        testing_support::WriteFile(File(name), bytes);
        ClearNativePathCache();
    }

    std::filesystem::path AppData() const { return appData_; }

    // Every entry of the data folder: file name -> bytes ("<folder>" for a folder).
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> entries;
        if (!std::filesystem::exists(Data())) return entries;
        for (const auto& entry : std::filesystem::directory_iterator(Data())) {
            const std::string name = entry.path().filename().string();
            entries[name] = entry.is_directory() ? "<folder>" : testing_support::ReadFile(entry.path());
        }
        return entries;
    }
    // Makes the data folder hold exactly these entries (as Snapshot gave them).
    void Restore(const std::map<std::string, std::string>& entries) {
        std::filesystem::remove_all(Data());
        std::filesystem::create_directories(Data());
        for (const auto& [name, bytes] : entries) testing_support::WriteFile(File(name), bytes);
        ClearNativePathCache();
    }

private:
    testing_support::TempDir temp_;
    std::filesystem::path appData_;
    std::string previous_;
};
