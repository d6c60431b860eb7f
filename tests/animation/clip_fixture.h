// Clips on a real device with the resource manager and a fresh working folder: clip files copied
// from the test data or written inline under "assets/clips/", a white box picture, a short step
// sound, and a callback that counts its calls. The process-wide clip indexes are emptied around
// every test, since each test has a folder of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "animation/clip.h"
#include "foundation/call_back.h"
#include "foundation/settings.h"
#include "tests/animation/sprite_model_fixture.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/test_environment.h"

struct CountingCallBack : ICallBack {
    void OnCallBack(std::intptr_t value) override {
        ++calls;
        last = value;
    }
    int calls = 0;
    std::intptr_t last = -1;
};

class ClipTest : public SpriteModelTest {
protected:
    void SetUp() override {
        ClearClipIndexesForTesting();
        SpriteModelTest::SetUp();
        GetSettings()->SetSfxLevel(1.0f);
        GetSettings()->SetMute(false);
    }
    void TearDown() override {
        SpriteModelTest::TearDown();
        ClearClipIndexesForTesting();
    }

    // The walk clip of the test data with its picture and sound.
    void WriteWalk() {
        Write("assets/clips/walk.xml", testing_support::ReadFile(testing_support::TestDataPath("animation/clips/walk.xml")));
        WriteSolidPng("assets/images/box.png", 16, 16, 0xFFFFFFFFu);
        WriteSound("step");
    }
    void WriteClip(const std::string& file, const std::string& text) { Write("assets/clips/" + file, text); }
    // Half a second of a constant level.
    void WriteSound(const std::string& name) {
        std::filesystem::create_directories(dir_.Path() / "assets" / "sounds");
        ASSERT_TRUE(testing_support::WriteOggFile(dir_.Path() / "assets" / "sounds" / (name + ".ogg"), 22050, 1,
                                                  testing_support::ConstantSamples(1, 11025, 0.5f)));
        ClearNativePathCache();
    }

    static DWORD Grey(int level) {
        const DWORD l = static_cast<DWORD>(level);
        return 0xFF000000u | (l << 16) | (l << 8) | l;
    }
};
