// Makes a bitmap font (.bft) and its face pictures from a TrueType or OpenType font.
//
//   bft_maker <font file> <fonts folder> <font name> <size> [<size> ...] [--chars <list>]
//
// Each size becomes one face whose key is that size in pixels (the font is rendered at that
// pixel size). The face's picture, "<font name>_<size>.png", holds one cell per character:
// `advance` pixels wide (the pen advance, rounded to whole pixels) and as high as the face
// (ascender plus descender), with the glyph's coverage as alpha over white, so that the text
// colour tints it. Ink that reaches outside its cell is cut off: the format has no bearings.
// Cells are packed in rows, one transparent pixel apart, on the smallest square-or-wider
// power-of-two canvas that holds them.
//
// The character list is comma-separated code points or ranges, decimal or 0x hex
// ("32-126,0x20AC"); by default printable ASCII, Latin-1 and the letters and signs of the
// Windows-1252 code page. Characters the font does not have get no glyph.
//
// Writes <fonts folder>/<font name>.bft and the pictures beside it (the folder is created when
// missing). The font name becomes file names and is the name the game asks for, so it may not
// hold a path separator or a dot (the game names a font by its file name up to the first dot).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <lodepng.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/font_writer.h"

namespace {

constexpr int kMaxSize = 512;
constexpr int kMaxPictureSide = 4096;

int Usage() {
    std::fprintf(stderr,
                 "usage: bft_maker <font file> <fonts folder> <font name> <size> [<size> ...] "
                 "[--chars <list>]\n");
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "bft_maker: %s\n", message.c_str());
    return 1;
}

// A whole number in decimal or with a 0x prefix, within [low, high].
bool ParseNumber(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
    return errno == 0 && end != text.c_str() && *end == '\0' && value >= low && value <= high;
}

// Code points of the basic plane: the format keys glyphs by one UTF-16 code unit.
bool ParseCharacters(const std::string& list, std::vector<char16_t>& codes) {
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, comma - start);
        const std::size_t dash = item.find('-');
        long first = 0;
        long last = 0;
        if (dash == std::string::npos) {
            if (!ParseNumber(item, 1, 0xFFFF, first)) return false;
            last = first;
        } else if (!ParseNumber(item.substr(0, dash), 1, 0xFFFF, first) ||
                   !ParseNumber(item.substr(dash + 1), 1, 0xFFFF, last) || last < first) {
            return false;
        }
        for (long code = first; code <= last; ++code) {
            if (code >= 0xD800 && code <= 0xDFFF) continue;  // surrogate halves are no characters
            codes.push_back(static_cast<char16_t>(code));
        }
        start = comma + 1;
    }
    return true;
}

std::vector<char16_t> DefaultCharacters() {
    std::vector<char16_t> codes;
    for (char16_t code = 0x20; code <= 0x7E; ++code) codes.push_back(code);
    for (char16_t code = 0xA0; code <= 0xFF; ++code) codes.push_back(code);
    // What the Windows-1252 bytes 0x80 to 0x9F stand for.
    for (char16_t code : {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
                          0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
                          0x0161, 0x203A, 0x0153, 0x017E, 0x0178})
        codes.push_back(code);
    return codes;
}

bool ValidFontName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == '/' || c == '\\' || c == '.' || c == ':') return false;
    }
    return true;
}

int NextPowerOfTwo(int value) {
    int side = 1;
    while (side < value) side *= 2;
    return side;
}

struct SCell {
    char16_t code = 0;
    int advance = 0;
    int x = 0;
    int y = 0;
    std::vector<unsigned char> coverage;  // advance x height, top row first
};

// Renders every character the font has at the pixel size into cells of the face height.
bool RenderCells(FT_Face font, int size, const std::vector<char16_t>& codes, int& height,
                 std::vector<SCell>& cells, std::string& error) {
    if (FT_Set_Pixel_Sizes(font, 0, static_cast<FT_UInt>(size)) != 0) {
        error = "the font cannot be set to " + std::to_string(size) + " pixels";
        return false;
    }
    // Sizes in 26.6 fixed point, rounded outwards to whole pixels.
    const int ascender = static_cast<int>((font->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>((-font->size->metrics.descender + 63) >> 6);
    height = std::max(1, ascender + descender);
    if (height > 0xFFFF) {
        error = "the face is too high";
        return false;
    }
    for (char16_t code : codes) {
        if (std::find_if(cells.begin(), cells.end(), [&](const SCell& c) { return c.code == code; }) != cells.end())
            continue;  // listed twice
        const FT_UInt index = FT_Get_Char_Index(font, code);
        if (index == 0) continue;
        if (FT_Load_Glyph(font, index, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = font->glyph;
        const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (advance <= 0 || advance > 0x7FFF) continue;  // a cell without width draws nothing
        SCell cell;
        cell.code = code;
        cell.advance = advance;
        cell.coverage.assign(static_cast<std::size_t>(advance) * static_cast<std::size_t>(height), 0);
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer != nullptr) {
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                const int y = ascender - slot->bitmap_top + static_cast<int>(row);
                if (y < 0 || y >= height) continue;
                const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    const int x = slot->bitmap_left + static_cast<int>(column);
                    if (x < 0 || x >= advance) continue;
                    cell.coverage[static_cast<std::size_t>(y) * advance + x] = source[column];
                }
            }
        }
        cells.push_back(std::move(cell));
    }
    return true;
}

// Places the cells in rows on the narrowest power-of-two canvas at least as wide as it is high.
bool PackCells(std::vector<SCell>& cells, int height, int& width, int& pictureHeight) {
    for (width = 16; width <= kMaxPictureSide; width *= 2) {
        int x = 0;
        int y = 0;
        bool fits = true;
        for (SCell& cell : cells) {
            if (cell.advance > width) {
                fits = false;
                break;
            }
            if (x + cell.advance > width) {
                x = 0;
                y += height + 1;
            }
            cell.x = x;
            cell.y = y;
            x += cell.advance + 1;
        }
        pictureHeight = NextPowerOfTwo(y + height);
        if (fits && pictureHeight <= width) return true;
    }
    return false;
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return Usage();
    const std::string fontFile = argv[1];
    const std::filesystem::path folder = argv[2];
    const std::string name = argv[3];
    std::vector<int> sizes;
    std::vector<char16_t> codes;
    bool listed = false;
    for (int i = 4; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--chars") {
            if (i + 1 >= argc || listed || !ParseCharacters(argv[i + 1], codes)) return Usage();
            listed = true;
            ++i;
            continue;
        }
        long size = 0;
        if (!ParseNumber(argument, 1, kMaxSize, size)) return Usage();
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(static_cast<int>(size));
    }
    if (sizes.empty()) return Usage();
    if (!ValidFontName(name)) return Fail("the font name may not hold '/', '\\', ':' or '.': " + name);
    if (!listed) codes = DefaultCharacters();
    std::sort(sizes.begin(), sizes.end());

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return Fail("FreeType does not start");
    FT_Face font = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &font) != 0) {
        FT_Done_FreeType(library);
        return Fail("cannot read the font " + fontFile);
    }
    if (!FT_IS_SCALABLE(font)) {
        FT_Done_Face(font);
        FT_Done_FreeType(library);
        return Fail("the font " + fontFile + " is not scalable");
    }

    // Everything is rendered and encoded first, so a failure leaves no partial font behind.
    std::vector<SBftFaceRecord> faces;
    std::vector<std::pair<std::string, std::string>> pictures;
    std::string error;
    for (int size : sizes) {
        int height = 0;
        std::vector<SCell> cells;
        if (!RenderCells(font, size, codes, height, cells, error)) break;
        int width = 0;
        int pictureHeight = 0;
        if (!PackCells(cells, height, width, pictureHeight)) {
            error = "the cells of size " + std::to_string(size) + " do not fit a " + std::to_string(kMaxPictureSide) +
                    "-pixel picture";
            break;
        }
        SBftFaceRecord face;
        face.key = size;
        face.picture = name + "_" + std::to_string(size) + ".png";
        face.height = static_cast<std::uint16_t>(height);
        std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * pictureHeight * 4, 0);
        for (const SCell& cell : cells) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < cell.advance; ++x) {
                    const unsigned char alpha = cell.coverage[static_cast<std::size_t>(y) * cell.advance + x];
                    if (alpha == 0) continue;
                    unsigned char* texel =
                        &rgba[(static_cast<std::size_t>(cell.y + y) * width + (cell.x + x)) * 4];
                    texel[0] = texel[1] = texel[2] = 255;
                    texel[3] = alpha;
                }
            }
            const float w = static_cast<float>(width);
            const float h = static_cast<float>(pictureHeight);
            face.glyphs.push_back({cell.code, static_cast<std::int16_t>(cell.advance), cell.x / w,
                                   (cell.x + cell.advance) / w, cell.y / h, (cell.y + height) / h});
        }
        std::vector<unsigned char> png;
        if (lodepng::encode(png, rgba, static_cast<unsigned>(width), static_cast<unsigned>(pictureHeight)) != 0) {
            error = "the picture of size " + std::to_string(size) + " cannot be encoded";
            break;
        }
        pictures.emplace_back(face.picture, std::string(png.begin(), png.end()));
        faces.push_back(std::move(face));
    }
    FT_Done_Face(font);
    FT_Done_FreeType(library);
    if (!error.empty()) return Fail(error);

    std::error_code code;
    std::filesystem::create_directories(folder, code);
    for (const auto& [file, bytes] : pictures) {
        if (!WriteBytes(folder / file, bytes)) return Fail("cannot write " + (folder / file).string());
    }
    const std::filesystem::path bft = folder / (name + ".bft");
    if (!WriteBytes(bft, BftFileBytes(faces))) return Fail("cannot write " + bft.string());
    std::printf("bft_maker: %s with %zu face(s) written into %s\n", name.c_str(), faces.size(),
                folder.string().c_str());
    return 0;
}
