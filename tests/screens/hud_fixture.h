// The quest HUD on a real device: the panel folder, the HUD's effect files, the penalty window's
// folder and the diary folder of tests/data/screens/hud, tests/data/screens/punishment and
// tests/data/screens/diary with their pictures painted at test
// time, a string table, fonts, the window manager and a player "tester"; a game quest shown as
// the top window that counts the hint requests it gets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "foundation/settings.h"
#include "foundation/string_table.h"
#include "media/font_manager.h"
#include "quest/quest.h"
#include "screens/diary.h"
#include "screens/hint_button.h"
#include "screens/quest_hud.h"
#include "tests/media/text_fixture.h"
#include "tests/quest/quest_fixture.h"
#include "tests/support/test_environment.h"
#include "ui/input_event.h"
#include "ui/window_manager.h"

// A game quest that counts its hint requests.
class CountingQuest : public CQuest {
public:
    bool RequestHint() override {
        ++requests;
        return true;
    }
    int requests = 0;
};

class HudTest : public TextTest {
public:
    static constexpr DWORD kPanel = 0xFF203040u;
    static constexpr DWORD kHint = 0xFF00FF00u;
    static constexpr DWORD kSkip = 0xFF0000FFu;
    static constexpr DWORD kBook = 0xFFFF8000u;
    static constexpr DWORD kMedal = 0xFFFFFF00u;
    static constexpr DWORD kMenu = 0xFF808080u;
    static constexpr DWORD kPenalty = 0xFFC03060u;

    // Blocks of ARGB colours side by side (alpha from the colour).
    static std::string Blocks(const std::vector<std::pair<DWORD, int>>& blocks, int height) {
        int width = 0;
        for (const auto& block : blocks) width += block.second;
        Pixels rgba;
        for (int y = 0; y < height; ++y)
            for (const auto& [color, w] : blocks)
                for (int x = 0; x < w; ++x)
                    rgba.insert(rgba.end(), {static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                                             static_cast<unsigned char>(color), static_cast<unsigned char>(color >> 24)});
        return EncodePng(rgba, width, height);
    }

protected:
    void SetUp() override {
        TextTest::SetUp();
        LoadTestFonts();
        GetFontManager()->AddStyle("buttons", Style(0, 0));
        GetFontManager()->AddStyle("diary", Style(0, 0));
        auto copy = [this](const std::string& from, const std::string& to) {
            Write(to, testing_support::ReadFile(testing_support::TestDataPath(from)));
        };
        copy("screens/hud/batch.xml", "assets/dialogs/panel/batch.xml");
        copy("screens/hud/layers.xml", "assets/dialogs/panel/layers.xml");
        for (const char* name : {"panel.xml", "activise_hint.xml", "mini_view.xml"})
            copy(std::string("screens/hud/") + name, std::string("assets/effects/") + name);
        copy("ui/fade_menu.xml", "assets/effects/fade_menu.xml");
        for (const char* name : {"batch.xml", "layers.xml", "animator.xml"})
            copy(std::string("screens/punishment/") + name, std::string("assets/dialogs/punishment/") + name);
        Write("assets/dialogs/punishment/box.png", Blocks({{kPenalty, 200}}, 100));
        Write("assets/images/dark.png", Blocks({{0xFF000000u, 4}}, 4));
        // The panel picture leaves the bottom-right corner clear, where the hint button lies.
        Write("assets/dialogs/panel/back.png", Blocks({{kPanel, 1100}, {0x00000000u, 180}}, 232));
        Write("assets/dialogs/panel/sheet.png",
              Blocks({{kHint, 100}, {kSkip, 100}, {kBook, 60}, {kMedal, 40}, {kMenu, 60}}, 60));
        copy("screens/diary/back_batch.xml", "assets/diary/back/batch.xml");
        copy("screens/diary/back_layers.xml", "assets/diary/back/layers.xml");
        Write("assets/diary/back/book.png", Blocks({{0xFF604020u, 600}}, 400));
        Write("assets/diary/back/close.png", Blocks({{0xFFC00000u, 40}}, 40));
        for (const char* name : {"batch.xml", "layers.xml", "pages.xml"})
            copy(std::string("screens/diary/") + name, std::string("assets/diary/") + name);
        Write("assets/diary/pages.png", Blocks({{0xFF00C0C0u, 100}, {0xFFC000C0u, 100}}, 100));
        copy("screens/diary/strings.xml", "assets/strings.xml");
        strings_.Load();
        SetApplication(&application_);
        application_.SetStringTable(&strings_);
        CreateWindowManager();
        TSettings* settings = GetSettings();
        settings->AddUser("tester");
        settings->SelectUser("tester");
        QuestLoadingFlag = 0;
        ViewOpeningFlag = 0;
        StartQuest();
    }
    void TearDown() override {
        DestroyWindowManager();  // deletes the quest and any fader
        quest_ = nullptr;
        application_.SetStringTable(nullptr);
        SetApplication(nullptr);
        TextTest::TearDown();
    }

    // A new game quest, shown as the top window (the window manager owns it).
    void StartQuest() {
        quest_ = new CountingQuest();
        ShowTopWindow(quest_);
    }
    // The quest is deleted (it saves the HUD) and a new one is built from the profile.
    void RestartQuest() {
        delete quest_;
        GetWindowManager()->Update(0.0f);
        StartQuest();
    }

    CQuestHud* Hud() const { return quest_->GetHud(); }
    CHintButton* Button() const { return Hud()->GetHintButton(); }

    static void Send(int type, TPoint p) {
        SInputEvent event;
        event.type = type;
        event.x = p.x;
        event.y = p.y;
        GetWindowManager()->DispatchInput(&event);
    }
    static void ClickAt(TPoint p) {
        Send(SInputEvent::MouseMove, p);
        Send(SInputEvent::LeftDown, p);
        Send(SInputEvent::LeftUp, p);
    }
    static void Step(float seconds) { GetWindowManager()->Update(seconds); }

    // Before the settings: every test starts with fresh player files.
    PrivateDataHome home_;
    TApplication application_;
    TStringTable strings_;
    CountingQuest* quest_ = nullptr;
};
