// Draws the pictures and synthesises the sounds of a data set from a recipe file.
//
//   demo_art <recipe file> <out folder>
//
// The recipe is plain text, one command a line; a line whose first word starts with '#' is a
// comment, blank lines are skipped.
// A "picture" line starts a canvas that the following drawing lines paint, until the next
// "picture" or "sound" line or the end of the file:
//
//   picture <path.png> <width> <height> [background]
//                                           a transparent canvas written to <out>/<path.png>;
//                                           a 1280 x 768 "background" is written as a view's
//                                           background pair: its left 1024 x 768 as <path.png>
//                                           and its right 256 columns, turned into 768 x 256
//                                           (the top row of the turned picture runs up the
//                                           strip's left edge), as <path+.png>
//   fill <colour>                           the whole canvas
//   gradient <top colour> <bottom colour> [<y> <h>]
//                                           a vertical blend over the whole canvas, or over
//                                           the h rows from row y
//   rect <x> <y> <w> <h> <colour>
//   frame <x> <y> <w> <h> <thickness> <colour>
//   circle <cx> <cy> <radius> <colour>
//   ring <cx> <cy> <radius> <thickness> <colour>
//   ellipse <cx> <cy> <rx> <ry> <colour>
//   line <x0> <y0> <x1> <y1> <thickness> <colour>
//   polygon <colour> <x> <y> <x> <y> <x> <y> ...
//   speckle <colour> <count> <seed>         single pixels scattered by a fixed generator
//   text <cx> <cy> <pixel size> <colour> <font file> <words...>
//                                           one line of UTF-8 text centred on (cx, cy), rendered
//                                           from a TrueType font
//
//   sound <path.ogg> <seconds> <kind> ...   a mono 22050 Hz sound written to <out>/<path.ogg>
//     kinds: tone <hertz> | chirp <from hertz> <to hertz> | chord <hertz>... | noise <seed>
//            | melody <hertz>...   notes one after another, each an equal share of the time,
//                                   plucked (a quick rise, a decay to the next note); 0 rests
//     every sound fades in over 5 ms and out over its last fifth.
//
// Colours are "#rrggbb" or "#rrggbbaa". Shapes are antialiased (4 x 4 samples a pixel) and
// painted over what is there. Fully transparent pixels next to a shape take its colour (their
// alpha stays 0), so a filtered, stretched picture has no dark fringe. Nothing is written unless the whole recipe reads; a line that
// does not read stops the tool with its line number.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <lodepng.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/screen_size.h"
#include "tests/support/ogg_writer.h"
#include "tools/colour_bleed.h"

namespace {

namespace fs = std::filesystem;

struct SColour {
    float r = 0, g = 0, b = 0, a = 0;
};

bool ParseColour(const std::string& text, SColour& colour) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    unsigned value[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const std::string pair = text.substr(1 + i * 2, 2);
        char* end = nullptr;
        value[i] = static_cast<unsigned>(std::strtoul(pair.c_str(), &end, 16));
        if (end != pair.c_str() + 2) return false;
    }
    colour = {value[0] / 255.0f, value[1] / 255.0f, value[2] / 255.0f, value[3] / 255.0f};
    return true;
}

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Paints colour over the pixel with the given coverage (0..1), "over" compositing with
    // straight alpha.
    void Blend(int x, int y, const SColour& colour, float coverage) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0.0f) return;
        SColour& target = pixels_[y * width_ + x];
        const float alpha = colour.a * std::min(coverage, 1.0f);
        const float outAlpha = alpha + target.a * (1.0f - alpha);
        if (outAlpha <= 0.0f) return;
        target.r = (colour.r * alpha + target.r * target.a * (1.0f - alpha)) / outAlpha;
        target.g = (colour.g * alpha + target.g * target.a * (1.0f - alpha)) / outAlpha;
        target.b = (colour.b * alpha + target.b * target.a * (1.0f - alpha)) / outAlpha;
        target.a = outAlpha;
    }

    // Paints every pixel of the bounding box by the share of its 16 samples that inside() takes.
    void Shape(float left, float top, float right, float bottom, const SColour& colour,
               const std::function<bool(float, float)>& inside) {
        const int x0 = std::max(0, static_cast<int>(std::floor(left)));
        const int y0 = std::max(0, static_cast<int>(std::floor(top)));
        const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(right)));
        const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        if (inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f)) ++hits;
                Blend(x, y, colour, hits / 16.0f);
            }
    }

    std::vector<unsigned char> Bytes() const {
        std::vector<unsigned char> bytes(pixels_.size() * 4);
        for (std::size_t i = 0; i < pixels_.size(); ++i) {
            const SColour& p = pixels_[i];
            bytes[i * 4 + 0] = static_cast<unsigned char>(std::lround(p.r * 255.0f));
            bytes[i * 4 + 1] = static_cast<unsigned char>(std::lround(p.g * 255.0f));
            bytes[i * 4 + 2] = static_cast<unsigned char>(std::lround(p.b * 255.0f));
            bytes[i * 4 + 3] = static_cast<unsigned char>(std::lround(p.a * 255.0f));
        }
        return bytes;
    }

private:
    int width_;
    int height_;
    std::vector<SColour> pixels_;
};

float DistanceToSegment(float px, float py, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = dx * dx + dy * dy;
    float t = length > 0.0f ? ((px - x0) * dx + (py - y0) * dy) / length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = x0 + t * dx - px, ey = y0 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

bool InsidePolygon(const std::vector<float>& points, float x, float y) {
    bool inside = false;
    const std::size_t count = points.size() / 2;
    for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
        const float xi = points[i * 2], yi = points[i * 2 + 1];
        const float xj = points[j * 2], yj = points[j * 2 + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// A fixed linear congruential generator, so every build draws the same speckles and noise.
struct Generator {
    std::uint32_t state;
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float Unit() { return (Next() & 0xFFFF) / 65535.0f; }
};

// The code points of a UTF-8 text; false when it is not UTF-8.
bool DecodeUtf8(const std::string& text, std::vector<char32_t>& codes) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) return false;
            code = (code << 6) | (next & 0x3F);
        }
        codes.push_back(code);
        i += length;
    }
    return true;
}

// Paints one line of text centred on (cx, cy) with the glyphs' coverage as alpha.
bool DrawText(Canvas& canvas, float cx, float cy, int size, const SColour& colour, const std::string& fontFile,
              const std::string& text) {
    std::vector<char32_t> codes;
    if (size <= 0 || size > 512 || !DecodeUtf8(text, codes)) return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, fontFile.c_str(), 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, size) == 0;
    // Two passes: the width first, then the glyphs.
    long width = 0;
    for (int pass = 0; ok && pass < 2; ++pass) {
        const float ascender = face->size->metrics.ascender / 64.0f;
        const float descender = face->size->metrics.descender / 64.0f;
        float penX = cx - width / 2.0f;
        const float baseline = cy + (ascender + descender) / 2.0f;
        long advance = 0;
        for (char32_t code : codes) {
            if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot glyph = face->glyph;
            if (pass == 1) {
                const FT_Bitmap& bitmap = glyph->bitmap;
                const int left = static_cast<int>(std::lround(penX)) + glyph->bitmap_left;
                const int top = static_cast<int>(std::lround(baseline)) - glyph->bitmap_top;
                for (unsigned row = 0; row < bitmap.rows; ++row)
                    for (unsigned column = 0; column < bitmap.width; ++column)
                        canvas.Blend(left + static_cast<int>(column), top + static_cast<int>(row), colour,
                                     bitmap.buffer[row * bitmap.pitch + column] / 255.0f);
            }
            penX += glyph->advance.x / 64.0f;
            advance += glyph->advance.x / 64;
        }
        width = advance;
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

// Applies one drawing line; false when it does not read.
bool Draw(Canvas& canvas, const std::string& command, std::istringstream& in) {
    SColour colour;
    std::string colourText;
    if (command == "fill") {
        if (!(in >> colourText) || !ParseColour(colourText, colour)) return false;
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x) canvas.Blend(x, y, colour, 1.0f);
        return true;
    }
    if (command == "gradient") {
        SColour top, bottom;
        std::string topText, bottomText;
        if (!(in >> topText >> bottomText) || !ParseColour(topText, top) || !ParseColour(bottomText, bottom))
            return false;
        // The whole canvas, or a band of rows when its top and height follow.
        int first = 0, rows = canvas.Height();
        if (in >> first) {
            if (!(in >> rows) || first < 0 || rows < 1 || first + rows > canvas.Height()) return false;
        } else if (!in.eof()) {
            return false;
        }
        for (int y = first; y < first + rows; ++y) {
            const float t = rows > 1 ? (y - first) / static_cast<float>(rows - 1) : 0.0f;
            const SColour row{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                              top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
            for (int x = 0; x < canvas.Width(); ++x) canvas.Blend(x, y, row, 1.0f);
        }
        return true;
    }
    if (command == "rect" || command == "frame") {
        float x, y, w, h, thickness = 0;
        if (!(in >> x >> y >> w >> h)) return false;
        if (command == "frame" && !(in >> thickness)) return false;
        if (!(in >> colourText) || !ParseColour(colourText, colour)) return false;
        canvas.Shape(x, y, x + w, y + h, colour, [=](float px, float py) {
            const bool inside = px >= x && px < x + w && py >= y && py < y + h;
            if (command == "rect") return inside;
            return inside && (px < x + thickness || px >= x + w - thickness || py < y + thickness ||
                              py >= y + h - thickness);
        });
        return true;
    }
    if (command == "circle" || command == "ring") {
        float cx, cy, radius, thickness = 0;
        if (!(in >> cx >> cy >> radius)) return false;
        if (command == "ring" && !(in >> thickness)) return false;
        if (!(in >> colourText) || !ParseColour(colourText, colour)) return false;
        canvas.Shape(cx - radius, cy - radius, cx + radius, cy + radius, colour, [=](float px, float py) {
            const float d = std::hypot(px - cx, py - cy);
            return command == "circle" ? d <= radius : d <= radius && d >= radius - thickness;
        });
        return true;
    }
    if (command == "ellipse") {
        float cx, cy, rx, ry;
        if (!(in >> cx >> cy >> rx >> ry >> colourText) || !ParseColour(colourText, colour) || rx <= 0 || ry <= 0)
            return false;
        canvas.Shape(cx - rx, cy - ry, cx + rx, cy + ry, colour, [=](float px, float py) {
            const float ex = (px - cx) / rx, ey = (py - cy) / ry;
            return ex * ex + ey * ey <= 1.0f;
        });
        return true;
    }
    if (command == "line") {
        float x0, y0, x1, y1, thickness;
        if (!(in >> x0 >> y0 >> x1 >> y1 >> thickness >> colourText) || !ParseColour(colourText, colour))
            return false;
        const float half = thickness / 2.0f;
        canvas.Shape(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
                     std::max(y0, y1) + half, colour,
                     [=](float px, float py) { return DistanceToSegment(px, py, x0, y0, x1, y1) <= half; });
        return true;
    }
    if (command == "polygon") {
        if (!(in >> colourText) || !ParseColour(colourText, colour)) return false;
        std::vector<float> points;
        float value;
        while (in >> value) points.push_back(value);
        if (points.size() < 6 || points.size() % 2 != 0) return false;
        float left = points[0], right = points[0], top = points[1], bottom = points[1];
        for (std::size_t i = 0; i < points.size(); i += 2) {
            left = std::min(left, points[i]);
            right = std::max(right, points[i]);
            top = std::min(top, points[i + 1]);
            bottom = std::max(bottom, points[i + 1]);
        }
        canvas.Shape(left, top, right, bottom, colour,
                     [&points](float px, float py) { return InsidePolygon(points, px, py); });
        return true;
    }
    if (command == "text") {
        float cx, cy;
        int size;
        std::string font, word, text;
        if (!(in >> cx >> cy >> size >> colourText >> font) || !ParseColour(colourText, colour)) return false;
        while (in >> word) text += (text.empty() ? "" : " ") + word;
        return !text.empty() && DrawText(canvas, cx, cy, size, colour, font, text);
    }
    if (command == "speckle") {
        int count;
        std::uint32_t seed;
        if (!(in >> colourText >> count >> seed) || !ParseColour(colourText, colour) || count < 0) return false;
        Generator generator{seed};
        for (int i = 0; i < count; ++i) {
            const int x = static_cast<int>(generator.Next() % static_cast<std::uint32_t>(canvas.Width()));
            const int y = static_cast<int>(generator.Next() % static_cast<std::uint32_t>(canvas.Height()));
            canvas.Blend(x, y, colour, 1.0f);
        }
        return true;
    }
    return false;
}

constexpr int kSoundRate = 22050;

// The samples of one "sound" line; empty when it does not read.
std::vector<float> Synthesise(float seconds, const std::string& kind, std::istringstream& in) {
    if (!(seconds > 0.0f && seconds <= 60.0f)) return {};
    const int frames = static_cast<int>(seconds * kSoundRate);
    std::vector<float> samples(frames);
    constexpr double kTwoPi = 6.283185307179586;
    if (kind == "tone" || kind == "chirp") {
        double from, to;
        if (!(in >> from)) return {};
        to = from;
        if (kind == "chirp" && !(in >> to)) return {};
        double phase = 0.0;
        for (int i = 0; i < frames; ++i) {
            const double hertz = from + (to - from) * i / frames;
            phase += kTwoPi * hertz / kSoundRate;
            samples[i] = static_cast<float>(0.5 * std::sin(phase));
        }
    } else if (kind == "chord") {
        std::vector<double> notes;
        double hertz;
        while (in >> hertz) notes.push_back(hertz);
        if (notes.empty()) return {};
        for (int i = 0; i < frames; ++i) {
            double value = 0.0;
            for (double note : notes) value += std::sin(kTwoPi * note * i / kSoundRate);
            samples[i] = static_cast<float>(0.5 * value / notes.size());
        }
    } else if (kind == "melody") {
        std::vector<double> notes;
        double hertz;
        while (in >> hertz) {
            if (hertz < 0.0) return {};
            notes.push_back(hertz);
        }
        if (notes.empty()) return {};
        const int noteFrames = std::max(1, frames / static_cast<int>(notes.size()));
        const int rise = std::max(1, kSoundRate / 100);
        double phase = 0.0;
        for (int i = 0; i < frames; ++i) {
            const std::size_t note = std::min(notes.size() - 1, static_cast<std::size_t>(i / noteFrames));
            const int at = i - static_cast<int>(note) * noteFrames;
            phase += kTwoPi * notes[note] / kSoundRate;
            if (notes[note] == 0.0) continue;
            const double envelope = std::min(1.0, at / static_cast<double>(rise)) *
                                    std::exp(-3.0 * at / static_cast<double>(noteFrames));
            samples[i] = static_cast<float>(0.4 * envelope * (std::sin(phase) + 0.3 * std::sin(2.0 * phase)) / 1.3);
        }
    } else if (kind == "noise") {
        std::uint32_t seed;
        if (!(in >> seed)) return {};
        Generator generator{seed};
        for (int i = 0; i < frames; ++i) samples[i] = 0.3f * (generator.Unit() * 2.0f - 1.0f);
    } else {
        return {};
    }
    const int attack = std::max(1, kSoundRate / 200);
    const int release = std::max(1, frames / 5);
    for (int i = 0; i < frames; ++i) {
        float gain = 1.0f;
        if (i < attack) gain = i / static_cast<float>(attack);
        if (i >= frames - release) gain = std::min(gain, (frames - i) / static_cast<float>(release));
        samples[i] *= gain;
    }
    return samples;
}

// A path from the recipe stays inside the out folder.
bool IsSafeRelative(const std::string& path) {
    const fs::path relative(path);
    if (relative.empty() || relative.is_absolute()) return false;
    for (const fs::path& part : relative)
        if (part == "..") return false;
    return true;
}

struct SOutput {
    std::string path;
    bool isPicture = false;
    bool background = false;
    std::vector<unsigned char> bytes;  // RGBA
    int width = 0, height = 0;
    std::vector<float> samples;
};

// The background pair of a 1280 x 768 picture (see the header).
bool WriteBackground(const fs::path& target, const std::vector<unsigned char>& rgba) {
    constexpr int kWidth = kScreenWidth, kHeight = kScreenHeight, kFront = 1024, kStrip = kWidth - kFront;
    std::vector<unsigned char> front(static_cast<std::size_t>(kFront) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&rgba[(static_cast<std::size_t>(y) * kWidth) * 4], kFront * 4, &front[static_cast<std::size_t>(y) * kFront * 4]);
    // The turned strip is kHeight wide and kStrip tall: its pixel (u, v) shows (kFront + v, kHeight - 1 - u).
    std::vector<unsigned char> turned(static_cast<std::size_t>(kHeight) * kStrip * 4);
    for (int v = 0; v < kStrip; ++v)
        for (int u = 0; u < kHeight; ++u)
            std::copy_n(&rgba[(static_cast<std::size_t>(kHeight - 1 - u) * kWidth + kFront + v) * 4], 4,
                        &turned[(static_cast<std::size_t>(v) * kHeight + u) * 4]);
    fs::path strip = target;
    strip.replace_filename(target.stem().string() + "+" + target.extension().string());
    return lodepng::encode(target.string(), front, kFront, kHeight) == 0 &&
           lodepng::encode(strip.string(), turned, kHeight, kStrip) == 0;
}

int Fail(int line, const std::string& message) {
    std::fprintf(stderr, "demo_art: line %d: %s\n", line, message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_art <recipe file> <out folder>\n");
        return 2;
    }
    std::ifstream recipe(argv[1]);
    if (!recipe) {
        std::fprintf(stderr, "demo_art: cannot read %s\n", argv[1]);
        return 1;
    }

    std::vector<SOutput> outputs;
    std::unique_ptr<Canvas> canvas;
    auto finishPicture = [&]() {
        if (canvas && !outputs.empty() && outputs.back().isPicture) {
            outputs.back().bytes = canvas->Bytes();
            // Filtering reaches one texel past a shape's edge: two rings of colour are plenty.
            tools::BleedColour(outputs.back().bytes, canvas->Width(), canvas->Height(),
                               tools::VisiblePixels(outputs.back().bytes), 2);
            outputs.back().width = canvas->Width();
            outputs.back().height = canvas->Height();
        }
        canvas.reset();
    };

    std::string text;
    int lineNumber = 0;
    while (std::getline(recipe, text)) {
        ++lineNumber;
        std::istringstream in(text);
        std::string command;
        if (!(in >> command) || command[0] == '#') continue;
        if (command == "picture") {
            finishPicture();
            SOutput output;
            int width = 0, height = 0;
            if (!(in >> output.path >> width >> height) || width <= 0 || height <= 0 || width > 4096 ||
                height > 4096)
                return Fail(lineNumber, "picture needs a path and a size of 1 to 4096 pixels");
            if (!IsSafeRelative(output.path)) return Fail(lineNumber, "the path must stay inside the out folder");
            std::string flag;
            if (in >> flag) {
                if (flag != "background" || width != kScreenWidth || height != kScreenHeight)
                    return Fail(lineNumber, "only a 1280 x 768 picture can be a background");
                output.background = true;
            }
            output.isPicture = true;
            outputs.push_back(std::move(output));
            canvas = std::make_unique<Canvas>(width, height);
        } else if (command == "sound") {
            finishPicture();
            SOutput output;
            float seconds = 0;
            std::string kind;
            if (!(in >> output.path >> seconds >> kind)) return Fail(lineNumber, "sound needs a path, seconds and a kind");
            if (!IsSafeRelative(output.path)) return Fail(lineNumber, "the path must stay inside the out folder");
            output.samples = Synthesise(seconds, kind, in);
            if (output.samples.empty()) return Fail(lineNumber, "the sound does not read");
            outputs.push_back(std::move(output));
        } else {
            if (!canvas) return Fail(lineNumber, "a drawing line comes before any picture");
            if (!Draw(*canvas, command, in)) return Fail(lineNumber, "'" + command + "' does not read");
        }
    }
    finishPicture();

    const fs::path out(argv[2]);
    for (const SOutput& output : outputs) {
        const fs::path target = out / output.path;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        if (output.background) {
            if (!WriteBackground(target, output.bytes)) {
                std::fprintf(stderr, "demo_art: cannot write %s\n", target.string().c_str());
                return 1;
            }
        } else if (output.isPicture) {
            if (lodepng::encode(target.string(), output.bytes, output.width, output.height) != 0) {
                std::fprintf(stderr, "demo_art: cannot write %s\n", target.string().c_str());
                return 1;
            }
        } else if (!testing_support::WriteOggFile(target, kSoundRate, 1, output.samples)) {
            std::fprintf(stderr, "demo_art: cannot write %s\n", target.string().c_str());
            return 1;
        }
    }
    return 0;
}
