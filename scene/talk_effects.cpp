/*
 * Shows one line of text at a time in a talk box, and a frame rate in a small bubble. Show either
 * starts a line, refuses it, or stores its id in queued_ and hides the box; Update notices the end
 * of "hide" and passes the stored id back to Show. The opacity "_$text.trans" is the state that
 * Show, StartHide and IsVisible share. The meter measures time between its own updates and leaves
 * the animation to CScriptEffect.
 */
#include "scene/talk_effects.h"

#include "animation/anim_function.h"
#include "animation/handle.h"
#include "foundation/color.h"
#include "foundation/utilities.h"
#include "media/atlas.h"
#include "media/font_manager.h"
#include "media/resource_manager.h"
#include "media/text_model.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "ui/layer_models.h"

namespace {

CQuestTalk* currentTalk = nullptr;

const char* const kTalkFolder = "assets/dialogs/text_back/";
const char* const kTextLayer = "_$text";
const char* const kFpsFile = "assets/effects/fps.xml";

// The hide takes this long from a fully shown box.
constexpr float kHideSeconds = 0.35f;

CText* TextModel(const CAnimator& animator) { return DynamicCast<CText>(animator.GetModel(kTextLayer)); }

}  // namespace

// ---- CQuestTalk ------------------------------------------------------------------------------

CQuestTalk::CQuestTalk() {
    currentTalk = this;
    clickToClose_ = false;
    atlas_ = GetAtlas(kTalkFolder);
    animator_.SetAssetMap(GetAssetMap());
    animator_.SetAtlas(atlas_);
    animator_.LoadFromFile(std::string(kTalkFolder) + "animator.xml", true);
    if (atlas_ != nullptr) BuildLayerModels(&animator_, atlas_->GetLayers(), std::string());

    // The named style goes in first, then the layer's size replaces its width and height. The
    // result is kept in style_ because SetColor later changes the colour and hands the whole style
    // to the text again.
    if (TFontManager* fonts = GetFontManager()) style_.Assign(*fonts->GetStyle("questtalk"));
    if (atlas_ != nullptr) {
        if (const TAtlasLayer* layer = atlas_->FindLayer(kTextLayer)) {
            style_.width = static_cast<std::int16_t>(layer->rect.Width());
            style_.height = static_cast<std::int16_t>(layer->rect.Height());
        }
    }
    // The text model is looked up after the layer models are built, since it is found by its layer
    // name.
    if (CText* text = TextModel(animator_)) text->SetStyle(style_);

    animator_.SetAnimation("init");
    Update(0.1f);
}

CQuestTalk::~CQuestTalk() {
    // A box made later may already have taken the place of this one, and it must stay current.
    if (currentTalk == this) currentTalk = nullptr;
}

CQuestTalk* CQuestTalk::GetCurrent() { return currentTalk; }

bool CQuestTalk::Show(const std::string& textId) {
    CQuest* quest = CQuest::GetCurrent();
    // Noted before any refusal, so Dismiss compares with the view of the last request even when
    // its line was not shown.
    shownView_.Reset(quest != nullptr ? quest->GetCurrentView() : nullptr);
    std::string text = GetText(textId);
    if (text.empty()) text = textId;
    if (text.empty()) return false;

    CAnimator::CAnim* current = animator_.GetCurrentAnimation();
    if (current != nullptr && current->IsPlaying()) {
        // A line still fading in is neither cut short nor followed: the new request is dropped.
        // Above 0.99 the box counts as fully shown. The id is stored rather than the text, so the
        // string table is asked again when the line's turn comes.
        if (!clickToClose_ && animator_.GetFloat("_$text.trans") > 0.99f) {
            queued_ = textId;
            Hide();
        }
        return false;
    }
    // A line that starts now replaces one still waiting.
    queued_.clear();
    if (CText* model = TextModel(animator_)) model->SetText(text);
    animator_.SetAnimation(clickToClose_ ? "show_with_click" : "show");
    return true;
}

void CQuestTalk::StartHide() {
    const float t = animator_.GetFloat("_$text.trans");
    if (CAnimator::CAnim* hide = animator_.FindAnimation("hide")) {
        if (auto* function = DynamicCast<CAnimFunction1D>(hide->FindFunction("hide"))) {
            auto& keys = function->GetPoints().GetKeys();
            if (!keys.empty()) keys.front().value = t;
            // Shortens the fade in proportion to the opacity left: from 0.5 the second key lies at
            // 0.175 s, so the box fades at the same pace as from full. The keys are set before the
            // animation is started.
            if (keys.size() > 1) keys[1].t = t * kHideSeconds;
        }
    }
    animator_.SetAnimation("hide");
}

// Steps the animator directly and not through Update, so a line that Show has just queued waits
// for the next Update and does not start inside this call.
void CQuestTalk::Hide() {
    StartHide();
    // Two seconds at once: the box is gone before the next frame.
    for (int i = 0; i < 20; ++i) animator_.Update(0.1f);
    SetColor("white");
}

void CQuestTalk::Dismiss() {
    CQuest* quest = CQuest::GetCurrent();
    IView* onScreen = quest != nullptr ? quest->GetCurrentView() : nullptr;
    // While the same view is on screen the line stays.
    if (onScreen == shownView_.Get()) return;
    StartHide();
}

bool CQuestTalk::IsVisible() const { return animator_.GetFloat("_$text.trans") > 0.01f; }

void CQuestTalk::SetColor(const std::string& name) {
    TColor color = style_.color;
    // An unknown name returns before style_ is touched.
    if (GetNamedColor(color, name) == nullptr) return;
    style_.color = color;
    if (CText* text = TextModel(animator_)) text->SetStyle(style_);
}

std::string CQuestTalk::GetShownText() const {
    const CText* text = TextModel(animator_);
    return text != nullptr ? text->GetText() : std::string();
}

void CQuestTalk::Update(float dt) {
    animator_.Update(dt);
    CAnimator::CAnim* current = animator_.GetCurrentAnimation();
    // The name is tested as well, because "init" and the show animations also stop playing but
    // must not bring up a queued line.
    if (current != nullptr && current->GetName() == "hide" && !current->IsPlaying()) {
        // Show stores a new line of its own only when it is refused while a line plays.
        const std::string queued = queued_;
        queued_.clear();
        Show(queued);
    }
}

void CQuestTalk::Draw() { animator_.Render(); }

// ---- CFpsMeter -------------------------------------------------------------------------------

CFpsMeter::CFpsMeter() : CScriptEffect(kFpsFile, std::string()) {
    lastFrame_ = lastDisplay_ = GetTimeMs();
    if (auto* size = DynamicCast<CVectorHandle>(animator_->GetHandle("bubble.size"))) size->SetValue(TVec2(50.0f, 25.0f));
}

void CFpsMeter::Update(float dt) {
    const std::uint32_t now = GetTimeMs();
    // Two updates in the same millisecond count as one millisecond apart.
    const std::uint32_t interval = now - lastFrame_ > 0 ? now - lastFrame_ : 1;
    // The fraction is cut off: 16 ms gives 62, and the shortest interval of 1 ms gives 1000.
    const int fps = static_cast<int>(1000.0f / static_cast<float>(interval));
    if (now - lastDisplay_ > 1000) {
        if (auto* text = DynamicCast<CText>(animator_->GetModel("bubble_text"))) text->SetText(IntToString(fps));
        lastDisplay_ = GetTimeMs();
    }
    CScriptEffect::Update(dt);
    // The clock is read again here, so the next interval starts at the end of this update and
    // leaves out the time spent in it.
    lastFrame_ = GetTimeMs();
}
