// The game's hooks on a started engine: the start-up before and after the window exists, and
// the input filter in front of the window manager.
#include "app/game_hooks.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/engine.h"
#include "app/shell.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "media/atlas.h"
#include "media/font_manager.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "platform/d3d9_test_hooks.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "screens/confirm_menu.h"
#include "screens/logo.h"
#include "screens/menu.h"
#include "tests/foundation/renderer_fixture.h"
#include "tests/media/texture_fixture.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "ui/cursor_manager.h"
#include "ui/dialog.h"
#include "ui/input_event.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"
#include "video/video_decoder.h"
#include "video/video_window.h"

namespace {

using testing_support::DisplayMode;

SInputEvent Record(int type, int key, unsigned flags) {
    SInputEvent record;
    record.type = type;
    record.key = key;
    record.flags = flags;
    return record;
}

using testing_support::QuitWasPosted;

// The game started for real in a fresh working folder: engine, window, device and the start
// hook, on a desktop of a chosen size.
class GameHooksTest : public testing_support::GameFolderTest {
protected:
    void TearDown() override {
        SetInputSinkForTesting({});
        game_.reset();
        ClearDisplayModesForTesting();
        QuitWasPosted();
        GameFolderTest::TearDown();
    }

    // Starts the game as the entry point does, asking for a window or full screen.
    void StartGame(DWORD desktopWidth, DWORD desktopHeight, int fullscreen) {
        SetDisplayModesForTesting(DisplayMode(desktopWidth, desktopHeight), {DisplayMode(1280, 768), DisplayMode(desktopWidth, desktopHeight)});
        game_.emplace();
        EngineStart("");
        GetSettings()->SetInt("fullscreen", fullscreen, "default");
        GameStartup();
        ASSERT_TRUE(GetApplication()->CreateMainWindow());
        QuitWasPosted();
    }

    // A PNG picture of one opaque colour.
    void WriteSolid(const std::string& relative, int width, int height, DWORD argb) {
        Write(relative, TextureTest::SolidPng(width, height, argb));
    }

    // One tick of the game's frame, then the picture it drew.
    static std::vector<DWORD> Frame() {
        RunFrame();
        const std::vector<std::uint32_t> pixels = testing_support::ReadBackBuffer();
        EXPECT_FALSE(pixels.empty());
        return std::vector<DWORD>(pixels.begin(), pixels.end());
    }

};

}  // namespace

TEST_F(GameHooksTest, TheGameIsNamedByTheStringTableOrNoNameGame) {
    struct Case {
        const char* name;
        const char* strings;  // null: no strings.xml
        const char* title;
    };
    auto table = [](const std::string& rows) {
        return "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>" + rows + "</Table></Worksheet></Workbook>";
    };
    const std::string named = table("<Row><Cell><Data>gamename</Data></Cell><Cell><Data>Velmora Manor</Data></Cell></Row>");
    const std::string empty = table("<Row><Cell><Data>gamename</Data></Cell><Cell><Data></Data></Cell></Row>");
    const std::string other = table("<Row><Cell><Data>title</Data></Cell><Cell><Data>Other</Data></Cell></Row>");
    const Case cases[] = {
        {"no string table", nullptr, "NoName Game"},
        {"named", named.c_str(), "Velmora Manor"},
        {"empty name", empty.c_str(), "NoName Game"},
        {"no gamename", other.c_str(), "NoName Game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir_.Path() / "assets" / "strings.xml");
        if (c.strings != nullptr) Write("assets/strings.xml", c.strings);
        ClearNativePathCache();
        game_.emplace();
        EngineStart("");
        GameStartup();
        EXPECT_EQ(GetAppParam("GameName"), c.title);
        EXPECT_EQ(GetAppParam("Fullscreen"), "0");
        game_.reset();
    }
}

TEST_F(GameHooksTest, TextStylesFollowTheTable) {
    StartGame(1920, 1080, 0);
    TFontManager* fonts = GetFontManager();
    ASSERT_NE(fonts, nullptr);

    struct Row {
        const char* name;
        const char* font;
        int size;
        TColor color;
        int spacing;
        int alignX;
        int alignY;
    };
    const Row rows[] = {
        {"default", "a_AvanteCpsLCBrk", 28, TColor(0, 0, 0, 255), -4, 0, 0},
        {"buttons", "Verdana_b", 20, TColor(255, 255, 255, 255), 1, 1, 1},
        {"choose", "Bankir-Retro", 50, TColor(102, 235, 255, 255), 0, 1, 1},
        {"play_mainmenu", "a_AvanteCpsLCBrk", 32, TColor(171, 192, 137, 255), 0, 1, 0},
        {"checkbox", "Constantia", 20, TColor(255, 255, 255, 255), -2, 0, 1},
        {"propusk", "a_AvanteCpsLCBrk", 28, TColor(0, 0, 0, 255), -4, 0, 2},
        {"newsarticle", "Segoe_Print", 28, TColor(0, 0, 100, 255), 6, 1, 1},
        // Spacing 0 and black, as "zapiska_style" before it.
        {"radioletter", "a_AvanteCpsLCBrk", 32, TColor(0, 0, 0, 255), 0, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TTextStyle* style = fonts->GetStyle(row.name);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->font, row.font);
        EXPECT_EQ(style->size, row.size);
        EXPECT_EQ(style->color.GetArgb(), row.color.GetArgb());
        EXPECT_EQ(style->spacing, row.spacing);
        EXPECT_EQ(style->alignX, row.alignX);
        EXPECT_EQ(style->alignY, row.alignY);
    }

    // Every style of the game is registered in its own right (an unknown name is answered with
    // "default"), with the same layout switches and no box or texture of its own.
    const TTextStyle* fallback = fonts->GetStyle("default");
    const char* names[] = {"questtalk", "buttons", "captions", "video_buttons", "options", "textedit",
                           "mainmenu", "choose", "panel_items", "play_mainmenu", "choose_mode", "checkbox",
                           "diary", "mode", "propusk", "tutor", "tutor_skip", "diarycenter", "newstitle",
                           "newsarticle", "akap", "zapiska_style", "radioletter"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const TTextStyle* style = fonts->GetStyle(name);
        EXPECT_NE(style, fallback);
        EXPECT_FALSE(style->autoSize);
        EXPECT_TRUE(style->wrap);
        EXPECT_EQ(style->debug, 0);
        EXPECT_EQ(style->width, 0);
        EXPECT_EQ(style->height, 0);
        EXPECT_FALSE(style->bold);
        EXPECT_FALSE(style->italic);
        EXPECT_EQ(style->textureId, "");
    }
    EXPECT_EQ(fonts->GetStyle("not a style"), fallback);
}

TEST_F(GameHooksTest, StartPreparesAliasesAtlasesTheBufferAndTheFirstScreen) {
    Write("assets/properties/resources.xml",
          "<Resources><image id=\"start_picture\" path=\"images/logo/1.png\"/></Resources>");
    StartGame(1920, 1080, 0);

    EXPECT_EQ(ResolveTextureName("start_picture"), "assets\\images\\logo\\1.png");

    for (const char* folder : {"assets/buttons/", "assets/diary/", "assets/diary/back/", "assets/dialogs/panel/",
                               "assets/dialogs/punishment/", "assets/dialogs/text_back/", "assets/dialogs/video_back/",
                               "assets/images/icons/", "assets/sky/", "assets/view_back/mini_470_470/"}) {
        EXPECT_NE(FindAtlas(folder), nullptr) << folder;
    }

    // The render texture stays registered under its name after the start dropped its pointer,
    // also past the release of unreferenced assets.
    TResourceManager::Get()->Update(0.0f);
    auto& named = TResourceManager::Get()->GetNamedTextures();
    ASSERT_EQ(named.count("buffer"), 1u);
    TTexture* buffer = named["buffer"].Get();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetWidth(), 1024);
    EXPECT_EQ(buffer->GetHeight(), 768);
    EXPECT_EQ(buffer->GetUsage(), TTexture::kRenderTarget);
    EXPECT_EQ(CreateTexture(1024, 768, TTexture::kRenderTarget, "buffer").Get(), buffer);

    EXPECT_EQ(GetCursorName(), "default");

    // The main menu with the logo above it; the settings stay busy until the logo has run.
    const auto& open = GetWindowManager()->OpenWindows();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_NE(DynamicCast<Menu>(open[0]), nullptr);
    EXPECT_NE(DynamicCast<Logo>(open[1]), nullptr);
    EXPECT_FALSE(GetSettings()->TryLock());

    RunFrame();  // the logo's sequence ends
    RunFrame();  // and the closed window is deleted
    // With no player yet the menu asks for a name at once, in a dialog fader above it.
    ASSERT_EQ(GetWindowManager()->OpenWindows().size(), 2u);
    EXPECT_NE(DynamicCast<Menu>(GetTopOpenWindow()), nullptr);
    EXPECT_NE(DynamicCast<TDialogFader>(GetWindowManager()->OpenWindows()[1]), nullptr);
    EXPECT_TRUE(GetSettings()->TryLock());
    GetSettings()->Unlock();
}

TEST_F(GameHooksTest, TheDrawnCursorSetsAreRegisteredFromTheCursorFolder) {
    constexpr DWORD kRed = 0xFFFF0000u;
    constexpr DWORD kGreen = 0xFF00FF00u;
    // Two sets, each centred on the pointer, with their own pictures; the rest of the nine
    // files are missing and register empty sets.
    for (const char* name : {"hand", "lupa"}) {
        Write(std::string("assets/cursors/") + name + ".xml",
              std::string("<ANIMATOR><MODEL type=\"sprite\" id=\"cursor\" texture=\"cursors/") + name +
                  "\"/><ANIMATION name=\"default\"/></ANIMATOR>");
    }
    WriteSolid("assets/cursors/hand.png", 8, 8, kRed);
    WriteSolid("assets/cursors/lupa.png", 8, 8, kGreen);
    StartGame(1920, 1080, 0);
    GetSettings()->SetHardwareCursor(false);
    Frame();
    Frame();  // the logo has gone

    SInputEvent move = Record(SInputEvent::MouseMove, 0, 0);
    move.x = 300;
    move.y = 200;
    VurnEvent(&move);
    SetCursorByName("lupa");
    EXPECT_EQ(GetCursorName(), "lupa");
    std::vector<DWORD> pixels = Frame();
    RendererTest::ExpectRect(pixels, 1280, 296, 196, 304, 204, kGreen);
    SetCursorByName("hand");
    pixels = Frame();
    RendererTest::ExpectRect(pixels, 1280, 296, 196, 304, 204, kRed);
    // "default" draws no set of its own (the Windows cursor points).
    SetCursorByName("default");
    pixels = Frame();
    EXPECT_EQ(RendererTest::CountInsideOutside(pixels, 1280, 0, 0, 1, 1, kRed).second, 0);
    EXPECT_EQ(RendererTest::CountInsideOutside(pixels, 1280, 0, 0, 1, 1, kGreen).second, 0);
}

TEST_F(GameHooksTest, AltEnterSwitchesTheModeOnlyWhenAWindowCanBeShown) {
    struct Case {
        const char* name;
        DWORD desktopWidth, desktopHeight;
        int fullscreen;
        // Film window: none, or a decoder that is ready or not and has frames left or not.
        bool film, decoder, ready, moreFrames;
        bool fullscreenAfter;
    };
    const Case cases[] = {
        {"windowed, no film", 1920, 1080, 0, false, false, false, false, true},
        {"full screen, no film", 1920, 1080, 1, false, false, false, false, false},
        {"running film", 1920, 1080, 0, true, true, true, true, true},
        {"finished film", 1920, 1080, 0, true, true, true, false, false},
        {"film not ready yet", 1920, 1080, 0, true, true, false, false, true},
        {"film window without a decoder", 1920, 1080, 0, true, false, false, false, true},
        // The desktop cannot hold the window: the game started full screen and stays so.
        {"small desktop", 1024, 768, 0, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartGame(c.desktopWidth, c.desktopHeight, c.fullscreen);
        std::vector<SInputEvent> reached;
        SetInputSinkForTesting([&](const SInputEvent& e) { reached.push_back(e); });
        std::optional<TVideoWindow> film;
        TVideoDecoder decoder;
        if (c.film) {
            film.emplace(nullptr, "film", "", "", "");
            decoder.SetStateForTesting(c.ready, c.moreFrames);
            if (c.decoder) film->SetDecoderForTesting(&decoder);
        }

        SInputEvent altEnter = Record(SInputEvent::KeyDown, 13, SInputEvent::AltEnter);
        VurnEvent(&altEnter);
        EXPECT_EQ(GetSettings()->IsFullscreen(), c.fullscreenAfter);
        EXPECT_EQ(GetSettings()->GetInt("fullscreen", -1, "default"), c.fullscreenAfter ? 1 : 0);
        EXPECT_TRUE(reached.empty());  // consumed on every path
        EXPECT_FALSE(IsFrameLockBusy());

        film.reset();
        SetInputSinkForTesting({});
        game_.reset();
        ClearDisplayModesForTesting();
    }
}

namespace {
// A window that notes whether the frame lock was held while it got a key.
class LockProbe : public TWindow {
public:
    explicit LockProbe(std::vector<bool>& held) : held_(held) { SetSize(1280, 768); }
    bool OnKeyDown(int) override {
        held_.push_back(IsFrameLockBusy());
        return true;
    }

private:
    std::vector<bool>& held_;
};
}  // namespace

TEST_F(GameHooksTest, TheFilterHoldsTheFrameLockAndReleasesItOnEveryPath) {
    StartGame(1920, 1080, 0);
    RunFrame();
    RunFrame();  // the logo is gone
    std::vector<bool> held;
    ShowTopWindow(new LockProbe(held));

    struct Case {
        const char* name;
        SInputEvent record;
        bool reachesWindow;
        bool quits;
    };
    const Case cases[] = {
        {"enter without alt", Record(SInputEvent::KeyDown, 13, 0), true, false},
        {"alt+enter", Record(SInputEvent::KeyDown, 13, SInputEvent::AltEnter), false, false},
        {"alt flag on another key", Record(SInputEvent::KeyDown, 'A', SInputEvent::AltEnter), true, false},
        {"quit", Record(SInputEvent::Quit, 0, 0), false, false},
        // A close asks first (the quit question opens above the windows).
        {"close", Record(SInputEvent::Close, 0, 0), false, false},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        held.clear();
        VurnEvent(&c.record);
        EXPECT_EQ(held, c.reachesWindow ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(QuitWasPosted(), c.quits);
        EXPECT_FALSE(IsFrameLockBusy());
    }
    EXPECT_NE(GetOpenQuitConfirm(), nullptr);
    VurnEvent(nullptr);
    EXPECT_FALSE(IsFrameLockBusy());
}

namespace {
// A dialog that records the commands of its buttons.
class CommandLog : public TDialog {
public:
    CommandLog(const std::string& folder, std::vector<std::string>& log) : TDialog(folder), log_(log) {}
    void OnCommand(const std::string& name) override { log_.push_back(name); }

private:
    std::vector<std::string>& log_;
};
}  // namespace

// The game started on a small data set: a dialog with a button and a drawn cursor on the screen,
// the pointer and the clicks coming as SDL events through the whole input road.
TEST_F(GameHooksTest, AStartedGameShowsADialogWithAWorkingButtonAndTheDrawnCursor) {
    constexpr DWORD kBack = 0xFF202020u, kNormal = 0xFFFF0000u, kPressed = 0xFF00FF00u, kHover = 0xFF0000FFu,
                    kGray = 0xFF808080u, kCursor = 0xFFFF00FFu;
    const std::string folder = "assets/dialogs/test/";
    for (const char* file : {"batch.xml", "layers.xml", "animator.xml"})
        Write(folder + file, testing_support::ReadFile(testing_support::TestDataPath(std::string("ui/dialog/") + file)));
    WriteSolid(folder + "back.png", 600, 400, kBack);
    {
        // The button's normal, pressed, hover and disabled pictures side by side.
        std::vector<unsigned char> rgba;
        for (int y = 0; y < 20; ++y)
            for (DWORD color : {kNormal, kPressed, kHover, kGray})
                for (int x = 0; x < 40; ++x)
                    rgba.insert(rgba.end(), {static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                                             static_cast<unsigned char>(color), 255});
        std::vector<unsigned char> png;
        lodepng::encode(png, rgba, 160, 20);
        Write(folder + "sheet.png", std::string(png.begin(), png.end()));
    }
    Write("assets/cursors/hand.xml",
          "<ANIMATOR><MODEL type=\"sprite\" id=\"cursor\" texture=\"cursors/hand\"/><ANIMATION name=\"default\"/></ANIMATOR>");
    WriteSolid("assets/cursors/hand.png", 8, 8, kCursor);

    StartGame(1920, 1080, 0);
    GetSettings()->SetHardwareCursor(false);
    Frame();
    Frame();  // the logo has gone
    std::vector<std::string> log;
    auto* dialog = new CommandLog(folder, log);
    dialog->AddButton("ok");
    ShowTopWindow(dialog);

    auto push = [&](Uint32 type, int x, int y) {
        int windowX = 0, windowY = 0;
        testing_support::GameToWindow(x, y, windowX, windowY);
        if (type == SDL_MOUSEMOTION) testing_support::PushMouseMotion(windowX, windowY);
        else testing_support::PushMouseButton(windowX, windowY, type == SDL_MOUSEBUTTONDOWN);
        testing_support::DispatchMessages();
    };
    // The 600 x 400 dialog is centred; its button "ok" is 40 x 20 at local (280, 300).
    const TRect ok(620, 484, 660, 504);
    auto expectButton = [&](const std::vector<DWORD>& pixels, DWORD color) {
        const auto [inside, outside] =
            RendererTest::CountInsideOutside(pixels, 1280, ok.left, ok.top, ok.right, ok.bottom, color);
        EXPECT_EQ(inside, 40 * 20);
        EXPECT_EQ(outside, 0);
    };
    auto cursorPixels = [&](const std::vector<DWORD>& pixels) {
        return RendererTest::CountInsideOutside(pixels, 1280, 96, 96, 104, 104, kCursor);
    };

    // Beside the dialog the game's "hand" set is drawn over the windows, centred on the pointer
    // (once the pointer has left it, the dialog has handed the pointer back to "default").
    push(SDL_MOUSEMOTION, 100, 100);
    Frame();
    SetCursorByName("hand");
    std::vector<DWORD> pixels = Frame();
    EXPECT_EQ(cursorPixels(pixels), std::make_pair(64, 0));
    expectButton(pixels, kNormal);
    EXPECT_EQ(pixels[250 * 1280 + 360], kBack);

    // Over the dialog the pointer is "default", which the Windows cursor shows: no set is drawn.
    push(SDL_MOUSEMOTION, 630, 494);
    pixels = Frame();
    expectButton(pixels, kHover);
    EXPECT_EQ(GetCursorName(), "default");
    EXPECT_EQ(RendererTest::CountInsideOutside(pixels, 1280, 0, 0, 1, 1, kCursor).second, 0);
    push(SDL_MOUSEBUTTONDOWN, 630, 494);
    expectButton(Frame(), kPressed);
    EXPECT_TRUE(log.empty());
    push(SDL_MOUSEBUTTONUP, 630, 494);
    EXPECT_EQ(log, std::vector<std::string>{"ok"});

    // A press on the button released outside it clicks nothing.
    push(SDL_MOUSEBUTTONDOWN, 630, 494);
    push(SDL_MOUSEMOTION, 700, 560);
    push(SDL_MOUSEBUTTONUP, 700, 560);
    EXPECT_EQ(log, std::vector<std::string>{"ok"});
    expectButton(Frame(), kNormal);
}
