// TColor: the colour of every vertex, sprite, text style and clear, laid out as the renderer's
// 32-bit 0xAARRGGBB word; GetNamedColor: the fixed table of colour names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TColor {
    // Memory order blue, green, red, alpha: one little-endian 0xAARRGGBB word.
    std::uint8_t b;
    std::uint8_t g;
    std::uint8_t r;
    std::uint8_t a;

    // Leaves the channels unset.
    TColor() = default;
    TColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
        : b(blue), g(green), r(red), a(alpha) {}

    static TColor FromArgb(std::uint32_t argb) {
        return TColor(static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                      static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24));
    }
    std::uint32_t GetArgb() const {
        return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) |
               std::uint32_t{b};
    }
    void SetArgb(std::uint32_t argb) { *this = FromArgb(argb); }

    std::uint8_t Red() const { return r; }
    std::uint8_t Green() const { return g; }
    std::uint8_t Blue() const { return b; }
    std::uint8_t Alpha() const { return a; }
};

static_assert(sizeof(TColor) == 4, "TColor is one 32-bit colour word");
static_assert(offsetof(TColor, b) == 0 && offsetof(TColor, g) == 1 && offsetof(TColor, r) == 2 &&
                  offsetof(TColor, a) == 3,
              "TColor is stored as blue, green, red, alpha");

// Sets the colour from the named entry (case-sensitive, whole name) and returns it; an unknown
// name leaves the colour unchanged and returns null.
TColor* GetNamedColor(TColor& color, const std::string& name);
