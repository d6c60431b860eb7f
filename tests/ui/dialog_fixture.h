// Dialogs and buttons on a real device: the texture and font fixture, a string table, the window
// manager, and the dialog folder "assets/dialogs/test/" from tests/data/ui/dialog with its
// pictures painted at test time, and the centred yellow text style "title_style" of font "T" (the background dark grey; the button "ok" red, pressed green,
// hover blue, disabled grey, side by side on one sheet).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "foundation/string_table.h"
#include "media/font_manager.h"
#include "media/sound.h"
#include "media/sound_effect.h"
#include "tests/media/text_fixture.h"
#include "ui/cursor_manager.h"
#include "ui/window_manager.h"

class DialogTest : public TextTest {
public:
    static constexpr DWORD kBack = 0xFF202020u;
    static constexpr DWORD kNormal = 0xFFFF0000u;
    static constexpr DWORD kPressed = 0xFF00FF00u;
    static constexpr DWORD kHover = 0xFF0000FFu;
    static constexpr DWORD kGray = 0xFF808080u;
    static constexpr DWORD kYellow = 0xFFFFFF00u;
    inline static const std::string kFolder = "assets/dialogs/test/";

    // Opaque blocks of the given colours side by side, each `width` wide.
    static std::string Blocks(const std::vector<DWORD>& colors, int width, int height) {
        Pixels rgba;
        for (int y = 0; y < height; ++y) {
            for (DWORD color : colors) {
                for (int x = 0; x < width; ++x) {
                    rgba.insert(rgba.end(), {static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                                             static_cast<unsigned char>(color), 255});
                }
            }
        }
        return EncodePng(rgba, width * static_cast<int>(colors.size()), height);
    }

    // The name of the sound a sound effect was made for: its file name without folder and
    // extension ("" for another effect).
    static std::string SoundOf(const CBaseEffect* effect) {
        const CSoundEffect* sound = DynamicCast<CSoundEffect>(effect);
        if (sound == nullptr || sound->GetChannel() == nullptr) return "";
        return std::filesystem::path(sound->GetChannel()->GetName()).stem().string();
    }

protected:
    void SetUp() override {
        TextTest::SetUp();
        LoadTestFonts();
        TTextStyle title = Style(0, 0);
        title.color = TColor::FromArgb(kYellow);
        title.alignX = 1;
        title.alignY = 1;
        GetFontManager()->AddStyle("title_style", title);
        WriteDialogFolder(kFolder, true, true);
        Write("assets/strings.xml", testing_support::ReadFile(testing_support::TestDataPath("ui/strings.xml")));
        SetApplication(&application_);
        strings_.Load();
        application_.SetStringTable(&strings_);
        CreateWindowManager();
    }
    void TearDown() override {
        DestroyWindowManager();
        application_.SetStringTable(nullptr);
        SetApplication(nullptr);
        TextTest::TearDown();
    }

    void WriteDialogFolder(const std::string& folder, bool layers, bool animator) {
        const std::string data = "ui/dialog/";
        Write(folder + "batch.xml", testing_support::ReadFile(testing_support::TestDataPath(data + "batch.xml")));
        if (layers)
            Write(folder + "layers.xml", testing_support::ReadFile(testing_support::TestDataPath(data + "layers.xml")));
        if (animator)
            Write(folder + "animator.xml",
                  testing_support::ReadFile(testing_support::TestDataPath(data + "animator.xml")));
        Write(folder + "back.png", Blocks({kBack}, 600, 400));
        Write(folder + "sheet.png", Blocks({kNormal, kPressed, kHover, kGray}, 40, 20));
    }

    // One frame through the window manager: update, then draw into the back buffer.
    std::vector<DWORD> Frame() {
        renderer_->RunFrame();
        return TargetPixels();
    }

    TApplication application_;
    TStringTable strings_;
    // For the tests' own records; outlives the top windows, which TearDown deletes.
    std::vector<std::string> log_;
};
