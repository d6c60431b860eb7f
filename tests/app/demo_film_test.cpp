// The demo's opening film, made by the build (data/demo/films.txt): a new game shows it before
// the hall, with its subtitle line and its sound track; a click in the top band skips it; a
// resumed game does not show it again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/sound.h"
#include "platform/bass.h"
#include "tests/app/demo_fixture.h"
#include "video/video_decoder.h"
#include "video/video_model.h"
#include "screens/confirm_menu.h"
#include "ui/window_fader.h"

using namespace demo_testing;

namespace {

// The film is 160 x 96, widened to the screen: one film pixel is 8 x 8 screen pixels.
constexpr int kScale = 8;
constexpr int kFilmHeight = 96;

struct SSky {
    std::uint32_t top, bottom;
};
// The sky's held colours in films.txt: night (0 - 0.8 s), dawn (1.2 - 1.8 s), day (2.2 - 3 s).
constexpr SSky kNight = {0xFF101840u, 0xFF383068u};
constexpr SSky kDawn = {0xFF704078u, 0xFFF09060u};
constexpr SSky kDay = {0xFF3878D0u, 0xFFA8D8F0u};
constexpr std::uint32_t kSun = 0xFFFFD040u;

// The sky's colour at a film row: the vertical blend of its two colours.
std::uint32_t SkyAt(const SSky& sky, int row) {
    const double t = static_cast<double>(row) / (kFilmHeight - 1);
    std::uint32_t argb = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = (sky.top >> shift) & 0xFF, b = (sky.bottom >> shift) & 0xFF;
        argb |= static_cast<std::uint32_t>(a + (b - a) * t + 0.5) << shift;
    }
    return argb;
}

// The middle of a film pixel on the screen.
std::uint32_t FilmPixel(GameDriver& game, int x, int y) { return game.PixelAt(x * kScale + kScale / 2, y * kScale + kScale / 2); }

// Near-white pixels in the subtitle's place at the bottom of the screen, over the dark hills.
int SubtitlePixels(GameDriver& game) {
    const std::vector<std::uint32_t> frame = game.ReadFrame();
    int white = 0;
    for (int y = 680; y < 740; ++y)
        for (int x = 240; x < 1040; ++x)
            if (IsClose(frame[static_cast<std::size_t>(y) * 1280 + x], 0xFFFFFFFFu, 40)) ++white;
    return white;
}

TVideoWindow* TopFilm() {
    TVideoWindow* film = FindOpen<TVideoWindow>();
    return film != nullptr && GetTopOpenWindow() == film ? film : nullptr;
}

}  // namespace

TEST_F(DemoGameTest, ANewGameOpensWithTheFilmItsSubtitleAndSoundThenReturnsToTheHall) {
    const std::string before = ReadLog();
    EnterTheGameAs("Cid", {.skipTheFilm = false});

    // The film comes on screen and its first frames are decoded.
    ASSERT_TRUE(game_.RunUntil([] {
        TVideoWindow* film = TopFilm();
        return film != nullptr && film->GetDecoder() != nullptr && film->GetDecoder()->IsReady();
    }));
    TVideoWindow* film = TopFilm();
    EXPECT_EQ(film->GetName(), "dawn");
    EXPECT_EQ(film->GetVideo()->GetFrameRate(), 24);
    const std::uint32_t start = game_.Now();
    auto runTo = [&](std::uint32_t ms) { ASSERT_TRUE(game_.RunUntil([&] { return game_.Now() >= start + ms; })); };

    // Night: the dark sky, the hills, no subtitle yet; the sound track plays.
    runTo(400);
    ASSERT_EQ(TopFilm(), film);
    EXPECT_TRUE(IsClose(FilmPixel(game_, 20, 5), SkyAt(kNight, 5), 16)) << std::hex << FilmPixel(game_, 20, 5);
    EXPECT_TRUE(IsClose(FilmPixel(game_, 150, 90), 0xFF204018u, 16)) << std::hex << FilmPixel(game_, 150, 90);
    EXPECT_EQ(SubtitlePixels(game_), 0);
    // The widened picture's edge rows keep their own colour: the sky at the top, the hills at
    // the bottom, nothing of the opposite edge.
    for (int x : {4, 640, 1275}) {
        EXPECT_TRUE(IsClose(game_.PixelAt(x, 0), SkyAt(kNight, 0), 6)) << x << " " << std::hex << game_.PixelAt(x, 0);
        EXPECT_TRUE(IsClose(game_.PixelAt(x, 767), 0xFF204018u, 6)) << x << " " << std::hex << game_.PixelAt(x, 767);
    }
    TSoundChannel* track = film->GetVideo()->GetAudioTrack();
    ASSERT_NE(track, nullptr) << "sounds/dawn.ogg";
    EXPECT_EQ(track->GetState(), TSoundChannel::Playing);
    EXPECT_EQ(BASS_ChannelIsActive(track->GetStream()), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    EXPECT_GT(track->GetLength(), 2.9);

    // Dawn: the sun half way up its path, the subtitle line over the hills.
    runTo(1500);
    ASSERT_EQ(TopFilm(), film);
    EXPECT_TRUE(IsClose(FilmPixel(game_, 20, 5), SkyAt(kDawn, 5), 16)) << std::hex << FilmPixel(game_, 20, 5);
    EXPECT_TRUE(IsClose(FilmPixel(game_, 80, 57), kSun, 16)) << std::hex << FilmPixel(game_, 80, 57);
    EXPECT_GT(SubtitlePixels(game_), 200);
    EXPECT_EQ(BASS_ChannelIsActive(track->GetStream()), static_cast<DWORD>(BASS_ACTIVE_PLAYING));

    // Day: the sun has moved up to the right, the sky shows where it was, the subtitle is gone.
    runTo(2600);
    ASSERT_EQ(TopFilm(), film);
    EXPECT_TRUE(IsClose(FilmPixel(game_, 20, 5), SkyAt(kDay, 5), 16)) << std::hex << FilmPixel(game_, 20, 5);
    EXPECT_TRUE(IsClose(FilmPixel(game_, 110, 37), kSun, 16)) << std::hex << FilmPixel(game_, 110, 37);
    EXPECT_TRUE(IsClose(FilmPixel(game_, 80, 57), SkyAt(kDay, 57), 16)) << std::hex << FilmPixel(game_, 80, 57);
    EXPECT_EQ(SubtitlePixels(game_), 0);

    // The end hands the screen back to the quest, in the hall, drawn again.
    ASSERT_TRUE(game_.RunUntil([] { return CQuest::GetCurrent() != nullptr && GetTopOpenWindow() == CQuest::GetCurrent(); }));
    EXPECT_GE(game_.Now(), start + 3000) << "played to its end";
    EXPECT_EQ(FindOpen<TVideoWindow>(), nullptr);
    EXPECT_EQ(ActiveViewName(), "hall");
    game_.RunFrames(10);
    EXPECT_TRUE(IsClose(game_.PixelAt(566, 660), 0xFFD8B050u)) << std::hex << game_.PixelAt(566, 660);

    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}

TEST_F(DemoGameTest, TheFilmIsSkippedByAClickAtTheTopAndDoesNotPlayAgainOnResuming) {
    const std::string before = ReadLog();
    EnterTheGameAs("Dee", {.skipTheFilm = false});
    ASSERT_TRUE(game_.RunUntil([] { return TopFilm() != nullptr; }));
    const std::uint32_t shown = game_.Now();
    SkipTheFilm();
    EXPECT_LT(game_.Now(), shown + 2000) << "the film was cut short";
    EXPECT_EQ(ActiveViewName(), "hall");
    game_.RunFrames(20);
    EXPECT_EQ(FindOpen<TVideoWindow>(), nullptr);
    EXPECT_TRUE(IsClose(game_.PixelAt(566, 660), 0xFFD8B050u)) << std::hex << game_.PixelAt(566, 660);

    // Saved and left through the in-game menu, then resumed from the main menu: the hall again,
    // without the film.
    game_.Click(kMenuX, kMenuY);
    game_.RunFrames(20);
    game_.Click(kSaveAndExitX, kSaveAndExitY);
    ASSERT_TRUE(game_.RunUntil([] { return CQuest::GetCurrent() == nullptr && FindOpen<Menu>() != nullptr; }));
    game_.RunFrames(20);
    game_.Click(kPlayX, kPlayY);
    ASSERT_TRUE(game_.RunUntil([] { return ActiveViewName() == "hall"; }));
    for (int i = 0; i < 40; ++i) {
        game_.RunFrames(1);
        ASSERT_EQ(FindOpen<TVideoWindow>(), nullptr) << "frame " << i;
    }
    EXPECT_EQ(GetTopOpenWindow(), CQuest::GetCurrent());

    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}

// Closing the window during the film asks over the paused film, for as long as the player takes:
// "no" goes back to the film where it was, a second close asks again, and "yes" ends the game.
TEST_F(DemoGameTest, ClosingTheWindowDuringTheFilmAsksOverThePausedFilmUntilAnswered) {
    constexpr int kNoX = 780, kNoY = 488;  // the confirmation's "no"
    EnterTheGameAs("Eve", {.skipTheFilm = false});
    ASSERT_TRUE(game_.RunUntil([] {
        TVideoWindow* film = TopFilm();
        return film != nullptr && film->GetDecoder() != nullptr && film->GetDecoder()->IsReady();
    }));
    TVideoWindow* film = TopFilm();
    TSoundChannel* track = film->GetVideo()->GetAudioTrack();
    ASSERT_NE(track, nullptr);
    game_.RunFrames(6);

    auto questionOnTop = [] {
        CConfirmMenu* question = GetOpenQuitConfirm();
        return question != nullptr && question->GetOwner() != nullptr && question->GetOwner()->HasChildren() &&
               GetWindowManager()->GetChildren().back() == question->GetOwner();
    };
    game_.CloseWindow();
    ASSERT_TRUE(game_.RunUntil(questionOnTop));
    const std::uint32_t sky = FilmPixel(game_, 20, 5);
    // Twice the film's length later the film waits under the question, on its frame, silent.
    game_.RunFrames(120);
    ASSERT_TRUE(questionOnTop());
    EXPECT_EQ(TopFilm(), film);
    EXPECT_TRUE(film->IsHeldByDialog());
    EXPECT_FALSE(film->IsFilmEnded());
    EXPECT_EQ(FilmPixel(game_, 20, 5), sky);
    EXPECT_EQ(track->GetState(), TSoundChannel::Paused);

    // "no": the film plays on from where it was, with its sound.
    game_.Click(kNoX, kNoY);
    ASSERT_TRUE(game_.RunUntil([] { return GetOpenQuitConfirm() == nullptr; }));
    EXPECT_FALSE(game_.HasQuit());
    ASSERT_EQ(TopFilm(), film);
    EXPECT_FALSE(film->IsHeldByDialog());
    EXPECT_EQ(track->GetState(), TSoundChannel::Playing);
    ASSERT_TRUE(game_.RunUntil([&] { return IsClose(FilmPixel(game_, 20, 5), SkyAt(kDawn, 5), 16); }));
    ASSERT_EQ(TopFilm(), film);

    // A second close asks again; "yes" ends the game from the film.
    game_.CloseWindow();
    ASSERT_TRUE(game_.RunUntil(questionOnTop));
    EXPECT_EQ(TopFilm(), film);
    game_.RunFrames(20);
    game_.Click(kYesX, kYesY);
    ASSERT_TRUE(game_.RunUntil([this] { return game_.HasQuit(); }));
}
