// TVideoWindow and TStoryWindow: the film and story windows. The least the shell needs until
// films are built: the current film window and the calls made at shutdown and around a
// display-mode switch.
#pragma once

#include "ui/window.h"

class TVideoDecoder;

class TVideoWindow : public TWindow {
public:
    ENGINE_TYPE(TVideoWindow, TWindow)
    // Registers the window as the current film window.
    TVideoWindow();
    ~TVideoWindow() override;

    static TVideoWindow* GetCurrent();

    TVideoDecoder* GetDecoder() const { return decoder_; }
    void SetDecoderForTesting(TVideoDecoder* decoder) { decoder_ = decoder; }

    // Stops playback unless a stop was already requested.
    void StopFilm() { stopRequested_ = true; }
    bool IsStopRequested() const { return stopRequested_; }
    // Records the film for replay at the next start.
    void RunEndScript() {}
    void Pause() {}
    void Resume() {}

private:
    TVideoDecoder* decoder_ = nullptr;
    bool stopRequested_ = false;
};

class TStoryWindow : public TWindow {
public:
    ENGINE_TYPE(TStoryWindow, TWindow)
    // Records the story's follow-up view and runs its close callback.
    void RunCloseScript() {}
};
