#include "video/video_window.h"

#include "animation/handle.h"
#include "foundation/error_log.h"
#include "foundation/renderer.h"
#include "foundation/screen_size.h"
#include "foundation/settings.h"
#include "foundation/string_table.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "media/sprite.h"
#include "media/text_model.h"
#include "quest/quest.h"
#include "quest/script.h"
#include "quest/view.h"
#include "screens/menu.h"
#include "ui/cursor_manager.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"
#include "video/story_window.h"
#include "video/video_decoder.h"
#include "video/video_model.h"
#include "video/video_transition.h"

namespace {

TVideoWindow* currentFilmWindow = nullptr;

constexpr const char* kDialogFolder = "assets/dialogs/video_back/";
constexpr const char* kFilmSubtitles = "assets/video/subtitles.xml";
constexpr const char* kSubtitleLayout = "assets/effects/subtitles.xml";
constexpr const char* kSkipModel = "_$skip";
// The film that ends the game: after it the main menu shows the credits.
constexpr const char* kFinalFilm = "35_killing_Fruad_Star";
// Clicks above this line skip the film.
constexpr int kSkipBandHeight = 55;

// The string-table text of the id, or the id itself when the table has none.
std::string TextOrKey(const std::string& id) {
    const std::string text = GetNamedText(id);
    return text.empty() ? id : text;
}

bool HasStopped(CAnimator::CAnim* animation, const char* name) {
    return animation != nullptr && animation->GetName() == name && !animation->IsPlaying();
}

// The view a film sequence ends in: the given one, else the current game quest's active view;
// empty when neither exists.
std::string FollowingView(const std::string& returnView) {
    if (!returnView.empty()) return returnView;
    CQuest* quest = CQuest::GetCurrent();
    IView* view = quest != nullptr ? quest->GetActiveView() : nullptr;
    return view != nullptr ? view->GetName() : std::string();
}

// True while a dialog fader (the quit question of a window close) lies above the film window
// on the screen: the film waits under it.
bool IsUnderDialog(const TWindow* film) {
    const TWindowManager* manager = GetWindowManager();
    if (manager == nullptr) return false;
    bool above = false;
    for (const TWindow* window : manager->GetChildren()) {
        if (window == film) above = true;
        else if (above && DynamicCast<TDialogFader>(window) != nullptr) return true;
    }
    return false;
}

}  // namespace

// The switchers put themselves on the screen; the window manager deletes them after the
// hand-over, so they are made with a plain new.
void StartVideoTransition(TWindow* from, TWindow* to) { new CVideoSwitcher(from, to); }

void StartWindowTransition(TWindow* from, TWindow* to) {
    if (auto* film = DynamicCast<TVideoWindow>(from)) {
        if (auto* page = DynamicCast<TStoryWindow>(to)) {
            new CFilmToStorySwitcher(film, page, true);
            return;
        }
        if (auto* menu = DynamicCast<Menu>(to)) {
            new CFilmToMenuSwitcher(film, menu, true);
            return;
        }
    }
    new CAnyWindowSwitcher(from, to, true);
}

// ---- TVideoWindow ------------------------------------------------------------------------------

TVideoWindow::TVideoWindow(CQuest* owner, const std::string& film, const std::string&, const std::string& first,
                           const std::string& second)
    : TDialog(kDialogFolder) {
    currentFilmWindow = this;
    if (!second.empty()) {
        nextFilm_ = first;
        returnView_ = second;
    } else {
        returnView_ = first;
    }
    owner_ = owner;
    SetName(film);
    CreateVideo(film);
    SetLayerText(kSkipModel, "skip", false, false, "questtalk");
    SetSize(kScreenWidth, kScreenHeight);
    SetPosition(0, 0);
    ReadSubtitles(film);
    subtitleAnimator_.SetAssetMap(GetAssetMap());
    subtitleAnimator_.LoadFromFile(kSubtitleLayout, false);
    LayoutSkip();
    Update(0.0f);
}

TVideoWindow::~TVideoWindow() {
    if (currentFilmWindow == this) currentFilmWindow = nullptr;
    video_.reset();
}

TVideoWindow* TVideoWindow::GetCurrent() { return currentFilmWindow; }

void TVideoWindow::CreateVideo(const std::string& film) {
    video_ = std::make_unique<Video>(&layers_, "video");
    video_->Setup(film);
}

void TVideoWindow::StartFilm() {
    if (video_) video_->Start();
    started_ = true;
}

void TVideoWindow::StopFilm() {
    if (!video_) return;
    TVideoDecoder* decoder = video_->GetDecoder();
    if (decoder != nullptr && !decoder->StopRequestedNow()) video_->Stop();
}

void TVideoWindow::Pause() {
    if (video_) video_->Pause();
}

void TVideoWindow::Resume() {
    if (video_) video_->Resume();
}

std::string TVideoWindow::GetFilmPath() const { return video_ ? video_->GetPath() : std::string(); }

TVideoDecoder* TVideoWindow::GetDecoder() const {
    if (testDecoder_ != nullptr) return testDecoder_;
    return video_ ? video_->GetDecoder() : nullptr;
}

void TVideoWindow::RunEndScript() {
    const std::string first = nextFilm_.empty() ? GetName() : nextFilm_;
    CQuest* quest = CQuest::GetCurrent();
    const std::string view = FollowingView(returnView_);
    // Without a game quest or a view to come back to, there is nothing to replay into.
    if (quest == nullptr || view.empty()) return;
    if (TSettings* settings = GetSettings()) settings->SetString("cur_view_force", view, settings->GetCurrentUser());
    quest->PushMessage(view, "ShowFilm(" + QuoteLuaString(first) + "," + QuoteLuaString(GetFilmPath()) + ");");
}

void TVideoWindow::ReadSubtitles(const std::string& film) {
    TXmlNode root;
    if (!root.Load(kFilmSubtitles))
        LogErrorOnce(std::string("The subtitle file ") + kFilmSubtitles + " cannot be read; films show no subtitles");
    TXmlNode* document = nullptr;
    while (root.NextChild(document)) {
        TXmlNode* element = nullptr;
        while (document->NextChild(element)) {
            if (!element->IsName("VIDEO") || element->GetAttribute("name") != film) continue;
            TXmlNode* entry = nullptr;
            while (element->NextChild(entry)) {
                SSubtitle subtitle;
                // Whole seconds: the subtitle data is timed to them.
                subtitle.start = static_cast<float>(StringToInt(entry->GetAttribute("start_time")));
                subtitle.end = static_cast<float>(StringToInt(entry->GetAttribute("end_time")));
                subtitle.label = entry->GetAttribute("label");
                subtitles_.push_back(subtitle);
            }
        }
    }
    cursor_ = 0;
}

void TVideoWindow::LayoutSkip() {
    const TRect viewport = GetViewportRect();
    const TVec2 backBuffer = GetBackBufferSize();
    TRect visible = viewport;
    if (backBuffer.x < static_cast<float>(viewport.Width()))
        visible = TRect(0, 0, static_cast<int>(backBuffer.x), static_cast<int>(backBuffer.y));
    const int width = visible.Width();
    const int height = visible.Height();
    visibleSize_ = TVec2(static_cast<float>(width), static_cast<float>(height));

    TAtlas* atlas = GetAtlas();
    const TAtlasLayer* layer = atlas != nullptr ? atlas->FindLayer(kSkipModel) : nullptr;
    auto* shift = DynamicCast<CVectorHandle>(layers_.GetHandle(std::string(kSkipModel) + "_pos.shift"));
    if (layer == nullptr || shift == nullptr) return;
    const int halfWidth = layer->rect.Width() / 2;
    const int halfHeight = layer->rect.Height() / 2;
    const float x = static_cast<float>(-viewport.left + width - halfWidth - 20) -
                    layers_.GetVector(std::string(kSkipModel) + "_pos.h").x;
    const float y = static_cast<float>(halfHeight - height / 2);
    shift->SetValue(TVec2(x, y));
}

void TVideoWindow::Update(float seconds) {
    SetCursorByName("default");
    {
        const TRect viewport = GetViewportRect();
        const TVec2 backBuffer = GetBackBufferSize();
        const bool useBack = backBuffer.x < static_cast<float>(viewport.Width());
        const TVec2 size = useBack ? backBuffer
                                   : TVec2(static_cast<float>(viewport.Width()), static_cast<float>(viewport.Height()));
        if (size.x != visibleSize_.x || size.y != visibleSize_.y) LayoutSkip();
    }
    TDialog::Update(seconds);

    // Under a question the picture, the sound, the subtitles and the film's end wait until the
    // question has gone, so that the answer finds the film where it was.
    const bool held = IsUnderDialog(this);
    if (held != heldByDialog_) {
        heldByDialog_ = held;
        if (held) Pause();
        else Resume();
    }
    if (held) return;

    if (video_) {
        video_->Update(seconds);
        const int filmWidth = video_->GetFilmWidth();
        // Before the film is open its width is unknown; the sprite keeps its scale until then.
        if (filmWidth > 0) {
            if (TSprite* sprite = video_->GetSprite()) {
                const float scale = visibleSize_.x / static_cast<float>(filmWidth);
                sprite->SetScale(scale, scale);
                sprite->UpdateVertices();
            }
        }
        TRenderer* renderer = GetRenderer();
        const bool capturing = renderer != nullptr && renderer->IsRenderingToTexture();
        // A transition updates the window while it captures it; that is not the film's end.
        if (!capturing && started_ && !ended_ && video_->IsFinished()) {
            OnFilmEnd();
            return;
        }
    }
    UpdateSubtitles(seconds);
    subtitleAnimator_.Update(seconds);
}

void TVideoWindow::UpdateSubtitles(float seconds) {
    TVideoDecoder* decoder = video_ ? video_->GetDecoder() : nullptr;
    if (!started_ || decoder == nullptr || !decoder->IsReady()) return;
    subtitleClock_ += seconds;
    if (cursor_ >= subtitles_.size()) return;
    // Both tests read the animation as it was before either, so a line is never shown and hidden
    // in the same update.
    CAnimator::CAnim* current = subtitleAnimator_.GetCurrentAnimation();
    const SSubtitle& entry = subtitles_[cursor_];
    if (entry.start < subtitleClock_ && (current == nullptr || HasStopped(current, "hide"))) {
        if (CText* text = DynamicCast<CText>(subtitleAnimator_.GetModel("text"))) text->SetText(TextOrKey(entry.label));
        subtitleAnimator_.SetAnimation("show");
    }
    if (current != nullptr && entry.end < subtitleClock_ && HasStopped(current, "show")) {
        subtitleAnimator_.SetAnimation("hide");
        ++cursor_;
    }
}

void TVideoWindow::Draw() {
    if (video_) video_->Render();
    layers_.RenderModel(kSkipModel);
    subtitleAnimator_.Render();
}

bool TVideoWindow::OnMouseDown(const TPoint& point) {
    if (TRect(0, 0, kScreenWidth, kSkipBandHeight).Contains(point.x, point.y)) StopFilm();
    return true;
}

bool TVideoWindow::OnMouseUp(const TPoint&) { return true; }

bool TVideoWindow::OnMouseMove(const TPoint&) { return true; }

void TVideoWindow::OnCommand(const std::string& name) {
    if (name != "ok") return;
    OnFilmEnd();
    if (video_) video_->Stop();
}

void TVideoWindow::OnFilmEnd() {
    if (ended_) return;
    ended_ = true;

    if (!nextFilm_.empty()) {
        const std::string story = GetText(GetName());
        if (!story.empty()) {
            auto* page = new TStoryWindow(owner_, nextFilm_, returnView_);
            page->SetText(story);
            StartWindowTransition(this, page);
        } else {
            StartVideoTransition(this, new TVideoWindow(owner_, nextFilm_, "", returnView_, ""));
        }
        return;
    }

    if (!returnView_.empty() && owner_ != nullptr) {
        if (IView* active = owner_->GetActiveView()) {
            active->OnClose();
            owner_->RemoveChild(active);
        }
        owner_->SetCurrentView(nullptr);
        owner_->LoadViewWithLinks(returnView_);
        owner_->SetCurrentView(owner_->FindView(returnView_));
    }

    if (GetName() == kFinalFilm) {
        CQuest* game = CQuest::GetCurrent();
        // The game gives back the sounds the film silenced before the menu is made, so the
        // menu's own choice of sounds (none until its scripts choose) is the one that holds.
        if (game != nullptr) game->RestoreViewSounds();
        auto* menu = new Menu();
        menu->Load("menu");
        // The game goes; as the owner it must not be reached afterwards.
        if (owner_ == game) owner_ = nullptr;
        delete game;
        if (TSettings* settings = GetSettings())
            settings->SetString("game_complete_" + settings->GetCurrentUser(), "true", "default");
        menu->PostEvent(SQuestEvent("credits"), 0);
        menu->PostEvent(SQuestEvent("clear"), 0);
        StartWindowTransition(this, menu);
        return;
    }

    if (owner_ != nullptr) StartVideoTransition(this, owner_);
}
