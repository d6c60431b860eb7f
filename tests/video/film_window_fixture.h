// Film and story windows on a real device: the dialog fixture (fonts, string table, window
// manager), the film folder with a generated 20-frame film "intro" and "second" at one frame per
// second, the subtitle list, the subtitle and story layouts, the two transitions (each one second
// long), the film window's dialog folder and the text style "questtalk".
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "quest/quest.h"
#include "tests/support/film_writer.h"
#include "tests/ui/dialog_fixture.h"
#include "video/story_window.h"
#include "video/video_decoder.h"
#include "video/video_model.h"
#include "video/video_transition.h"
#include "video/video_window.h"

class FilmWindowTest : public DialogTest {
public:
    static constexpr int kFilmW = 64, kFilmH = 48, kFrames = 20;

protected:
    void SetUp() override {
        DialogTest::SetUp();
        using testing_support::ReadFile;
        using testing_support::TestDataPath;
        TTextStyle skip = Style(0, 0);
        skip.color = TColor::FromArgb(kYellow);
        GetFontManager()->AddStyle("questtalk", skip);
        Write("assets/strings.xml", ReadFile(TestDataPath("video/strings.xml")));
        strings_.Load();
        Write("assets/video/subtitles.xml", ReadFile(TestDataPath("video/subtitles.xml")));
        Write("assets/video/framerate.xml", ReadFile(TestDataPath("video/framerate.xml")));
        Write("assets/effects/subtitles.xml", ReadFile(TestDataPath("video/subtitle_text.xml")));
        Write("assets/effects/story_text.xml", ReadFile(TestDataPath("video/story_text.xml")));
        Write("assets/effects/video_switcher.xml", ReadFile(TestDataPath("video/video_switcher.xml")));
        Write("assets/effects/view_switcher.xml", ReadFile(TestDataPath("ui/switcher/view_switcher.xml")));
        Write("assets/dialogs/video_back/layers.xml", ReadFile(TestDataPath("video/video_back/layers.xml")));
        Write("assets/dialogs/video_back/batch.xml", ReadFile(TestDataPath("video/video_back/batch.xml")));
        Write("assets/dialogs/video_back/back.png", Blocks({kBack}, 1280, 768));
        Video::SetFilmFolderForTesting((dir_.Path() / "assets" / "video").string() + "/");
        testing_support::SWebmOptions options;
        options.width = kFilmW;
        options.height = kFilmH;
        const std::string film =
            testing_support::WebmBytes(testing_support::EncodeFrames(kFilmW, kFilmH, testing_support::GreyRamp(kFrames)), options);
        for (const char* name : {"intro", "second", "storied", "35_killing_Fruad_Star"})
            ASSERT_TRUE(testing_support::WriteBytes(dir_.Path() / "assets" / "video" / (std::string(name) + ".webm"), film));
        ClearNativePathCache();
    }
    void TearDown() override {
        DestroyWindowManager();
        delete CQuest::GetCurrent();
        Video::SetFilmFolderForTesting("");
        DialogTest::TearDown();
    }

    // A film window shown as the top window and started, decoding in the given mode.
    TVideoWindow* Show(CQuest* owner, const std::string& film, const std::string& first = "",
                       const std::string& second = "", bool threaded = false) {
        auto* window = new TVideoWindow(owner, film, "", first, second);
        ShowTopWindow(window);
        window->GetVideo()->SetThreadedForTesting(threaded);
        window->StartFilm();
        return window;
    }

    // Updates the window with dt 0 until its decoder is ready (bounded).
    static void WaitUntilReady(TVideoWindow* window) {
        for (int i = 0; i < 2000; ++i) {
            TVideoDecoder* decoder = window->GetDecoder();
            if (decoder != nullptr && decoder->IsReady()) return;
            window->Update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    TWindow* Top() const {
        const auto& open = GetWindowManager()->OpenWindows();
        return open.empty() ? nullptr : open.back();
    }

    static bool IsSwitcher(const TWindow* window) {
        return DynamicCast<CVideoSwitcher>(window) != nullptr || DynamicCast<CFilmToStorySwitcher>(window) != nullptr ||
               DynamicCast<CFilmToMenuSwitcher>(window) != nullptr || DynamicCast<CAnyWindowSwitcher>(window) != nullptr;
    }

    // Runs the window manager (which updates the top windows and deletes closed ones) with dt
    // until the top window is neither `window` nor a transition (bounded); true when it changed.
    bool RunUntilLeft(TWindow* window, float dt) {
        for (int i = 0; i < 4000; ++i) {
            if (Top() != window && !IsSwitcher(Top())) return true;
            GetWindowManager()->Update(dt);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return Top() != window && !IsSwitcher(Top());
    }

    // A game quest whose script records the films OnCloseVideo was run for, in order.
    CQuest* GameQuest() {
        auto* quest = new CQuest();
        quest->SetScriptText(
            "closed = '' function OnCloseVideo(film) closed = closed .. film .. ';' end "
            "function Closed() return closed end");
        ShowTopWindow(quest);
        return quest;
    }
    static std::string ClosedFilms(CQuest* quest) { return quest->RunGlobal("Closed", "", ""); }
};
