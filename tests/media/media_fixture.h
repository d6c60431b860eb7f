// A test that runs inside a fresh working folder (the game reads "assets/" relative to it), with
// the resource manager destroyed at the end if the test made one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/resource_manager.h"
#include "platform/win32_files.h"
#include "tests/support/test_environment.h"

class WorkingFolderTest : public ::testing::Test {
protected:
    WorkingFolderTest() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.Path());
        ClearNativePathCache();
    }
    ~WorkingFolderTest() override {
        DestroyResourceManager();
        std::filesystem::current_path(previous_);
        ClearNativePathCache();
    }

    // Writes a file below the working folder.
    void Write(const std::string& relative, const std::string& bytes) {
        testing_support::WriteFile(dir_.Path() / relative, bytes);
        ClearNativePathCache();
    }
    void Remove(const std::string& relative) {
        std::filesystem::remove(dir_.Path() / relative);
        ClearNativePathCache();
    }

    testing_support::TempDir dir_;
    std::filesystem::path previous_;
};
