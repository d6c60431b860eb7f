/*
 * Looks a colour name up by scanning a fixed table and writes the matching packed word into the
 * caller's colour.
 */
#include "foundation/color.h"

namespace {

struct NamedColor {
    const char* name;
    // The top byte is alpha, 0xFF (opaque) in every entry. For "red", 0xFFFF4A4A splits into alpha
    // 255, red 255, green 74 and blue 74.
    std::uint32_t argb;
};

// Searched in this order; the first match wins.
constexpr NamedColor kNamedColors[] = {
    {"red", 0xFFFF4A4A},     {"blue", 0xFF3296FF},        {"green", 0xFF96FF32},
    {"white", 0xFFFFFFFF},   {"black", 0xFF000000},       {"cyan", 0xFF00FFFF},
    {"grey", 0xFF808080},    {"magenta", 0xFFFF00FF},     {"darkmagenta", 0xFF8B008B},
    {"lawngreen", 0xFF7CFC00}, {"olive", 0xFFC0FF3E},     {"gold", 0xFF8B7500},
    {"orange", 0xFFFFA500},  {"maroon", 0xFFEE30A7},      {"purple", 0xFF800080},
    {"yellow", 0xFFFFFF00},  {"brown", 0xFF872323},
};

}  // namespace

TColor* GetNamedColor(TColor& color, const std::string& name) {
    for (const NamedColor& entry : kNamedColors) {
        if (name == entry.name) {
            color.SetArgb(entry.argb);
            return &color;
        }
    }
    return nullptr;
}
