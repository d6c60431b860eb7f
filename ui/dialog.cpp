/*
 * Builds a window from an asset folder and routes mouse input, time and captions to its buttons.
 * Construction loads the atlas and the animator, turns the atlas layers into models, then sizes
 * and centres the window; AddButton and the text setters later look those models up by layer name.
 * Input walks the button list by index, because a click handler may change the list or even
 * destroy the dialog. The faded variant adds a list of sound effects, updated after the buttons
 * and trimmed as they finish.
 */
#include "ui/dialog.h"

#include <cmath>
#include <cstdint>

#include "animation/common_handle_models.h"
#include "animation/text_model_builder.h"
#include "foundation/renderer.h"
#include "foundation/screen_size.h"
#include "foundation/utilities.h"
#include "media/atlas.h"
#include "media/font_manager.h"
#include "media/resource_manager.h"
#include "media/sound_effect.h"
#include "media/text_model.h"
#include "ui/cursor_manager.h"
#include "ui/layer_models.h"
#include "ui/window_manager.h"

namespace {

// The folder of the shared button pictures, registered at start-up.
const char* const kButtonsFolder = "assets/buttons/";

// Probes by asking the resource manager for the file, so without a manager it reports false and
// the dialog is built with neither atlas nor animator.
bool HasXml(const std::string& path) {
    TResourceManager* resources = TResourceManager::Get();
    std::uint32_t size = 0;
    return resources != nullptr && resources->GetXml(path, size) != nullptr;
}

}  // namespace

TDialog::TDialog() = default;

// The order matters: the animator file is loaded before the layer models are built, so a model it
// already defines under a layer's name is kept instead of being created again. Without an atlas
// the constructor stops early and leaves size and position untouched.
TDialog::TDialog(const std::string& folder) {
    if (HasXml(folder + "layers.xml")) {
        atlas_ = ::GetAtlas(folder);
        layers_.SetAtlas(atlas_);
    }
    if (HasXml(folder + "animator.xml")) layers_.LoadFromFile(folder + "animator.xml", false);
    if (atlas_ == nullptr) return;

    // BuildLayerModels leaves "pos.h" at the layout's centre in the layers' own coordinates; the
    // value is replaced below. For bounds from (100, 50) to (500, 350) it changes from (300, 200)
    // to (200, 150).
    const TRect bounds = BuildLayerModels(&layers_, atlas_->GetLayers(), "");
    // Half the bounds' size puts the layout's centre at the centre of the dialog's own rectangle.
    if (auto* pos = DynamicCast<CVectorHandle>(layers_.GetHandle("pos.h")))
        pos->SetValue(TVec2(static_cast<float>(bounds.Width() / 2), static_cast<float>(bounds.Height() / 2)));
    if (atlas_->GetLayers().empty()) return;
    const TRect& first = atlas_->GetLayers().front().rect;
    const int width = first.Width();
    const int height = first.Height();
    SetSize(width, height);
    // A first layer of 400 x 300 gives the position (440, 234).
    SetPosition((kScreenWidth - width) / 2, (kScreenHeight - height) / 2);
}

TDialog::~TDialog() {
    // The buttons go before the layers whose sprites they show.
    buttons_.clear();
}

void TDialog::Update(float seconds) {
    TWindow::Update(seconds);
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->Update(seconds);
}

bool TDialog::OnMouseDown(const TPoint& point) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->OnMouseDown(point)) break;
    }
    return true;
}

bool TDialog::OnMouseUp(const TPoint& point) {
    // By index: a click handler may add buttons.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // The result is ignored and the walk goes on, so a release also reaches the buttons after
        // the one that used it, unlike a press, which stops at its taker.
        buttons_[i]->OnMouseUp(point);
        // A handler that ended the game took the window manager, and this dialog, with it.
        if (GetWindowManager() == nullptr) break;
    }
    return true;
}

// There is no early exit: later buttons must see the move too, even when an earlier one took it.
bool TDialog::OnMouseMove(const TPoint& point) {
    bool over = false;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->OnMouseMove(point)) over = true;
    }
    if (GetCursorName() != "none") SetCursorByName("default");
    return over;
}

void TDialog::OnCommand(const std::string&) {}

// With just the name "ok", the layer, the picture and the caption key are all "ok". The button
// joins the list before the caption is considered, so it stays even when no caption can be made.
void TDialog::AddButton(const std::string& name, const std::string& model, const std::string& image,
                        const std::string& caption, const std::string& soundKinds,
                        const std::vector<std::string>* sounds) {
    const std::string modelName = model.empty() ? name : model;
    const std::string imageName = image.empty() ? name : image;
    const bool own = atlas_ != nullptr && atlas_->FindItem(imageName) != nullptr;
    TAtlas* atlas = own ? atlas_ : FindAtlas(kButtonsFolder);

    std::unique_ptr<CBaseButton<TDialog>> button = MakeButton(this, atlas, name, imageName, soundKinds, sounds);
    // A pointer to a virtual method dispatches on the object, so the click reaches the subclass's
    // OnCommand.
    button->SetHandler(&TDialog::OnCommand);
    auto* sprite = DynamicCast<CSpriteAnimModel>(layers_.GetHandle(modelName));
    button->SetSprite(sprite);
    buttons_.push_back(std::move(button));

    const std::string text = GetText(caption.empty() ? name : caption);
    // No caption without a text, nor without a layer to size it by.
    if (text.empty() || sprite == nullptr) return;
    // The caption box is 80% of the sprite's width and 60% of its height, cut to whole pixels: a
    // 200 x 50 sprite gives 160 x 30, and a width of 101 gives 80.
    const float boxWidth = std::trunc(0.8f * static_cast<float>(sprite->GetWidth()));
    const float boxHeight = std::trunc(0.6f * static_cast<float>(sprite->GetHeight()));
    layers_.AddModel(CreateTextModelEx(&layers_, modelName + "_text", text, "Verdana_b", boxWidth, boxHeight, 20.0f,
                                       TColor(255, 255, 255, 255), "center", "center", 1.5f));
    // The caption follows the button's layer.
    if (auto* position = DynamicCast<CCommonHandle<CVectorHandle>>(layers_.GetModel(modelName + "_pos")))
        position->AddTarget(modelName + "_text.pos");
    // A zero-length step passes the layer's position on to the new caption without advancing any
    // animation.
    layers_.Update(0.0f);
}

void TDialog::SetLayerText(const std::string& model, const std::string& key, bool bold, bool italic,
                           const std::string& style, int encoding) {
    std::string text = GetText(key);
    if (text.empty()) text = key;
    ApplyLayerText(model, text, bold, italic, style, encoding);
}

void TDialog::SetLayerTextLiteral(const std::string& model, const std::string& text, bool bold, bool italic,
                                  const std::string& style, int encoding) {
    ApplyLayerText(model, text, bold, italic, style, encoding);
}

// Does nothing when the layer has no text model. The encoding travels inside the style, so it is
// ignored when the style name is empty.
void TDialog::ApplyLayerText(const std::string& model, std::string text, bool bold, bool italic,
                             const std::string& style, int encoding) {
    CText* label = DynamicCast<CText>(layers_.GetModel(model));
    if (label == nullptr) return;
    TFontManager* fonts = GetFontManager();
    if (!style.empty() && fonts != nullptr) {
        // A copy, because the font manager's entry is shared and the size set below belongs to
        // this label alone.
        TTextStyle copy = *fonts->GetStyle(style);
        copy.encoding = encoding;
        if (const TAtlasLayer* layer = atlas_ != nullptr ? atlas_->FindLayer(model) : nullptr) {
            copy.width = static_cast<std::int16_t>(layer->rect.Width());
            copy.height = static_cast<std::int16_t>(layer->rect.Height());
        } else {
            // With no atlas layer of that name, for instance a label that came from the animator
            // file, the label's current text size is used.
            const TVec2 size = label->GetTextSize();
            copy.width = static_cast<std::int16_t>(size.x);
            copy.height = static_cast<std::int16_t>(size.y);
        }
        label->SetStyle(copy);
    }
    if (bold) text = "<b>" + text + "</b>";
    // Italic goes outside bold: "Go" with both becomes "<i><b>Go</b></i>".
    if (italic) text = "<i>" + text + "</i>";
    label->SetText(text);
}

void TDialog::EnableButtons() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->Enable();
}

void TDialog::DisableButtons() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->Disable();
}

// The returned pointer stays valid while the dialog keeps the button, since growing the list moves
// the owning pointers and not the buttons.
IButton* TDialog::AdoptButton(std::unique_ptr<IButton> button) {
    buttons_.push_back(std::move(button));
    return buttons_.back().get();
}

// Matches by address, not by name. Erasing destroys the button and invalidates the iterator, hence
// the immediate return; the caller's pointer is dead afterwards.
void TDialog::DeleteButton(const IButton* button) {
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it) {
        if (it->get() == button) {
            buttons_.erase(it);
            return;
        }
    }
}

IButton* TDialog::FindButton(const std::string& name) const {
    for (const auto& button : buttons_) {
        if (button->GetName() == name) return button.get();
    }
    return nullptr;
}

// ---- TFadedDialog ------------------------------------------------------------------------------

TFadedDialog::TFadedDialog(TDialogFader* owner, const std::string& folder) : TDialog(folder), owner_(owner) {
    effects_.push_back(std::make_unique<CSoundEffect>("open_kp"));
}

TFadedDialog::~TFadedDialog() { effects_.clear(); }

// Deleting an effect ends the walk, so the effects behind it wait for the next frame: with A
// finished and B still running, this call removes A and the next one updates B.
void TFadedDialog::Update(float seconds) {
    TDialog::Update(seconds);
    TRenderer* renderer = GetRenderer();
    const bool capturing = renderer != nullptr && renderer->IsRenderingToTexture();
    for (std::size_t i = 0; i < effects_.size(); ++i) {
        if (effects_[i]->IsFinished() && !capturing) {
            effects_.erase(effects_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
        // An effect's update may add to or remove from this list, after which the index no longer
        // matches a known entry; the size comparison detects that.
        const std::size_t before = effects_.size();
        effects_[i]->Update(seconds);
        if (effects_.size() != before) return;
    }
}

// Appends a new effect instead of restarting the old one, so an earlier sound that has not
// finished stays in the list beside it.
void TFadedDialog::OnShow() { effects_.push_back(std::make_unique<CSoundEffect>("open_kp")); }
