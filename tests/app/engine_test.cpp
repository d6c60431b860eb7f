#include "app/engine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/application.h"
#include "app/game_hooks.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/string_table.h"
#include "media/font_manager.h"
#include "media/music_player.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "platform/win32_window.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/test_environment.h"
#include "ui/cursor_manager.h"
#include "ui/window.h"
#include "ui/window_manager.h"

namespace {
bool AllSingletonsExist() {
    return GetApplication() != nullptr && GetSettings() != nullptr && TResourceManager::Get() != nullptr &&
           GetMusicPlayer() != nullptr && GetRenderer() != nullptr && GetFontManager() != nullptr &&
           GetWindowManager() != nullptr && GetCursorManager() != nullptr &&
           GetApplication()->GetStringTable() != nullptr;
}

// A test in a game folder of its own; once it has started the engine, game_ stops it and
// destroys the window however the test ends.
class Engine : public testing_support::GameFolderTest {
protected:
    void Start(const std::string& commandLine = "") {
        game_.emplace();
        EngineStart(commandLine);
    }
    // Starts the engine on a desktop of this size (the only display mode), asking for a window.
    void StartWindowedOnDesktop(DWORD width, DWORD height) {
        const DEVMODEA desktop = testing_support::DisplayMode(width, height);
        SetDisplayModesForTesting(desktop, {desktop});
        Start();
        GetSettings()->SetInt("fullscreen", 0, "default");
    }
};

}  // namespace

TEST_F(Engine, StartCreatesEverySingletonAndStopLeavesOnlyTheApplication) {
    EXPECT_EQ(GetApplication(), nullptr);
    Start("ignored");
    EXPECT_TRUE(AllSingletonsExist());
    // The store stays locked until the start-up logo sequence releases it.
    EXPECT_FALSE(GetSettings()->TryLock());

    EngineStop();
    EXPECT_NE(GetApplication(), nullptr);
    EXPECT_EQ(GetApplication()->GetStringTable(), nullptr);
    EXPECT_EQ(GetSettings(), nullptr);
    EXPECT_EQ(TResourceManager::Get(), nullptr);
    EXPECT_EQ(GetMusicPlayer(), nullptr);
    EXPECT_EQ(GetRenderer(), nullptr);
    EXPECT_EQ(GetFontManager(), nullptr);
    EXPECT_EQ(GetWindowManager(), nullptr);
    EXPECT_EQ(GetCursorManager(), nullptr);

    EngineDestroyWindow(GetApplication());
    EXPECT_EQ(GetApplication(), nullptr);
}

TEST_F(Engine, ApplicationParametersAreReplacedAndMissingOnesAreEmpty) {
    EXPECT_EQ(GetAppParam("cmd"), "");  // no application
    Start();
    GetApplication()->SetParam("cmd", "first");
    GetApplication()->SetParam("cmd", "second");
    EXPECT_EQ(GetAppParam("cmd"), "second");
    EXPECT_EQ(GetAppParam("never set"), "");

    // Without "gamename" in the string table the game is called "NoName Game".
    GameStartup();
    EXPECT_EQ(GetAppParam("GameName"), "NoName Game");
    EXPECT_EQ(GetAppParam("Fullscreen"), "0");
}

TEST_F(Engine, TheWindowFitsADesktopOnlyWithItsFrame) {
    struct Case {
        int width, height, frameWidth, frameHeight;
        bool fits;
    } cases[] = {
        {1280, 768, 0, 0, true},     // no frame at all
        {1280, 768, 6, 29, false},   // the game's own size: the title bar pushes it off
        {1286, 796, 6, 29, false},   // one row short
        {1285, 797, 6, 29, false},   // one column short
        {1286, 797, 6, 29, true},
        {1920, 1050, 6, 29, true},
        {1920, 790, 6, 29, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoesWindowFit(c.width, c.height, c.frameWidth, c.frameHeight), c.fits)
            << c.width << " x " << c.height << " with a frame of " << c.frameWidth << " x " << c.frameHeight;
}

TEST_F(Engine, ADesktopTheWindowDoesNotFitStartsFullScreenAtItsOriginAndRecordsIt) {
    // 1024 x 768 is smaller than the game; 1280 x 768 has no room for the window's title bar.
    for (DWORD width : {1024u, 1280u}) {
        StartWindowedOnDesktop(width, 768);
        EXPECT_TRUE(GetApplication()->CreateMainWindow());
        ASSERT_NE(GetMainWindow(), nullptr);
        EXPECT_TRUE(GetSettings()->IsFullscreen()) << width;
        EXPECT_EQ(GetSettings()->GetInt("fullscreen", 0, "default"), 1) << width;
        EXPECT_EQ(GetWindowLongA(GetMainWindow(), GWL_STYLE) & WS_POPUP, WS_POPUP);
        RECT outer;
        ASSERT_TRUE(GetWindowRect(GetMainWindow(), &outer));
        EXPECT_EQ(outer.left, 0) << width;
        EXPECT_EQ(outer.top, 0) << width;
        game_.reset();
        EXPECT_EQ(GetMainWindow(), nullptr);
        ClearDisplayModesForTesting();
    }
}

TEST_F(Engine, TheMainWindowOpensCentredWithTheErrorLogInTheDataFolder) {
    StartWindowedOnDesktop(1920, 1080);
    ASSERT_TRUE(GetApplication()->CreateMainWindow());
    HWND window = GetMainWindow();
    ASSERT_NE(window, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right - client.left, 1280);
    EXPECT_EQ(client.bottom - client.top, 768);
    RECT outer;
    ASSERT_TRUE(GetWindowRect(window, &outer));
    const int outerWidth = 1280 + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    const int outerHeight = 768 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
    EXPECT_EQ(outer.left, (1920 - outerWidth) / 2);
    EXPECT_EQ(outer.top, (1080 - outerHeight) / 4);
    EXPECT_FALSE(GetSettings()->IsFullscreen());
    std::fprintf(stderr, "log line from the engine test\n");
    std::fflush(stderr);
    const auto log = testing_support::DataHome() / "Halvenor" / "Velmora" / "errors.txt";
    EXPECT_NE(testing_support::ReadFile(log).find("log line from the engine test"), std::string::npos);
}

TEST_F(Engine, ShutsDownInOrderWithTexturesAlive) {
    StartWindowedOnDesktop(1920, 1080);
    ASSERT_TRUE(GetApplication()->CreateMainWindow());
    ASSERT_NE(GetDevice(), nullptr);
    // Textures of both kinds of map outlive the renderer in the shutdown order: the created
    // ones and a held render target go with the resource manager, after the device.
    TSafePointer<TTexture*> buffer = CreateTexture(1024, 768, 1, "buffer");
    TSafePointer<TTexture*> managed = CreateTexture(64, 64, 0);
    ASSERT_TRUE(buffer.IsValid());
    ASSERT_TRUE(managed.IsValid());
    EngineStop();
    EXPECT_FALSE(buffer.IsValid());
    EXPECT_FALSE(managed.IsValid());
}

namespace {
// A window that tells when it is deleted.
class Watched : public TWindow {
public:
    explicit Watched(bool& deleted) : deleted_(deleted) {}
    ~Watched() override { deleted_ = true; }

private:
    bool& deleted_;
};
}  // namespace

TEST_F(Engine, WindowSwitchFunctionsReplaceAndReorderTopWindows) {
    CreateWindowManager();
    bool firstDeleted = false, secondDeleted = false, thirdDeleted = false;
    auto* first = new Watched(firstDeleted);
    auto* second = new Watched(secondDeleted);
    auto* third = new Watched(thirdDeleted);
    ShowTopWindow(first);

    // Replaced and kept: hidden, not deleted; the new one is on top.
    ReplaceWindow(first, second, false);
    EXPECT_EQ(GetTopOpenWindow(), second);
    GetWindowManager()->Update(0.0f);
    EXPECT_FALSE(firstDeleted);

    // Replaced and dropped: deleted at the next update.
    ReplaceWindow(second, third, true);
    EXPECT_EQ(GetTopOpenWindow(), third);
    EXPECT_FALSE(secondDeleted);
    GetWindowManager()->Update(0.0f);
    EXPECT_TRUE(secondDeleted);

    // Brought to the front: the drawing and input order changes (the manager's children); the
    // open-window list keeps the order the windows were shown in.
    ShowTopWindow(first);
    const auto& children = GetWindowManager()->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children.back(), first);
    BringWindowToTop(third);
    EXPECT_EQ(children.back(), third);
    EXPECT_EQ(GetTopOpenWindow(), first);
    BringWindowToTop(first);
    EXPECT_EQ(children.back(), first);

    DestroyWindowManager();
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(thirdDeleted);
}
