// A test that runs inside a fresh working folder (the game reads "assets/" relative to it), with
// the resource manager destroyed at the end if the test made one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/resource_manager.h"
#include "platform/win32_files.h"
#include "tests/support/game_folder_test.h"

class WorkingFolderTest : public testing_support::GameFolderTest {
protected:
    ~WorkingFolderTest() override { DestroyResourceManager(); }

    void Remove(const std::string& relative) {
        std::filesystem::remove(dir_.Path() / relative);
        ClearNativePathCache();
    }
};
