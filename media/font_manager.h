// TFontManager: the registry of the bitmap fonts (every .bft file of "assets/fonts/") and of the
// named text styles, and the entry point that renders a text with a style into a texture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/safe_pointer.h"
#include "media/font.h"
#include "media/text_style.h"

class TTexture;

class TFontManager {
public:
    TFontManager() = default;
    TFontManager(const TFontManager&) = delete;
    TFontManager& operator=(const TFontManager&) = delete;

    // Loads every file of "assets/fonts/" whose name ends in ".bft" (in any letter case), in
    // name order; the font's name is the file name up to its first ".". A file that cannot be
    // read, or whose payload is cut short or ends before its counts are met, registers nothing
    // and is reported on standard error (errors.txt). A name already registered keeps its font.
    void LoadFonts();
    // Parses one .bft file's bytes (length prefix included) into a font of that name; null when
    // the bytes are truncated or damaged.
    static std::unique_ptr<TFont> ParseFont(const std::uint8_t* bytes, std::uint32_t size, const std::string& name);

    // Stores a copy; a name already registered keeps its first style.
    void AddStyle(const std::string& name, const TTextStyle& style);
    // The registered style, else the style "default", else (neither registered) a default
    // constructed style kept by the manager.
    TTextStyle* GetStyle(const std::string& name);

    TFont* FindFont(const std::string& name) const;
    // False for an unknown font; else whether its smallest face has the code.
    bool HasGlyph(const std::string& fontName, char16_t code) const;

    // Picks the font (the style's, with "_i" and "_b" for italic and bold), falls back on
    // "Constantia" when it is missing, and renders through it. The fallback, and a second try
    // when a "Constantia" face came out below 12 pixels, use a copy of the style with spacing -4
    // and the size grown by 1.2 (24 above 33): the caller's size and spacing never change, only
    // its result fields (laid-out width and height, face height) are written.
    void RenderText(TSafePointer<TTexture*>& texture, const std::string& text, TTextStyle* style);

private:
    std::map<std::string, std::unique_ptr<TFont>> fonts_;
    std::map<std::string, TTextStyle> styles_;
    TTextStyle fallbackStyle_;
};

TFontManager* GetFontManager();
void CreateFontManager();
void DestroyFontManager();

// A text as UTF-16, from UTF-8 respectively from Windows-1252 ("ANSI").
std::u16string AnsiToWide(const std::string& text);
