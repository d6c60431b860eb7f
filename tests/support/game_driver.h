// Plays the real game in the test process: starts it as its entry point does on a game folder
// (the folder holding "assets/"), runs frames on a test clock, and feeds it SDL mouse, key and
// close events, so they take the whole input path (the window procedure, the input filter and
// the window manager). Frames can be read back as pixels of the 1280 x 768 back buffer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class GameDriver {
public:
    GameDriver() = default;
    ~GameDriver();
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;

    // Makes the game folder the current folder and starts the game in a 1280 x 768 window, the
    // start-up screens included. False when the window or its device could not be made.
    bool Start(const std::filesystem::path& gameFolder, const std::string& commandLine = "");
    // Ends the game as a quit does (the shutdown saves the profile) and restores the folder.
    void Stop();
    bool IsRunning() const { return running_; }
    // True once the game posted its quit message; the driver then stops it.
    bool HasQuit() const { return quit_; }

    // Runs frames, each advancing the test clock by stepMs; stops early when the game quits.
    void RunFrames(int count, std::uint32_t stepMs = 50);
    // Runs frames until the condition holds or the time (test clock) passes; answers the
    // condition.
    template <typename Condition>
    bool RunUntil(Condition condition, std::uint32_t timeoutMs = 10000, std::uint32_t stepMs = 50) {
        for (std::uint32_t spent = 0; spent <= timeoutMs && !quit_; spent += stepMs) {
            if (condition()) return true;
            RunFrames(1, stepMs);
        }
        return condition();
    }

    // Input at game coordinates (1280 x 768), delivered through SDL's queue and the message loop.
    void MoveMouse(int x, int y);
    void Click(int x, int y);
    void PressKey(int scancode, int keycode);
    void TypeText(const std::string& utf8);
    void CloseWindow();

    // The back buffer of the last frame as A8R8G8B8 values, row by row.
    std::vector<std::uint32_t> ReadFrame();
    std::uint32_t PixelAt(int x, int y);

    std::uint32_t Now() const { return now_; }

private:
    void Pump();

    bool running_ = false;
    bool quit_ = false;
    std::uint32_t now_ = 1000;
    std::filesystem::path previousFolder_;
};

}  // namespace testing_support
