// A game quest whose first view is a mini-game of tests/data/minigames/<game>/: the quest files,
// the view's layout (batch.xml, layers.xml) and its pictures drawn here, the window manager with
// the quest shown, and input sent through the window manager as the window procedure sends it.
#pragma once

#include <cstdlib>
#include <string>

#include "foundation/utilities.h"
#include "foundation/vector.h"
#include "minigames/mini_game.h"
#include "tests/quest/quest_fixture.h"
#include "ui/input_event.h"
#include "ui/window_manager.h"

class BoardTest : public QuestTest {
public:
    // The quest files and the layout of the game's folder; every picture of the sheet is one
    // solid colour, picture.png of width x height.
    // questText, when given, stands in for the folder's quest.xml, layersText for its layers.xml.
    void LoadGame(const std::string& game, const std::string& view, int width, int height, unsigned seed,
                  const std::string& questText = "", const std::string& layersText = "") {
        const std::string data = "minigames/" + game + "/";
        Write(std::string(kScenes) + "loc.xml", testing_support::ReadFile(testing_support::TestDataPath(data + "loc.xml")));
        Write(std::string(kScenes) + "quest.xml",
              questText.empty() ? testing_support::ReadFile(testing_support::TestDataPath(data + "quest.xml")) : questText);
        Write(std::string(kScenes) + view + "/batch.xml", testing_support::ReadFile(testing_support::TestDataPath(data + "batch.xml")));
        Write(std::string(kScenes) + view + "/layers.xml",
              layersText.empty() ? testing_support::ReadFile(testing_support::TestDataPath(data + "layers.xml")) : layersText);
        WritePicture(std::string(kScenes) + view + "/picture.png", width, height);
        std::srand(seed);
        LoadQuest();
        ShowTopWindow(quest_.get());
        game_ = DynamicCast<CMiniGame>(quest_->FindView(view));
    }

    // A sheet whose column x is grey-blue with a green shade that follows x, so that the pieces
    // cut from it differ.
    void WritePicture(const std::string& path, int width, int height) {
        Pixels rgba;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                rgba.insert(rgba.end(), {60, static_cast<unsigned char>(x * 255 / width), 200, 255});
        Write(path, EncodePng(rgba, width, height));
    }

    static std::string Str(const TVec2& v) { return FormatFloat(v.x) + "," + FormatFloat(v.y); }
    static std::string V(float x, float y) { return Str(TVec2(x, y)); }

    // The quest closed and the player's profile emptied, so that the next game starts afresh.
    void CloseGame() {
        if (quest_ != nullptr) HideTopWindow(quest_.get());
        quest_.reset();
        game_ = nullptr;
        GetSettings()->ClearUserProfile(User());
    }

    static void Frames(int count, float seconds = 0.25f) {
        for (int i = 0; i < count; ++i) GetWindowManager()->Update(seconds);
    }
    static void Send(int type, int x, int y) {
        SInputEvent event;
        event.type = type;
        event.x = x;
        event.y = y;
        GetWindowManager()->DispatchInput(&event);
    }
    // The pointer moves there, presses and lets go; one frame follows, so the view takes the
    // next press.
    static void Click(int x, int y) {
        Send(SInputEvent::MouseMove, x, y);
        Send(SInputEvent::LeftDown, x, y);
        Send(SInputEvent::LeftUp, x, y);
        Frames(1, 0.0f);
    }
    // The framework's completion: the win effect ends (it has no file here, so it ends after
    // its first half second) and the game is done.
    void ExpectCompletedThroughTheFramework() {
        Frames(8);
        EXPECT_TRUE(game_->IsComplete());
        EXPECT_EQ(game_->GetValue("is_done"), "true");
        EXPECT_EQ(ProfileString("eff_done_" + game_->GetName()), "true");
    }

protected:
    void SetUp() override {
        QuestTest::SetUp();
        CreateWindowManager();
    }
    void TearDown() override {
        if (quest_ != nullptr) HideTopWindow(quest_.get());
        quest_.reset();
        DestroyWindowManager();
        QuestTest::TearDown();
    }

    CMiniGame* game_ = nullptr;
};
