/*
 * Characters pass through OnChar, which filters them one by one before the caret inserts them into
 * the text model, so the text model is the only store of the typed name. OnCommand reads it back,
 * joins the suffix and lets the callback decide; the box hides on acceptance and otherwise stays
 * open under a message. Without a text model there is no caret, and the methods that use either
 * one check for null.
 */
#include "screens/enter_name.h"

#include <cstring>

#include "foundation/settings.h"
#include "media/font_manager.h"
#include "media/text_model.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "screens/main_menu.h"
#include "ui/window_fader.h"

namespace {

const char* const kFolder = "assets/dialogs/entername/";
// The face whose glyphs decide which characters a name may hold.
const char* const kNameFont = "a_AvanteCpsLCBrk";
// Signs a name never holds.
const char kRefused[] = " ~`!@#$;:%^&*()=+\\|/<>?.,";
// The typed name is UTF-8 (any CText encoding but 2, the ANSI code page).
constexpr int kUtf8 = 1;

const std::vector<std::string>& ButtonSounds() {
    static const std::vector<std::string> sounds = {"button_over", "button_click"};
    return sounds;
}

// The bytes of one UTF-16 unit in UTF-8.
std::size_t Utf8Length(char16_t unit) {
    // For example "e" counts 1, "é" 2 and the euro sign 3.
    if (unit < 0x80) return 1;
    if (unit < 0x800) return 2;
    return 3;
}

}  // namespace

CEnterName::CEnterName(TDialogFader* owner, const std::string& initialName, std::unique_ptr<IActionCallBack> answer,
                       bool keepSuffix)
    : TFadedDialog(owner, kFolder), answer_(std::move(answer)), keepSuffix_(keepSuffix), initialName_(initialName) {
    AddButton("ok", "_ok", "default", "ok", "MU", &ButtonSounds());
    AddButton("no", "_cancel", "default", "no", "MU", &ButtonSounds());
    SetLayerText("_$caption", "entername", false, false, "captions");
    SetLayerTextLiteral("_$text", GetUserDisplayName(initialName), false, false, "textedit", kUtf8);
    text_ = DynamicCast<CText>(GetLayers().GetModel("_$text"));
    // The caret keeps the text model's pointer and a function that calls this window, so neither
    // may go before it does.
    if (text_ != nullptr)
        caret_ = std::make_unique<TTextCaret>([this](const TPoint& point) { return LocalToParent(point); }, text_);
}

CEnterName::~CEnterName() {
    // Goes first, while the text model and the window it refers to still exist.
    caret_.reset();
    answer_.reset();
}

void CEnterName::Draw() {
    TWindow::Draw();
    if (caret_ != nullptr) caret_->Draw();
}

void CEnterName::Update(float seconds) {
    TFadedDialog::Update(seconds);
    if (caret_ != nullptr) caret_->Update(seconds);
}

bool CEnterName::OnKeyDown(int key) {
    if (key == VK_ESCAPE) {
        if (GetOwner() != nullptr) GetOwner()->RequestHide();
        return true;
    }
    if (key == VK_RETURN) {
        OnCommand("ok");
        return true;
    }
    return caret_ != nullptr && caret_->HandleKey(key);
}

bool CEnterName::OnChar(int key) {
    if (text_ == nullptr || caret_ == nullptr || key <= 0 || key > 0xFF) return true;
    const char byte = static_cast<char>(key);
    // strchr would also match the string's closing zero, but a key of 0 has already returned
    // above.
    if (std::strchr(kRefused, byte) != nullptr) return true;
    const std::u16string wide = Windows1252ToWide(std::string(1, byte));
    if (wide.empty()) return true;
    // At most ten bytes, counted as the name is stored (UTF-8).
    if (text_->GetText().size() + Utf8Length(wide[0]) > kMaxNameBytes) return true;
    TFontManager* fonts = GetFontManager();
    // With no font manager no glyph can be confirmed, so nothing can be typed.
    if (fonts == nullptr || !fonts->HasGlyph(kNameFont, wide[0])) return true;
    caret_->InsertText(wide);
    return true;
}

void CEnterName::OnCommand(const std::string& name) {
    TDialogFader* owner = GetOwner();
    if (name == "no") {
        if (owner != nullptr) owner->RequestHide();
        return;
    }
    if (name != "ok") return;
    const std::string typed = text_ != nullptr ? text_->GetText() : "";
    if (typed.empty()) {
        OpenInfo("pleaseentername");
        return;
    }
    std::string suffix;
    if (keepSuffix_) {
        const std::size_t at = initialName_.find('@');
        // "abc@7" gives the suffix "7"; a name without "@" serves whole as the suffix. The first
        // "@" is the right one to split at, because typing can't put one into the display name.
        suffix = at == std::string::npos ? initialName_ : initialName_.substr(at + 1);
    } else if (TSettings* settings = GetSettings()) {
        // Without settings the suffix stays empty and the name ends in a bare "@".
        suffix = settings->GetUserCounter();
    }
    // Typed "abc" with suffix "7" is offered as "abc@7". A missing callback counts as a refusal
    // and leads to the same message as a name already taken.
    if (answer_ != nullptr && answer_->Invoke(typed + "@" + suffix)) {
        if (owner != nullptr) owner->RequestHide();
    } else {
        OpenInfo("nameinuse");
    }
}
