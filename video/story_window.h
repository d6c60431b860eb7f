// TStoryWindow: the full-screen page of story text between the two films of a two-part film. It
// stays for 12 seconds, then hands over to a film window for the next film; it has no buttons and
// ignores clicks. Its layout is "story_text.xml" of the effects folder, with a text model "text".
#pragma once

#include <string>

#include "ui/window.h"

class CQuest;

class TStoryWindow : public TWindow {
public:
    ENGINE_TYPE(TStoryWindow, TWindow)
    // The page before nextFilm; returnView is handed on to the next film window.
    TStoryWindow(CQuest* owner, const std::string& nextFilm, const std::string& returnView);
    ~TStoryWindow() override;

    // The layout's text model shows the text.
    void SetText(const std::string& text);
    // The layout, then the page's clock: the first update past 12 seconds creates the next film
    // window and starts the transition to it, once.
    void Update(float seconds) override;
    // Shutdown while the page is shown: records the view that follows as "cur_view_force" and
    // queues for it the OnCloseVideo call of the next film, which thus counts as seen.
    void RunCloseScript();
    // Called by the transition that brings the page on screen; nothing to do.
    void OnSwitchedIn() {}

    float GetTimer() const { return timer_; }
    bool IsFired() const { return fired_; }
    const std::string& GetNextFilm() const { return nextFilm_; }
    const std::string& GetReturnView() const { return returnView_; }

private:
    CQuest* owner_ = nullptr;  // not owned
    std::string nextFilm_;
    std::string returnView_;
    float timer_ = 0.0f;
    bool fired_ = false;
};
