/*
 * Turns keys and typed characters into edits of a text model and shows a blinking line where the
 * next character goes. An edit takes the model's text as UTF-16, changes one unit and writes it
 * back, which lays the text out again; then the line is placed, since the placement reads the new
 * laid-out width. Plain moves to the left or right leave the text alone and shift the line by one
 * character's width. Update runs the blinking and makes the line again after a release.
 */
#include "media/text_caret.h"

#include <utility>

#include "animation/animator.h"
#include "foundation/renderer.h"
#include "media/text_model.h"
#include "platform/d3dx9_objects.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"

namespace {

TTextCaret* currentCaret = nullptr;

}  // namespace

TTextCaret* TTextCaret::GetCurrent() { return currentCaret; }

TTextCaret::TTextCaret(Placement placement, CText* text) : text_(text), placement_(std::move(placement)) {
    currentCaret = this;
    CreateLine();
}

TTextCaret::~TTextCaret() { Destroy(); }

// May run more than once: a released line is null by then, and currentCaret is cleared only while
// it still names this caret, so a newer caret stays current.
void TTextCaret::Destroy() {
    if (line_ != nullptr) ReleaseLine();
    if (currentCaret == this) currentCaret = nullptr;
}

std::u16string TTextCaret::WideText() const {
    if (text_ == nullptr) return {};
    const std::string text = text_->GetText();
    return text_->GetStyle().encoding == 2 ? Windows1252ToWide(text) : Utf8ToWide(text);
}

void TTextCaret::SetWideText(const std::u16string& text) {
    if (text_ == nullptr) return;
    text_->SetText(text_->GetStyle().encoding == 2 ? WideToWindows1252(text) : WideToUtf8(text));
}

void TTextCaret::CreateLine() {
    if (line_ == nullptr && GetDevice() != nullptr) D3DXCreateLine(GetDevice(), &line_);
    // The height comes before SetPixelOffset, which takes half of it off y_. The offset passed
    // there is the whole text width, so the line lands on the right edge of the text.
    lineHeight_ = text_ != nullptr ? text_->GetLineHeight() : 0;
    if (lineHeight_ == 0) lineHeight_ = 10;
    caret_ = static_cast<int>(WideText().size());
    SetPixelOffset(text_ != nullptr ? static_cast<int>(text_->GetStyleOffset().x) : 0);
    // Set even when there was no device to make a line on, so Update does not come back here until
    // ReleaseLine clears it; Draw tests line_ itself.
    lineCreated_ = true;
}

void TTextCaret::ReleaseLine() {
    lineCreated_ = false;
    if (line_ != nullptr) {
        line_->Release();
        line_ = nullptr;
    }
}

bool TTextCaret::HandleKey(int virtualKey) {
    switch (virtualKey) {
        case VK_BACK: DeleteBack(); return true;
        case VK_LEFT: MoveLeft(); return true;
        case VK_RIGHT: MoveRight(); return true;
        case VK_HOME: MoveTo(0); return true;
        case VK_END: MoveTo(static_cast<int>(WideText().size())); return true;
        case VK_DELETE: DeleteForward(); return true;
        default: return false;
    }
}

void TTextCaret::ShowNow() {
    visible_ = true;
    blinkTime_ = 0.0f;
}

// Each measurement lays out and renders a scratch model, so WidthBefore(5) on a longer text costs
// five renders. A position outside the text gives 0.
int TTextCaret::CharWidth(int position) const {
    if (text_ == nullptr) return 0;
    const std::u16string wide = WideText();
    if (position < 0 || position >= static_cast<int>(wide.size())) return 0;
    CAnimator animator;
    CText measure(&animator, "char");
    TTextStyle style = text_->GetStyle();
    style.width = 20;
    style.height = static_cast<std::int16_t>(lineHeight_);
    // Unnamed: a named measuring texture of another size would replace the edited text's own.
    style.textureId.clear();
    measure.SetStyle(style);
    const std::u16string one(1, wide[static_cast<std::size_t>(position)]);
    measure.SetText(style.encoding == 2 ? WideToWindows1252(one) : WideToUtf8(one));
    return static_cast<int>(measure.GetStyleOffset().x);
}

int TTextCaret::WidthBefore(int position) const {
    int width = 0;
    for (int i = 0; i < position; ++i) width += CharWidth(i);
    return width;
}

void TTextCaret::SetPixelOffset(int offset) {
    if (text_ == nullptr) return;
    const TVec2 pos = text_->GetPos().GetValue();
    TPoint point(static_cast<int>(pos.x), static_cast<int>(pos.y));
    if (placement_) point = placement_(point);
    // Half the laid-out width in floats, truncated only at the end: an odd width puts the text's
    // edge on a half pixel.
    const float textWidth = text_->GetStyleOffset().x;
    // With the point at 100, a text width of 45 and an offset of 20 this is 100 - 22.5 + 20 =
    // 97.5, cut to 97; halving 45 as an integer would give 98.
    x_ = static_cast<int>(static_cast<float>(point.x) - textWidth / 2.0f + static_cast<float>(offset));
    y_ = point.y - lineHeight_ / 2;
}

void TTextCaret::MoveLeft() {
    if (caret_ == 0) return;
    x_ -= CharWidth(caret_ - 1);
    --caret_;
    ShowNow();
}

void TTextCaret::MoveRight() {
    if (caret_ >= static_cast<int>(WideText().size())) return;
    x_ += CharWidth(caret_);
    ++caret_;
    ShowNow();
}

void TTextCaret::MoveTo(int position) {
    caret_ = position;
    SetPixelOffset(WidthBefore(position));
    ShowNow();
}

// The text is centred, so removing a character also moves its left edge: SetPixelOffset must
// follow SetWideText. With the centre at 100 and three characters of 10, the line goes from 100 -
// 15 + 30 = 115 to 100 - 10 + 20 = 110.
void TTextCaret::DeleteBack() {
    if (caret_ == 0) return;
    std::u16string wide = WideText();
    const int removed = caret_ - 1;
    const int offset = WidthBefore(removed);
    wide.erase(static_cast<std::size_t>(removed), 1);
    SetWideText(wide);
    caret_ = removed;
    SetPixelOffset(offset);
    ShowNow();
}

void TTextCaret::DeleteForward() {
    std::u16string wide = WideText();
    if (caret_ >= static_cast<int>(wide.size())) return;
    const int offset = WidthBefore(caret_);
    wide.erase(static_cast<std::size_t>(caret_), 1);
    SetWideText(wide);
    SetPixelOffset(offset);
    ShowNow();
}

void TTextCaret::InsertText(const std::u16string& text) {
    if (text.empty() || text_ == nullptr) return;
    std::u16string wide = WideText();
    int offset = 0;
    if (caret_ >= static_cast<int>(wide.size())) {
        wide += text[0];
        SetWideText(wide);
        offset = static_cast<int>(text_->GetStyleOffset().x);
    } else {
        wide.insert(static_cast<std::size_t>(caret_), 1, text[0]);
        SetWideText(wide);
        // caret_ still points at the character just inserted, so its own width is added to the
        // width before it.
        offset = WidthBefore(caret_) + CharWidth(caret_);
    }
    ++caret_;
    SetPixelOffset(offset);
    ShowNow();
}

void TTextCaret::Update(float dt) {
    blinkTime_ += dt;
    if (!lineCreated_) CreateLine();
    if (blinkTime_ >= 1.0f) {
        // Back to zero rather than less one second, so one long step flips the line once.
        blinkTime_ = 0.0f;
        visible_ = !visible_;
    }
}

void TTextCaret::Draw() {
    if (!visible_ || line_ == nullptr) return;
    const TRect viewport = GetViewportRect();
    const auto x = static_cast<float>(x_ + viewport.left);
    const auto y = static_cast<float>(y_ + viewport.top);
    const D3DXVECTOR2 points[2] = {{x, y}, {x, y + static_cast<float>(lineHeight_)}};
    line_->Begin();
    line_->Draw(points, 2, colour_);
    line_->End();
}
