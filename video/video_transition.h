// CVideoSwitcher: the film transition. It captures the window that is left into the shared
// render targets "fader1" and "fader2", takes its place on the screen and plays "start" of
// "video_switcher.xml"; when "start" is over it runs the quest script's OnCloseVideo for a film
// that was left, captures the new window and plays "end"; when "end" is over the new window gets
// the screen: a film window starts its film only now, a quest gets its view's sounds back and
// runs its openers (after the first film of the game it first offers the tutorial). Leaving a
// quest silences its music.
//
// The old window is deleted by the window manager when it is a film window or a story page; a
// quest is only hidden, since it comes back later. A new film window or story page belongs to
// the switcher until the hand-over; a quest never does.
#pragma once

#include <string>

#include "screens/menu.h"
#include "ui/window_switcher.h"
#include "video/story_window.h"
#include "video/video_window.h"

// The plain switches from a film window: to a story page, and to the main menu.
using CFilmToStorySwitcher = CWindowSwitcher<TVideoWindow, TStoryWindow>;
using CFilmToMenuSwitcher = CWindowSwitcher<TVideoWindow, Menu>;

// Any window to any window; the film transition's base.
using CAnyWindowSwitcher = CWindowSwitcher<TWindow, TWindow>;

class CVideoSwitcher : public CAnyWindowSwitcher {
public:
    ENGINE_TYPE(CVideoSwitcher, CAnyWindowSwitcher)
    CVideoSwitcher(TWindow* oldWindow, TWindow* newWindow);
    ~CVideoSwitcher() override;

    void Update(float seconds) override;

    // The film that was left, or empty when the old window was not a film window.
    const std::string& GetFilmName() const { return filmName_; }

private:
    std::string filmName_;
};
