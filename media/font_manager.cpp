/*
 * Keeps one global registry of fonts and text styles and renders texts through it. LoadFonts reads
 * the font files and ParseFont turns each into a TFont; RenderText later finds the font by the
 * style's name, substitutes a fallback font when there is none, and leaves the choice of face and
 * the drawing to TFont. GetFontManager returns null until CreateFontManager has run, and again
 * after DestroyFontManager.
 */
#include "media/font_manager.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/binary.h"
#include "foundation/error_log.h"
#include "foundation/utilities.h"
#include "platform/win32_files.h"

namespace {

std::unique_ptr<TFontManager> fontManager;

const char kFontFolder[] = "assets/fonts/";
const char kFallbackFont[] = "Constantia";

void GrowFallback(TTextStyle& style) {
    style.spacing = -4;
    // The product is truncated: 12 gives 14, 28 gives 33 and stays, while 29 gives 34 and drops to
    // 24. A second call goes on from the first result, so 12 becomes 14 and then 16.
    int size = static_cast<int>(style.size * 1.2);
    if (size > 33) size = 24;
    style.size = static_cast<std::int16_t>(size);
}

}  // namespace

TFontManager* GetFontManager() { return fontManager.get(); }

void CreateFontManager() {
    if (!fontManager) fontManager = std::make_unique<TFontManager>();
}

void DestroyFontManager() { fontManager.reset(); }

std::u16string AnsiToWide(const std::string& text) { return Windows1252ToWide(text); }

std::unique_ptr<TFont> TFontManager::ParseFont(const std::uint8_t* bytes, std::uint32_t size, const std::string& name) {
    // Four bytes must be there before size - 4 is formed below, or the unsigned subtraction would
    // wrap round.
    if (bytes == nullptr || size < 4) return nullptr;
    const std::uint32_t payload = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                  (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                  (static_cast<std::uint32_t>(bytes[3]) << 24);
    // A shorter payload passes and the bytes after it are ignored: a file of 100 bytes may
    // announce up to 96.
    if (payload > size - 4) return nullptr;
    // The parser reads a private copy of exactly the payload, so no read can pass its end.
    std::vector<std::uint8_t> copy(bytes + 4, bytes + 4 + payload);
    SBinary stream;
    stream.Attach(copy.empty() ? nullptr : copy.data(), payload);
    auto font = std::make_unique<TFont>();
    if (!font->Load(stream, name)) return nullptr;
    return font;
}

void TFontManager::LoadFonts() {
    // Every name first, then the files in that order.
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((std::string(kFontFolder) + "/*.bft").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    for (const std::string& file : names) {
        const std::string path = MapFilePath(kFontFolder, file);
        SBinary bytes;
        if (!bytes.LoadFromFile(path, false)) {
            LogErrorOnce("Could not read the font file " + path);
            continue;
        }
        // A file "title.big.bft" is registered as "title".
        const std::string name = file.substr(0, file.find('.'));
        std::unique_ptr<TFont> font = ParseFont(bytes.GetData(), bytes.GetSize(), name);
        if (!font) {
            LogErrorOnce("The font file " + path + " is truncated or damaged; it was not loaded");
            continue;
        }
        fonts_.emplace(name, std::move(font));
    }
}

void TFontManager::AddStyle(const std::string& name, const TTextStyle& style) { styles_.emplace(name, style); }

TTextStyle* TFontManager::GetStyle(const std::string& name) {
    auto found = styles_.find(name);
    if (found == styles_.end()) found = styles_.find("default");
    if (found == styles_.end()) {
        // One object serves all these calls, so a pointer handed out earlier sees its contents
        // reset.
        fallbackStyle_ = TTextStyle();  // callers may have written into it
        return &fallbackStyle_;
    }
    // The caller gets the registered style itself, not a copy, so results that RenderText writes
    // into it stay in the registry.
    return &found->second;
}

TFont* TFontManager::FindFont(const std::string& name) const {
    auto found = fonts_.find(name);
    return found == fonts_.end() ? nullptr : found->second.get();
}

bool TFontManager::HasGlyph(const std::string& fontName, char16_t code) const {
    const TFont* font = FindFont(fontName);
    return font != nullptr && font->HasGlyph(code);
}

void TFontManager::RenderText(TSafePointer<TTexture*>& texture, const std::string& text, TTextStyle* style) {
    if (style == nullptr) return;
    std::string name = style->font;
    // Italic comes first: a style with both flags asks for the font "name_i_b". The fallback name
    // below takes no suffix.
    if (style->italic) name += "_i";
    if (style->bold) name += "_b";

    TTextStyle adjusted;
    TTextStyle* used = style;
    TFont* font = FindFont(name);
    if (font == nullptr) {
        name = kFallbackFont;
        font = FindFont(name);
        adjusted = *style;
        GrowFallback(adjusted);
        used = &adjusted;
    }
    if (font == nullptr) return;
    font->RenderText(texture, text, *used);
    // The name is compared without suffixes, so "Constantia_b" gets no second try. If the caller's
    // own style was used so far, it is copied before it is grown; an adjusted style is grown once
    // more.
    if (used->faceHeight < 12 && name == kFallbackFont) {
        if (used == style) {
            adjusted = *style;
            used = &adjusted;
        }
        GrowFallback(adjusted);
        font->RenderText(texture, text, adjusted);
    }
    // The results were written into the copy, so they are carried back to the caller's style.
    if (used != style) {
        style->textWidth = used->textWidth;
        style->textHeight = used->textHeight;
        style->faceHeight = used->faceHeight;
    }
}
