/*
 * Times a page of text between two films. Update counts the seconds and, past the limit, passes
 * the screen to a new film window through a transition. The layout is loaded in the constructor,
 * so SetText finds its model afterwards; without one the text is dropped.
 */
#include "video/story_window.h"

#include "foundation/settings.h"
#include "media/resource_manager.h"
#include "media/text_model.h"
#include "quest/quest.h"
#include "quest/script.h"
#include "quest/view.h"
#include "video/video_window.h"

namespace {

constexpr const char* kLayout = "assets/effects/story_text.xml";
constexpr float kPageSeconds = 12.0f;

}  // namespace

TStoryWindow::TStoryWindow(CQuest* owner, const std::string& nextFilm, const std::string& returnView)
    : owner_(owner), nextFilm_(nextFilm), returnView_(returnView) {
    layers_.SetAssetMap(GetAssetMap());
    LoadLayout(kLayout);
}

TStoryWindow::~TStoryWindow() = default;

void TStoryWindow::SetText(const std::string& text) {
    if (CText* model = DynamicCast<CText>(layers_.GetModel("text"))) model->SetText(text);
}

void TStoryWindow::Update(float seconds) {
    TWindow::Update(seconds);
    timer_ += seconds;
    // The clock keeps running during the transition, so fired_ is what prevents another film
    // window on each later update.
    if (timer_ > kPageSeconds && !fired_) {
        fired_ = true;
        StartVideoTransition(this, new TVideoWindow(owner_, nextFilm_, "", returnView_, ""));
    }
}

void TStoryWindow::RunCloseScript() {
    // An empty film name falls back to this window's own name, and an empty return view to the
    // quest's active view.
    const std::string name = nextFilm_.empty() ? GetName() : nextFilm_;
    CQuest* quest = CQuest::GetCurrent();
    std::string view = returnView_;
    if (view.empty() && quest != nullptr) {
        if (IView* active = quest->GetActiveView()) view = active->GetName();
    }
    // Without a game quest or a view to come back to, there is nothing to record.
    if (quest == nullptr || view.empty()) return;
    if (TSettings* settings = GetSettings()) settings->SetString("cur_view_force", view, settings->GetCurrentUser());
    quest->PushMessage(view, "RunGlobal('OnCloseVideo'," + QuoteLuaString(name) + ");");
}
