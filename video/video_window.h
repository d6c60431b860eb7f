// TVideoWindow: the full-screen window in which one film plays. It owns the film model, shows the
// skip text and stops the film on a click in the top band of the screen, shows the film's
// subtitles at their times, and, when the film is over, hands the screen on: to the next film of
// a two-part film (through a story page when the string table has a text for the ended film), back
// into the quest with an optional change of view, or, after the final film, to the main menu with
// the credits.
//
// The window on screen is published as the current film window; the application shell asks it
// for its decoder before a display-mode switch and stops it at shutdown.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "foundation/vector.h"
#include "ui/dialog.h"

class CQuest;
class TVideoDecoder;
class Video;

// One subtitle line: shown after start, hidden after end (whole seconds), the label a string-table
// id or the text itself.
struct SSubtitle {
    float start = 0.0f;
    float end = 0.0f;
    std::string label;
};

class TVideoWindow : public TDialog {
public:
    ENGINE_TYPE(TVideoWindow, TDialog)
    // The window for film. With second non-empty, first names the next film and second the view
    // to make current when the sequence ends; otherwise first is that view and no film follows.
    // unused is the string the quest's callers pass after the film; the window ignores it.
    TVideoWindow(CQuest* owner, const std::string& film, const std::string& unused, const std::string& first,
                 const std::string& second);
    // Clears the current film window, then deletes the film model (which stops and joins its
    // decoder) before the rest.
    ~TVideoWindow() override;

    static TVideoWindow* GetCurrent();

    // A new film model (id "video", drawn by this window, not listed in the animator), set up for
    // the film.
    void CreateVideo(const std::string& film);
    // Starts the film model; the film plays from now on.
    void StartFilm();
    // Stops the film unless its stop was already asked for.
    void StopFilm();
    // Sound only: the picture follows game time. The window pauses by itself while a dialog
    // fader (the quit question) lies above it, picture and subtitles included, and resumes when
    // the dialog has gone; the film's end waits meanwhile.
    void Pause();
    void Resume();
    // Shutdown during the film: records the view that follows it as "cur_view_force" and queues
    // for that view the message that shows the film (or the next one) again at the next start.
    void RunEndScript();
    std::string GetFilmPath() const;
    // Called by the transition that brings the window on screen; nothing to do.
    void OnSwitchedIn() {}

    // The film, the skip text and the subtitles; the dialog's other layers are not drawn.
    void Draw() override;
    void Update(float seconds) override;
    // A press in the band 0..1280 x 0..55 stops the film; every press is taken.
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    // "ok" ends the film as if it had played, then stops it.
    void OnCommand(const std::string& name) override;
    // What follows the film; runs once however the film ended.
    void OnFilmEnd() override;

    // The film model's decoder, or null.
    TVideoDecoder* GetDecoder() const;
    Video* GetVideo() const { return video_.get(); }
    CQuest* GetOwnerQuest() const { return owner_; }
    const std::string& GetReturnView() const { return returnView_; }
    const std::string& GetNextFilm() const { return nextFilm_; }
    bool IsFilmStarted() const { return started_; }
    bool IsFilmEnded() const { return ended_; }
    bool IsHeldByDialog() const { return heldByDialog_; }
    const std::vector<SSubtitle>& GetSubtitles() const { return subtitles_; }
    std::size_t GetSubtitleCursor() const { return cursor_; }
    float GetSubtitleClock() const { return subtitleClock_; }
    CAnimator& GetSubtitleAnimator() { return subtitleAnimator_; }

    // Tests of the shell: a decoder to report in place of the film model's.
    void SetDecoderForTesting(TVideoDecoder* decoder) { testDecoder_ = decoder; }

private:
    void ReadSubtitles(const std::string& film);
    // Places the skip text 20 pixels from the right edge of the visible area.
    void LayoutSkip();
    void UpdateSubtitles(float seconds);

    std::unique_ptr<Video> video_;
    CQuest* owner_ = nullptr;  // not owned
    std::string returnView_;
    std::string nextFilm_;
    bool started_ = false;
    bool ended_ = false;
    bool heldByDialog_ = false;
    std::vector<SSubtitle> subtitles_;
    std::size_t cursor_ = 0;
    CAnimator subtitleAnimator_;
    float subtitleClock_ = 0.0f;
    TVec2 visibleSize_;
    TVideoDecoder* testDecoder_ = nullptr;
};

// The hand-overs a film window or a story page starts when it is done; both delete the window
// they leave and give the screen to the new one at the end of an animation.
// StartVideoTransition is the film transition (from a film window or story page to a film
// window, or from a film window back to its quest: OnCloseVideo runs for the film that was left,
// a film starts only once it is on screen). StartWindowTransition is the plain window switch of
// "view_switcher.xml" (to a story page, or to the main menu after the final film).
void StartVideoTransition(TWindow* from, TWindow* to);
void StartWindowTransition(TWindow* from, TWindow* to);
