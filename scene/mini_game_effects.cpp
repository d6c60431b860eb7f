/*
 * Runs two mini game effects: the win effect, with particles and a sound, and a hint text box that
 * fades in and out. Both constructors register the object in a file-level pointer, which
 * GetCurrent returns. The win effect's Update waits for its particles to die and then lets
 * OnFinish hand control back to the game view. The hint's ShowText and HideText start fades from
 * the present opacity, and its Update marks the box finished once the hiding fade is over.
 */
#include "scene/mini_game_effects.h"

#include "animation/anim_function.h"
#include "animation/handle.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "media/asset_map.h"
#include "media/atlas.h"
#include "media/font_manager.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "media/text_model.h"
#include "minigames/mini_game.h"
#include "quest/quest.h"
#include "quest/script.h"
#include "screens/collect_panel.h"
#include "screens/panel.h"
#include "ui/layer_models.h"

namespace {

const char kFinishFile[] = "assets/effects/mini_finish.xml";
const char kHintFolder[] = "assets/dialogs/hint_mini_back/";
// The five particle systems of the win effect spawn over the whole view.
const char* const kFinishParticles[] = {"part", "part2", "part3", "part11", "part10"};

// These pointers own nothing. The newest object replaces an older one, and a destructor clears the
// pointer only if it still names that object, so deleting the older one late leaves the newer one
// registered.
CMiniFinish* currentFinish = nullptr;
CMiniHint* currentHint = nullptr;

IPanel* CurrentPanel() {
    CQuest* quest = CQuest::GetCurrent();
    return quest != nullptr ? DynamicCast<IPanel>(quest->GetPanel()) : nullptr;
}

// The size of the current panel's content rectangle; (0, 0) without one.
TVec2 PanelContentSize() {
    IPanel* panel = CurrentPanel();
    const ICollectPanel* content = panel != nullptr ? panel->GetContent() : nullptr;
    if (content == nullptr) return TVec2();
    return TVec2(static_cast<float>(content->GetRect().Width()), static_cast<float>(content->GetRect().Height()));
}

// Called from HideText and again from the hint's destructor, so the panel is released even when
// the box is deleted without being hidden.
void LetPanelShow() {
    if (IPanel* panel = CurrentPanel()) {
        panel->AllowShow();
        panel->EnableDraw();
    }
}

// An id without a text is shown as it stands instead of leaving the box empty.
std::string LookUpText(const std::string& id) {
    const std::string text = GetText(id);
    return text.empty() ? id : text;
}

}  // namespace

// ---- CMiniFinish ----

CMiniFinish::CMiniFinish(CMiniGame* view) : CScriptEffect(kFinishFile, "start"), view_(view) {
    currentFinish = this;
    const std::string name = view_ != nullptr ? view_->GetName() : std::string();
    // Stored for the current user when the effect starts, not when it ends, so cutting the effect
    // short does not lose it. A view named "m1" sets "eff_done_m1".
    if (TSettings* settings = GetSettings()) settings->SetString("eff_done_" + name, "true", settings->GetCurrentUser());
    const TVec2 size = view_ != nullptr ? view_->GetSize() : TVec2();
    for (const char* system : kFinishParticles) {
        const std::string prefix = std::string(system) + ".src.";
        if (auto* corner = DynamicCast<CVectorHandle>(animator_->GetHandle(prefix + "top_left"))) corner->SetValue(TVec2());
        if (auto* corner = DynamicCast<CVectorHandle>(animator_->GetHandle(prefix + "bot_right"))) corner->SetValue(size);
    }
    if (TResourceManager::Get() != nullptr)
        if (TAssetMap* assets = GetAssetMap()) sound_.reset(assets->GetSound("game_win"));
    if (sound_ != nullptr) sound_->Play();
}

CMiniFinish::~CMiniFinish() {
    if (currentFinish == this) currentFinish = nullptr;
    sound_.reset();
}

CMiniFinish* CMiniFinish::GetCurrent() { return currentFinish; }

bool CMiniFinish::HasLiveParticles() const { return animator_->HasLiveParticles(); }

void CMiniFinish::Update(float dt) {
    animator_->Update(dt);
    elapsed_ += dt;
    // The half second keeps the effect going while no particle is alive yet. With steps of 0.25 s,
    // the third update is the first that can end it.
    if (elapsed_ > 0.5f && !IsFinished() && !HasLiveParticles()) {
        SetFinished(true);
        // Must be set before OnFinish, which picks its branch by this flag.
        ended_ = true;
        OnFinish();
    }
}

void CMiniFinish::OnFinish() {
    if (handled_) return;
    // Set before the view is called, so a call back into OnFinish does nothing.
    handled_ = true;
    if (view_ == nullptr) return;
    if (ended_) {
        // At the natural end the view's hook goes first, and Complete runs only if the hook
        // returns false. A finish called earlier skips both and posts the OnMiniFinish script call
        // to the quest.
        if (!view_->FinishHook(false)) view_->Complete();
        return;
    }
    if (CQuest* quest = view_->GetQuest())
        quest->PushMessage(view_->GetName(), "OnMiniFinish(" + QuoteLuaString(view_->GetName()) + ");");
}

// ---- CMiniHint ----

CMiniHint::CMiniHint(const std::string& textId) {
    currentHint = this;
    atlas_ = ::GetAtlas(kHintFolder);
    if (TResourceManager::Get() != nullptr) animator_.SetAssetMap(GetAssetMap());
    animator_.SetAtlas(atlas_);
    animator_.LoadFromFile(std::string(kHintFolder) + "animator.xml", true);
    if (atlas_ != nullptr) BuildLayerModels(&animator_, atlas_->GetLayers(), "");
    boxSize_ = PanelContentSize();
    if (auto* text = DynamicCast<CText>(animator_.GetModel("_$text"))) {
        if (TFontManager* fonts = GetFontManager())
            if (const TTextStyle* named = fonts->GetStyle("questtalk")) {
                // The style is copied so that this box's width and height do not change the font
                // manager's own entry.
                TTextStyle style = *named;
                style.width = 768;
                style.height = 70;
                text->SetStyle(style);
            }
    }
    if (auto* trans = DynamicCast<CFloatHandle>(animator_.GetHandle("trans.h"))) trans->Set(0.0f);
    // A step of no time lets the animator take in the handle's 0 before ShowText reads the text's
    // opacity.
    animator_.Update(0.0f);
    ShowText(textId);
    animator_.Update(0.0f);
}

CMiniHint::~CMiniHint() {
    if (currentHint == this) currentHint = nullptr;
    LetPanelShow();
}

CMiniHint* CMiniHint::GetCurrent() { return currentHint; }

std::string CMiniHint::GetShownText() const {
    const auto* text = DynamicCast<CText>(animator_.GetModel("_$text"));
    return text != nullptr ? text->GetText() : std::string();
}

float CMiniHint::GetTextOpacity() const { return animator_.GetFloat("_$text.trans"); }

// Retimes a fade before starting it: the first key takes the present opacity and the second key
// the duration, while the end value stays as loaded. The animation starts even when the function
// is not found.
void CMiniHint::StartFade(const std::string& animation, const std::string& function, float from, float seconds) {
    if (CAnimator::CAnim* anim = animator_.FindAnimation(animation))
        if (auto* fade = DynamicCast<CAnimFunction1D>(anim->FindFunction(function))) {
            auto& keys = fade->GetPoints().GetKeys();
            if (!keys.empty()) keys[0].value = from;
            if (keys.size() > 1) keys[1].t = seconds;
        }
    animator_.SetAnimation(animation);
}

void CMiniHint::ShowText(const std::string& textId) {
    // A box that had faded out and waits for its list to delete it is shown again instead.
    SetFinished(false);
    hiding_ = false;
    if (textId != textId_) {
        textId_ = textId;
        if (auto* text = DynamicCast<CText>(animator_.GetModel("_$text"))) text->SetText(LookUpText(textId));
    }
    const float t = GetTextOpacity();
    // The time shrinks with the distance left, so the fade keeps its pace: from opacity 0 it takes
    // 0.5 s, from 0.4 only 0.3 s.
    StartFade("show", "show", t, (1.0f - t) * 0.5f);
}

void CMiniHint::HideText() {
    const float t = GetTextOpacity();
    // The mirror of ShowText: hiding at opacity 0.6 takes 0.3 s, so a half-shown box does not
    // jump.
    StartFade("hide", "hide", t, t * 0.5f);
    hiding_ = true;
    LetPanelShow();
}

void CMiniHint::Render() { animator_.Render(); }

void CMiniHint::Update(float dt) {
    // Without a current quest the box stands still: no fade advances and it cannot finish.
    if (CQuest::GetCurrent() == nullptr) return;
    const TVec2 size = PanelContentSize();
    if (size.x != boxSize_.x || size.y != boxSize_.y) {
        boxSize_ = size;
        if (auto* text = DynamicCast<CText>(animator_.GetModel("_$text"))) {
            text->SetBoxSize(size.x, size.y);
            text->SetText(text->GetText());
        }
    }
    animator_.Update(dt);
    CAnimator::CAnim* current = animator_.GetCurrentAnimation();
    // Checked after the animator's step, so a fade that ends in this frame finishes the box at
    // once. ShowText clears hiding_, which keeps a box shown again from being finished here.
    if (hiding_ && (current == nullptr || current->GetName() != "hide" || !current->IsPlaying())) SetFinished(true);
}
