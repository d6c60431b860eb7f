// The quest's scene switchers: a change of the current view hidden behind two captures of the
// screen.
//
// CViewSwitcher ("view_switcher.xml"): captures the old scene, takes the quest's place among
// the top windows and plays "start" (a zoom into the clicked hot-spot layer) or "switch" (no
// hot-spot); once it has ended the old view is closed, the new view set is loaded behind the
// picture, the new scene is captured and "end" plays; then the quest gets the screen back and
// the view-switch flag is cleared. A film the new view starts takes over at once.
// CShotSwitcher ("shot_switcher.xml"): the same with a flash, a reload that keeps the unloaded
// views' values, and the view-switch flag left alone.
#pragma once

#include <string>

#include "foundation/rect.h"
#include "foundation/vector.h"
#include "ui/window_switcher.h"

class CQuest;
class TVideoWindow;

// The zoom of the switcher's "start" into a hot-spot area (screen pixels) on a back buffer of
// that size: the scale k (at most 1.3; 1 when the area is larger than the screen) and the
// picture position P at which the area's centre comes to the screen centre, moved so that the
// zoomed picture covers the visible area and the whole 1280 x 768 canvas.
void ComputeSwitcherZoom(const TRect& area, const TVec2& backBuffer, float& scale, TVec2& position);

using CQuestSwitcher = CWindowSwitcher<CQuest, CQuest>;

class CViewSwitcher : public CQuestSwitcher {
public:
    ENGINE_TYPE(CViewSwitcher, CQuestSwitcher)
    // Captures the quest, closes its close-ups, takes its place on the screen and starts "start"
    // with a zoom into the hot-spot layer (of the open close-up, else of the active view) or
    // "switch" without one.
    CViewSwitcher(CQuest* quest, const std::string& viewName, const std::string& hotspot);
    ~CViewSwitcher() override;

    void Update(float seconds) override;

    const std::string& GetViewName() const { return viewName_; }
    TVideoWindow* GetFilmWindow() const { return filmWindow_; }

protected:
    // For the shot switcher: the members alone.
    struct MembersOnly {};
    CViewSwitcher(CQuest* quest, MembersOnly);
    // The view change shared by both switchers; reload selects the shot switcher's form.
    void ChangeView(bool reload);

    std::string viewName_;
    TVideoWindow* filmWindow_ = nullptr;  // not owned

private:
    void PlaceZoom(const TRect& area);
};

class CShotSwitcher : public CViewSwitcher {
public:
    ENGINE_TYPE(CShotSwitcher, CViewSwitcher)
    // Captures the quest, closes its close-ups, plays "flash_tree", takes the quest's place and
    // starts "switch".
    CShotSwitcher(CQuest* quest, const std::string& viewName);
    ~CShotSwitcher() override;

    void Update(float seconds) override;
};
