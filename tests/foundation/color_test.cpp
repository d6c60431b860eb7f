/*
 * Checks how a colour is laid out in memory and how colour names are looked up. The layout test
 * compares single bytes, the packed word and the accessors for one colour whose four channels all
 * differ, so a swapped pair cannot go unnoticed. The name tests start from a colour that is
 * already set, which shows both that a match overwrites all four channels and that a failed lookup
 * leaves them alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/color.h"

namespace {

TEST(ColorTest, ConstructorStoresMemoryOrderBlueGreenRedAlpha) {
    const TColor c(1, 2, 3, 4);
    unsigned char bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 4);
    EXPECT_EQ(c.GetArgb(), 0x04010203u);
    std::uint32_t word;
    // Blue, green, red, alpha in memory read as 0xAARRGGBB on a little-endian machine: the bytes
    // 3, 2, 1, 4 give 0x04010203. Copying with memcpy avoids reading the object through a pointer
    // of another type.
    std::memcpy(&word, &c, 4);
    EXPECT_EQ(word, 0x04010203u);
    EXPECT_EQ(c.Red(), 1);
    EXPECT_EQ(c.Green(), 2);
    EXPECT_EQ(c.Blue(), 3);
    EXPECT_EQ(c.Alpha(), 4);

    const TColor w = TColor::FromArgb(0x80FF4010u);
    EXPECT_EQ(w.a, 0x80);
    EXPECT_EQ(w.r, 0xFF);
    EXPECT_EQ(w.g, 0x40);
    EXPECT_EQ(w.b, 0x10);
}

TEST(ColorTest, NamedColorsTable) {
    struct Case {
        const char* name;
        std::uint8_t r, g, b;
        std::uint32_t argb;
    };
    // The channels and the packed value state the same colour twice, so a typing slip in a row
    // shows up: red's 255, 74, 74 is FF, 4A, 4A behind the alpha FF.
    const Case cases[] = {
        {"red", 255, 74, 74, 0xFFFF4A4A},          {"blue", 50, 150, 255, 0xFF3296FF},
        {"green", 150, 255, 50, 0xFF96FF32},       {"white", 255, 255, 255, 0xFFFFFFFF},
        {"black", 0, 0, 0, 0xFF000000},            {"cyan", 0, 255, 255, 0xFF00FFFF},
        {"grey", 128, 128, 128, 0xFF808080},       {"magenta", 255, 0, 255, 0xFFFF00FF},
        {"darkmagenta", 139, 0, 139, 0xFF8B008B},  {"lawngreen", 124, 252, 0, 0xFF7CFC00},
        {"olive", 192, 255, 62, 0xFFC0FF3E},       {"gold", 139, 117, 0, 0xFF8B7500},
        {"orange", 255, 165, 0, 0xFFFFA500},       {"maroon", 238, 48, 167, 0xFFEE30A7},
        {"purple", 128, 0, 128, 0xFF800080},       {"yellow", 255, 255, 0, 0xFFFFFF00},
        {"brown", 135, 35, 35, 0xFF872323},
    };
    for (const Case& c : cases) {
        // The starting alpha is 4, so the 255 expected below must have been written by the lookup.
        TColor color(1, 2, 3, 4);
        EXPECT_EQ(GetNamedColor(color, c.name), &color) << c.name;
        EXPECT_EQ(color.GetArgb(), c.argb) << c.name;
        EXPECT_EQ(color.r, c.r) << c.name;
        EXPECT_EQ(color.g, c.g) << c.name;
        EXPECT_EQ(color.b, c.b) << c.name;
        EXPECT_EQ(color.a, 255) << c.name;
    }
}

TEST(ColorTest, UnknownNamesLeaveTheColour) {
    // Names match only as a whole and in the same case: no trimming, no prefixes, no second
    // spelling such as "gray" for "grey".
    for (const char* name : {"gray", "Red", "RED", "", "red ", " red", "re", "redd", "darkMagenta"}) {
        TColor color(1, 2, 3, 4);
        EXPECT_EQ(GetNamedColor(color, name), nullptr) << '"' << name << '"';
        EXPECT_EQ(color.GetArgb(), 0x04010203u) << '"' << name << '"';
    }
    // A name with an embedded NUL is not its prefix.
    TColor color(1, 2, 3, 4);
    // The length 5 keeps the NUL and the 'x' in the string. A comparison that stopped at the NUL
    // would see "red" and accept it.
    EXPECT_EQ(GetNamedColor(color, std::string("red\0x", 5)), nullptr);
}

}  // namespace
