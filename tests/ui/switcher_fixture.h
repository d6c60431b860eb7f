// A game quest on a real device for the close-up frame and the switchers: the location of
// tests/data/ui/switcher/ (the scenes "hall", red, and "garden", green, each a 1024 x 768
// background with a hot-spot layer "door" of 320 x 240 centred at (320, 240); the close-up "box",
// a blue 510 x 510 picture with a hot-spot layer "lid" in its lower right corner), a black
// darkening, the frame art of 510 x 510 views (a yellow bar above the view and the close button's
// place at its right end) and a magenta close cross in the buttons atlas. The quest is the top
// window.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "media/atlas.h"
#include "tests/quest/quest_fixture.h"
#include "ui/input_event.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

class SwitcherTest : public QuestTest {
public:
    static constexpr DWORD kRed = 0xFFFF0000u;
    static constexpr DWORD kGreen = 0xFF00FF00u;
    static constexpr DWORD kBlue = 0xFF0000FFu;
    static constexpr DWORD kYellow = 0xFFFFFF00u;
    static constexpr DWORD kMagenta = 0xFFFF00FFu;
    static constexpr DWORD kBlack = 0xFF000000u;

    static std::string Solid(DWORD color, int width, int height) {
        Pixels rgba;
        for (int i = 0; i < width * height; ++i)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                                     static_cast<unsigned char>(color), static_cast<unsigned char>(color >> 24)});
        return EncodePng(rgba, width, height);
    }
    static std::string Data(const std::string& name) {
        return testing_support::ReadFile(testing_support::TestDataPath("ui/" + name));
    }

    // An atlas folder of one picture "pic" holding the item of that name and size, and the
    // given layers.
    void WriteAtlas(const std::string& folder, const std::string& item, DWORD color, int width, int height,
                    const std::string& layers) {
        Write(folder + "pic.png", Solid(color, width, height));
        Write(folder + "batch.xml", "<BATCH name=\"pic\" w=\"" + std::to_string(width) + "\" h=\"" +
                                        std::to_string(height) + "\"><ITEM id=\"" + item + "\" left=\"0\" top=\"0\" right=\"" +
                                        std::to_string(width) + "\" bottom=\"" + std::to_string(height) + "\"/></BATCH>");
        Write(folder + "layers.xml", "<?xml version=\"1.0\"?>" + layers);
    }

    static void Step(float seconds) { GetWindowManager()->Update(seconds); }
    // The frame the last step reached, drawn by the window manager on a black back buffer.
    std::vector<DWORD> Draw() {
        Step(0.0f);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        GetWindowManager()->Draw();
        return TargetPixels();
    }
    static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels[y * kWidth + x]; }
    // Each channel within 3 of the expected one (blending rounds either way).
    static ::testing::AssertionResult Near(DWORD pixel, int red, int green, int blue) {
        auto channel = [pixel](int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
        if (std::abs(channel(16) - red) <= 3 && std::abs(channel(8) - green) <= 3 && std::abs(channel(0) - blue) <= 3)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << std::hex << "pixel 0x" << pixel << std::dec << ", wanted " << red
                                             << ", " << green << ", " << blue;
    }
    static void Mouse(int type, int x, int y) {
        SInputEvent event;
        event.type = type;
        event.x = x;
        event.y = y;
        GetWindowManager()->DispatchInput(&event);
    }
    static void Click(int x, int y) {
        Mouse(SInputEvent::LeftDown, x, y);
        Mouse(SInputEvent::LeftUp, x, y);
    }
    static bool IsOpen(const TWindow* window) {
        for (TWindow* open : GetWindowManager()->OpenWindows())
            if (open == window) return true;
        return false;
    }

protected:
    void SetUp() override {
        QuestTest::SetUp();
        CreateWindowManager();
        Write(std::string(kScenes) + "quest.xml", Data("switcher/quest.xml"));
        Write(std::string(kScenes) + "loc.xml", Data("switcher/loc.xml"));
        for (const char* name : {"mini_view.xml", "view_fader.xml", "view_switcher.xml", "shot_switcher.xml"})
            Write(std::string("assets/effects/") + name, Data(std::string("switcher/") + name));
        Write("assets/effects/fade.xml", Data("fade.xml"));
        Write("assets/images/dark.png", Solid(kBlack, 1280, 768));
        const std::string scene = "<LAYER tex=\"back\" x=\"0\" y=\"0\" w=\"1024\" h=\"768\"/>"
                                  "<LAYER tex=\"door\" x=\"160\" y=\"120\" w=\"320\" h=\"240\"/>";
        WriteAtlas(std::string(kScenes) + "hall/", "back", kRed, 1024, 768, scene);
        WriteAtlas(std::string(kScenes) + "garden/", "back", kGreen, 1024, 768, scene);
        WriteAtlas(std::string(kScenes) + "box/", "back", kBlue, 510, 510,
                   "<LAYER tex=\"background\" x=\"0\" y=\"0\" w=\"510\" h=\"510\"/>"
                   "<LAYER tex=\"back\" x=\"0\" y=\"0\" w=\"510\" h=\"510\"/>"
                   "<LAYER tex=\"lid\" x=\"410\" y=\"410\" w=\"100\" h=\"100\"/>");
        // The frame in the view's own coordinates: "#center" is the view, the bar lies above it.
        WriteAtlas("assets/view_back/mini/", "frame", kYellow, 510, 30,
                   "<LAYER tex=\"frame\" x=\"0\" y=\"-30\" w=\"510\" h=\"30\"/>"
                   "<LAYER tex=\"#center\" x=\"0\" y=\"0\" w=\"510\" h=\"510\"/>"
                   "<LAYER tex=\"_close\" x=\"470\" y=\"-30\" w=\"40\" h=\"30\"/>");
        WriteAtlas("assets/buttons/", "cross", kMagenta, 40, 30, "");
        GetAtlas("assets/buttons/");
        ShowTopWindow(LoadQuest());
    }
    void TearDown() override {
        if (quest_ != nullptr) HideTopWindow(quest_.get());
        quest_.reset();
        DestroyWindowManager();
        QuestTest::TearDown();
    }
};
