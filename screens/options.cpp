/*
 * Builds an options dialog from two sliders and two check boxes and writes what they report into
 * the settings store. A press goes from the dialog to a widget, which changes its own state first
 * and then invokes its callback with a text such as "music:0.5"; the dialog splits that text and
 * calls the matching setter. SetValue and SetChecked invoke no callback, so stored values and
 * outside changes can be shown without being written back. The widgets find their hit areas in the
 * sprites of their own animators.
 */
#include "screens/options.h"

#include "animation/animator_values.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/atlas.h"
#include "media/font_manager.h"
#include "media/sound_effect.h"
#include "media/text_model.h"
#include "platform/win32_window.h"
#include "screens/confirm_menu.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

namespace {

const char* const kButtonsFolder = "assets/buttons/";

// A widget animator: the main asset map, the buttons atlas, the file of the effects folder.
void LoadWidget(CAnimator& animator, const std::string& file) {
    animator.SetAssetMap(GetAssetMap());
    animator.SetAtlas(FindAtlas(kButtonsFolder));
    animator.LoadFromFile(FaderFilePath(file), false);
}

// The caption of a widget: the text in a copy of the named style, in the box of the model.
void SetCaption(CAnimator& animator, const std::string& model, const std::string& text, const std::string& style) {
    auto* label = DynamicCast<CText>(animator.GetModel(model));
    if (label == nullptr) return;
    // The box size is read before the style is replaced and written back after it, so the caption
    // keeps the box of the widget file whatever the style sets.
    const TVec2 box = label->GetTextSize();
    if (TFontManager* fonts = GetFontManager()) {
        if (const TTextStyle* named = fonts->GetStyle(style)) label->SetStyle(*named);
    }
    label->SetBoxSize(box.x, box.y);
    label->SetText(text);
}

// The rectangle of a sprite model: its centre plus or minus half its size.
TFloatRect SpriteRect(CAnimator& animator, const std::string& model) {
    auto* sprite = DynamicCast<CSpriteTransformModel>(animator.GetModel(model));
    if (sprite == nullptr) return TFloatRect();
    // A sprite centred at (200, 100), 120 wide and 20 high, gives x 140, y 90, width 120, height
    // 20.
    const TVec2 centre = sprite->GetPos().GetValue();
    const float width = static_cast<float>(sprite->GetWidth());
    const float height = static_cast<float>(sprite->GetHeight());
    return TFloatRect(centre.x - width / 2.0f, centre.y - height / 2.0f, width, height);
}

bool Inside(const TFloatRect& rect, const TPoint& point) {
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    // All four edges count as inside: with x 140 and width 120, both 140 and 260 hit.
    return rect.x <= x && x <= rect.x + rect.width && rect.y <= y && y <= rect.y + rect.height;
}

// The text before the first ":" and the text after it.
void SplitChange(const std::string& text, std::string& name, std::string& value) {
    // Without a colon, substr(0, npos) takes the whole text as the name and the value becomes
    // empty. Later colons stay in the value.
    const std::size_t colon = text.find(':');
    name = text.substr(0, colon);
    value = colon == std::string::npos ? std::string() : text.substr(colon + 1);
}

// The top-left (centre when asked) of a layer of the atlas.
TVec2 LayerPoint(TAtlas* atlas, const std::string& name, bool centre) {
    const TAtlasLayer* layer = atlas != nullptr ? atlas->FindLayer(name) : nullptr;
    if (layer == nullptr) return TVec2(0.0f, 0.0f);
    const TRect& r = layer->rect;
    if (!centre) return TVec2(static_cast<float>(r.left), static_cast<float>(r.top));
    // Halving in float keeps the half of an odd size: left 300 and width 25 give 312.5.
    return TVec2(static_cast<float>(r.left) + static_cast<float>(r.Width()) / 2.0f,
                 static_cast<float>(r.top) + static_cast<float>(r.Height()) / 2.0f);
}

}  // namespace

// ---- COptionsSlider ------------------------------------------------------------------------------

COptionsSlider::COptionsSlider(std::unique_ptr<IActionCallBack> callback, const std::string& name, const TVec2& centre)
    : name_(name), callback_(std::move(callback)) {
    LoadWidget(animator_, "slider.xml");
    // Only the knob of this slider's name shows.
    SetFloat(animator_, name + ".trans", 1.0f);
    SetVector(animator_, "pos.h", centre);
    // Both knobs start at the centre; SetValue and OnMouseMove later move just the one named after
    // this slider.
    SetVector(animator_, "music.pos", centre);
    SetVector(animator_, "volume.pos", centre);
    SetCaption(animator_, "text", GetText(name == "volume" ? "sfxlevel" : "musiclevel"), "buttons");
    // SetValue reads the track back from the sprite model, so the handles written above get an
    // update of zero time first.
    animator_.Update(0.0f);
}

COptionsSlider::~COptionsSlider() { effects_.clear(); }

TFloatRect COptionsSlider::GetTrack() const { return SpriteRect(const_cast<CAnimator&>(animator_), "slider_back"); }

void COptionsSlider::SetValue(float value) {
    SetFloat(animator_, "slider.degree", value);
    const TFloatRect track = GetTrack();
    const float centreX = track.x + track.width / 2.0f;
    const float centreY = track.y + track.height / 2.0f;
    // The half widths cancel, leaving track.x + value * width: on a track that starts at 100 and
    // is 200 wide, 0.25 puts the knob at 150. The value is not clamped, so callers pass 0 to 1.
    SetVector(animator_, name_ + ".pos", TVec2(value * track.width + centreX - track.width / 2.0f, centreY));
    value_ = value;
}

void COptionsSlider::Draw() { animator_.Render(); }

void COptionsSlider::Update(float seconds) {
    const TWindowManager* manager = GetWindowManager();
    // Catches a release that did not arrive as OnMouseUp; the drag then ends without a sound.
    if (manager == nullptr || !manager->IsLeftButtonDown()) dragging_ = false;
    animator_.Update(seconds);
    for (std::size_t i = 0; i < effects_.size(); ++i) {
        if (effects_[i]->IsFinished()) {
            // Erasing moves the later effects down one index, so the loop stops here and they wait
            // for the next call.
            effects_.erase(effects_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        effects_[i]->Update(seconds);
    }
}

bool COptionsSlider::OnMouseDown(const TPoint& point) {
    if (!Inside(GetTrack(), point)) return false;
    dragging_ = true;
    // The flag must be set first, since OnMouseMove ignores points outside a drag. The call also
    // reports, so a plain click changes the setting.
    OnMouseMove(point);
    return true;
}

bool COptionsSlider::OnMouseMove(const TPoint& point) {
    if (!dragging_) return false;
    const TFloatRect track = GetTrack();
    if (track.width <= 0.0f) return false;
    const float value = (static_cast<float>(point.x) - track.x) / track.width;
    // A point past either end is dropped, not clamped: the knob keeps its last place and the drag
    // goes on. The point's y is not tested, so the pointer may stray above or below the track.
    if (value < 0.0f || value > 1.0f) return false;
    value_ = value;
    SetVector(animator_, name_ + ".pos", TVec2(static_cast<float>(point.x), track.y + track.height / 2.0f));
    SetFloat(animator_, "slider.degree", value);
    // The value and the knob are set before the report, so the callback already sees the new
    // state. On a track that starts at 100 and is 200 wide, a point at 150 reports 0.25.
    if (callback_ != nullptr) callback_->Invoke(name_ + ":" + FormatFloat(value));
    return true;
}

void COptionsSlider::OnMouseUp(const TPoint&) {
    if (!dragging_) return;
    dragging_ = false;
    auto sound = std::make_unique<CSoundEffect>("not_take");
    sound->SetVolume(value_, true);
    // The slider keeps the sound alive until Update finds it finished.
    effects_.push_back(std::move(sound));
}

// ---- COptionsCheckBox ----------------------------------------------------------------------------

COptionsCheckBox::COptionsCheckBox(std::unique_ptr<IActionCallBack> callback, const TVec2& topLeft,
                                   const std::string& name)
    : name_(name), callback_(std::move(callback)) {
    LoadWidget(animator_, "checkbox.xml");
    SetVector(animator_, "pos.h", topLeft);
    std::string text = GetText(name);
    if (text.empty()) text = name;
    // "Full\screen": the part after the backslash goes to the second line.
    std::string second;
    // The search starts at index 1, so a leading backslash stays in the text. In "Full\screen" the
    // match is at 4, giving "Full" and "screen"; without a match the second line is set to empty
    // text.
    const std::size_t slash = text.find('\\', 1);
    if (slash != std::string::npos) {
        second = text.substr(slash + 1);
        text = text.substr(0, slash);
    }
    SetCaption(animator_, "text", text, "checkbox");
    SetCaption(animator_, "text_line2", second, "checkbox");
    animator_.Update(0.0f);
}

COptionsCheckBox::~COptionsCheckBox() = default;

void COptionsCheckBox::Draw() { animator_.Render(); }

void COptionsCheckBox::Update(float seconds) { animator_.Update(seconds); }

bool COptionsCheckBox::OnMouseDown(const TPoint& point) {
    // SpriteRect looks at position and size, not at check.trans, so an unchecked box takes the
    // press as well.
    if (!Inside(SpriteRect(animator_, "check"), point)) return false;
    // The box switches before it reports, so the callback can overrule the new state through
    // SetChecked.
    SetChecked(!checked_);
    if (callback_ != nullptr) callback_->Invoke(name_ + (checked_ ? ":on" : ":off"));
    return true;
}

void COptionsCheckBox::SetChecked(bool checked) {
    checked_ = checked;
    SetFloat(animator_, "check.trans", checked ? 1.0f : 0.0f);
}

// ---- COptions ------------------------------------------------------------------------------------

COptions::COptions(TDialogFader* owner) : TFadedDialog(owner, "assets/dialogs/options/") {
    AddButton("ok", "_ok", "default", "ok", "MU", &DialogButtonSounds());
    SetLayerText("_$caption", "options", false, false, "captions");

    TAtlas* atlas = GetAtlas();
    // Layer rectangles share the atlas's coordinates; subtracting the background's corner makes
    // them local to the dialog. With the background at 100, a layer at 340 goes to 240.
    const TVec2 origin = LayerPoint(atlas, "background", false);
    TSettings* settings = GetSettings();
    // A new callback is made per widget because the widget owns it. It holds a plain pointer to
    // this dialog, which owns the widgets in turn.
    auto slider = [this] { return std::make_unique<EnterCallBack<COptions>>(this, &COptions::OnSliderChanged); };
    auto checkBox = [this] { return std::make_unique<EnterCallBack<COptions>>(this, &COptions::OnCheckBoxChanged); };
    sfx_ = std::make_unique<COptionsSlider>(slider(), "volume", LayerPoint(atlas, "_slider_sfx", true) - origin);
    music_ = std::make_unique<COptionsSlider>(slider(), "music", LayerPoint(atlas, "_slider_music", true) - origin);
    // Without a settings store both levels start at full and both boxes start unchecked.
    sfx_->SetValue(settings != nullptr ? settings->GetSfxLevel() : 1.0f);
    music_->SetValue(settings != nullptr ? settings->GetMusicLevel() : 1.0f);

    fullscreen_ = std::make_unique<COptionsCheckBox>(
        checkBox(), LayerPoint(atlas, "_checkbox_fullscreen", false) - origin, "fullscreen");
    hardCursor_ = std::make_unique<COptionsCheckBox>(
        checkBox(), LayerPoint(atlas, "_checkbox_system_cursor", false) - origin, "hardcursor");
    fullscreen_->SetChecked(settings != nullptr && settings->IsFullscreen());
    hardCursor_->SetChecked(settings != nullptr && settings->GetHardwareCursor());
}

COptions::~COptions() = default;

void COptions::Update(float seconds) {
    TFadedDialog::Update(seconds);
    music_->Update(seconds);
    sfx_->Update(seconds);
    fullscreen_->Update(seconds);
    hardCursor_->Update(seconds);
    // A mode change made elsewhere (Alt+Enter) shows at once.
    if (TSettings* settings = GetSettings()) fullscreen_->SetChecked(settings->IsFullscreen());
}

void COptions::Draw() {
    TWindow::Draw();
    music_->Draw();
    sfx_->Draw();
    fullscreen_->Draw();
    hardCursor_->Draw();
}

bool COptions::OnMouseDown(const TPoint& point) {
    // The short-circuit stops at the first widget that takes the press, so one press cannot change
    // two of them.
    if (music_->OnMouseDown(point) || sfx_->OnMouseDown(point)) return true;
    if (fullscreen_->OnMouseDown(point) || hardCursor_->OnMouseDown(point)) return true;
    for (std::size_t i = 0; i < GetButtons().size(); ++i) {
        if (GetButtons()[i]->OnMouseDown(point)) return true;
    }
    return false;
}

bool COptions::OnMouseUp(const TPoint& point) {
    // The pointer's place does not matter here, since a drag may end away from the track.
    if (music_->IsDragging()) music_->OnMouseUp(point);
    if (sfx_->IsDragging()) sfx_->OnMouseUp(point);
    return TFadedDialog::OnMouseUp(point);
}

bool COptions::OnMouseMove(const TPoint& point) {
    music_->OnMouseMove(point);
    sfx_->OnMouseMove(point);
    return TFadedDialog::OnMouseMove(point);
}

bool COptions::OnKeyDown(int key) {
    TDialogFader* owner = GetOwner();
    // While another fader is on top, keys are swallowed without effect.
    if (owner == nullptr || GetTopWindowFader() != owner) return true;
    if (key == VK_RETURN) OnCommand("ok");
    else if (key == VK_ESCAPE) owner->RequestHide();
    return true;
}

void COptions::OnCommand(const std::string& name) {
    if (name == "ok" && GetOwner() != nullptr) GetOwner()->RequestHide();
}

bool COptions::OnSliderChanged(const std::string& text) {
    std::string name, value;
    SplitChange(text, name, value);
    float level = StringToFloat(value);
    // Low levels are stored as silence: "music:0.05" becomes 0. The slider itself still shows
    // 0.05.
    if (level < 0.1f) level = 0.0f;
    TSettings* settings = GetSettings();
    if (settings == nullptr) return false;
    // An unknown name changes nothing and still returns true; false means that there is no
    // settings store.
    if (name == "music") settings->SetMusicLevel(level);
    else if (name == "volume") settings->SetSfxLevel(level);
    return true;
}

bool COptions::OnCheckBoxChanged(const std::string& text) {
    std::string name, value;
    SplitChange(text, name, value);
    const bool on = value == "on";
    TSettings* settings = GetSettings();
    if (settings == nullptr) return false;
    if (name == "hardcursor") {
        settings->SetHardwareCursor(on);
    } else if (name == "fullscreen") {
        TRenderer* renderer = GetRenderer();
        // Otherwise the setting stays as it is and the box goes back to checked, undoing the
        // switch made just before the report. SetChecked sends no report, so this does not call
        // itself again.
        if (renderer != nullptr && renderer->IsDesktopLargeEnough()) settings->SetFullscreen(on);
        else fullscreen_->SetChecked(true);  // no window fits that desktop
    }
    return true;
}
