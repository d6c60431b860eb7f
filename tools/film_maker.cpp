// Makes the films of a data set from a recipe file: pictures drawn frame by frame, encoded as VP8
// in a WebM file, each with its sound track and its subtitle lines.
//
//   film_maker <recipe file> <assets folder>
//
// The recipe is plain text, one command a line; a line whose first word starts with '#' is a
// comment, blank lines are skipped. A "film" line starts a film that the following lines
// describe, until the next "film" line or the end of the file:
//
//   film <name> <width> <height> <frames per second> <seconds>
//   sky <second> <top colour> <bottom colour>
//                               a keyframe of the vertical gradient behind everything; between
//                               keyframes the colours blend by time, before the first and after
//                               the last they hold (two keyframes alike make a hold)
//   disc <x0> <y0> <x1> <y1> <radius> <colour>
//                               a disc whose centre moves evenly from (x0, y0) on the first frame
//                               to (x1, y1) on the last
//   band <top row> <colour>     a band from that row to the bottom of the picture
//   subtitle <start second> <end second> <label>
//                               a line shown over the film (label: a string-table id, or the
//                               text itself); the game reads the times as whole seconds
//   sound chord <hertz>...      the sound track: a mono 22050 Hz chord as long as the film,
//                               fading in over its first fifth and out over its last
//
// Discs and bands are painted in the order of the recipe, over the sky. Colours are "#rrggbb".
// The tool writes <assets>/video/<name>.webm for every film, <assets>/video/subtitles.xml and
// <assets>/video/framerate.xml listing every film, and <assets>/sounds/<name>.ogg for every film
// with a sound line. Nothing is written unless the whole recipe reads and every film encodes; a
// line that does not read stops the tool with its line number.
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/film_writer.h"
#include "tests/support/ogg_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSoundRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct SRgb {
    double r = 0, g = 0, b = 0;
};

struct SSkyKey {
    double second = 0;
    SRgb top, bottom;
};

// A disc (radius > 0) or a band (radius 0, top row in y0).
struct SShape {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, radius = 0;
    SRgb colour;
};

struct SSubtitleLine {
    std::string start, end, label;
};

struct SFilm {
    std::string name;
    int width = 0, height = 0, fps = 0;
    double seconds = 0;
    std::vector<SSkyKey> sky;
    std::vector<SShape> shapes;
    std::vector<SSubtitleLine> subtitles;
    std::vector<double> chord;
};

bool ParseColour(const std::string& text, SRgb& colour) {
    if (text.size() != 7 || text[0] != '#') return false;
    double value[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::string pair = text.substr(1 + i * 2, 2);
        char* end = nullptr;
        value[i] = static_cast<double>(std::strtoul(pair.c_str(), &end, 16));
        if (end != pair.c_str() + 2) return false;
    }
    colour = {value[0], value[1], value[2]};
    return true;
}

bool ParseNumber(const std::string& text, double& value) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    return static_cast<bool>(in >> value) && in.peek() == std::char_traits<char>::eof() && std::isfinite(value);
}

bool ParseInt(const std::string& text, int low, int high, int& value) {
    double number = 0;
    if (!ParseNumber(text, number) || number != std::floor(number) || number < low || number > high) return false;
    value = static_cast<int>(number);
    return true;
}

// Reads one line of the recipe into the films; false when it does not read.
bool ReadLine(const std::vector<std::string>& words, std::vector<SFilm>& films) {
    const std::string& command = words[0];
    if (command == "film") {
        SFilm film;
        if (words.size() != 6) return false;
        film.name = words[1];
        // A film name becomes a file name: plain letters, digits and underscores only.
        if (film.name.empty() || !std::all_of(film.name.begin(), film.name.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            }))
            return false;
        // VP8 takes even sizes up to 16383; the game's texture wants no more than 2048.
        if (!ParseInt(words[2], 2, 2048, film.width) || !ParseInt(words[3], 2, 2048, film.height) ||
            !ParseInt(words[4], 1, 120, film.fps) || !ParseNumber(words[5], film.seconds) || film.seconds <= 0 ||
            film.seconds > 600)
            return false;
        films.push_back(film);
        return true;
    }
    if (films.empty()) return false;
    SFilm& film = films.back();
    if (command == "sky") {
        SSkyKey key;
        if (words.size() != 4 || !ParseNumber(words[1], key.second) || !ParseColour(words[2], key.top) ||
            !ParseColour(words[3], key.bottom))
            return false;
        if (!film.sky.empty() && key.second < film.sky.back().second) return false;
        film.sky.push_back(key);
        return true;
    }
    if (command == "disc") {
        SShape disc;
        if (words.size() != 7 || !ParseNumber(words[1], disc.x0) || !ParseNumber(words[2], disc.y0) ||
            !ParseNumber(words[3], disc.x1) || !ParseNumber(words[4], disc.y1) ||
            !ParseNumber(words[5], disc.radius) || disc.radius <= 0 || !ParseColour(words[6], disc.colour))
            return false;
        film.shapes.push_back(disc);
        return true;
    }
    if (command == "band") {
        SShape band;
        if (words.size() != 3 || !ParseNumber(words[1], band.y0) || !ParseColour(words[2], band.colour)) return false;
        film.shapes.push_back(band);
        return true;
    }
    if (command == "subtitle") {
        double start = 0, end = 0;
        if (words.size() < 4 || !ParseNumber(words[1], start) || !ParseNumber(words[2], end) || end < start)
            return false;
        std::string label = words[3];
        for (std::size_t i = 4; i < words.size(); ++i) label += " " + words[i];
        film.subtitles.push_back({words[1], words[2], label});
        return true;
    }
    if (command == "sound") {
        if (words.size() < 3 || words[1] != "chord" || !film.chord.empty()) return false;
        for (std::size_t i = 2; i < words.size(); ++i) {
            double hertz = 0;
            if (!ParseNumber(words[i], hertz) || hertz <= 0 || hertz >= kSoundRate / 2) return false;
            film.chord.push_back(hertz);
        }
        return true;
    }
    return false;
}

SRgb Blend(const SRgb& a, const SRgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The sky's two colours at a time: held before the first and after the last keyframe.
void SkyAt(const SFilm& film, double second, SRgb& top, SRgb& bottom) {
    if (film.sky.empty()) return;
    std::size_t next = 0;
    while (next < film.sky.size() && film.sky[next].second <= second) ++next;
    if (next == 0 || next == film.sky.size()) {
        const SSkyKey& held = film.sky[next == 0 ? 0 : next - 1];
        top = held.top;
        bottom = held.bottom;
        return;
    }
    const SSkyKey& a = film.sky[next - 1];
    const SSkyKey& b = film.sky[next];
    const double t = (second - a.second) / (b.second - a.second);
    top = Blend(a.top, b.top, t);
    bottom = Blend(a.bottom, b.bottom, t);
}

std::uint8_t Byte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// Frame `index` of the film in R, G, B rows.
std::vector<SRgb> DrawFrame(const SFilm& film, int index, int frameCount) {
    const int w = film.width, h = film.height;
    std::vector<SRgb> pixels(static_cast<std::size_t>(w) * h);
    SRgb top, bottom;
    SkyAt(film, static_cast<double>(index) / film.fps, top, bottom);
    for (int y = 0; y < h; ++y) {
        const SRgb row = Blend(top, bottom, h > 1 ? static_cast<double>(y) / (h - 1) : 0.0);
        std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(y) * w, pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * w, row);
    }
    const double progress = frameCount > 1 ? static_cast<double>(index) / (frameCount - 1) : 0.0;
    for (const SShape& shape : film.shapes) {
        if (shape.radius <= 0) {
            const int from = std::max(0, static_cast<int>(std::ceil(shape.y0)));
            for (int y = from; y < h; ++y)
                std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(y) * w,
                          pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * w, shape.colour);
            continue;
        }
        const double cx = shape.x0 + (shape.x1 - shape.x0) * progress;
        const double cy = shape.y0 + (shape.y1 - shape.y0) * progress;
        // Coverage from 4 x 4 samples a pixel, so the edge does not crawl as the disc moves.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const double dx = x + (sx + 0.5) / 4 - cx, dy = y + (sy + 0.5) / 4 - cy;
                        if (dx * dx + dy * dy <= shape.radius * shape.radius) ++inside;
                    }
                if (inside == 0) continue;
                SRgb& pixel = pixels[static_cast<std::size_t>(y) * w + x];
                pixel = Blend(pixel, shape.colour, inside / 16.0);
            }
        }
    }
    return pixels;
}

// The inverse of the game's conversion (R = Y + 175 V' / 128, G = Y - (89 V' + 43 U') / 128,
// B = Y + 222 U' / 128), so colours come back as drawn; chroma is the mean of each 2 x 2 block.
testing_support::SI420Picture ToI420(const std::vector<SRgb>& pixels, int w, int h) {
    testing_support::SI420Picture picture;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    picture.y.resize(static_cast<std::size_t>(w) * h);
    std::vector<double> u(static_cast<std::size_t>(cw) * ch, 0.0), v(u.size(), 0.0), count(u.size(), 0.0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const SRgb& p = pixels[static_cast<std::size_t>(y) * w + x];
            const double luma = 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
            picture.y[static_cast<std::size_t>(y) * w + x] = Byte(luma);
            const std::size_t c = static_cast<std::size_t>(y / 2) * cw + x / 2;
            u[c] += (p.b - luma) * 128.0 / 222.0;
            v[c] += (p.r - luma) * 128.0 / 175.0;
            count[c] += 1.0;
        }
    }
    picture.u.resize(u.size());
    picture.v.resize(v.size());
    for (std::size_t c = 0; c < u.size(); ++c) {
        picture.u[c] = Byte(128.0 + u[c] / count[c]);
        picture.v[c] = Byte(128.0 + v[c] / count[c]);
    }
    return picture;
}

std::vector<float> ChordSamples(const SFilm& film) {
    const int frames = static_cast<int>(film.seconds * kSoundRate);
    std::vector<float> samples(static_cast<std::size_t>(frames), 0.0f);
    const int fade = std::max(1, frames / 5);
    for (int i = 0; i < frames; ++i) {
        double value = 0;
        for (double hertz : film.chord) value += std::sin(2.0 * kPi * hertz * i / kSoundRate);
        value *= 0.5 / static_cast<double>(film.chord.size());
        const double in = std::min(1.0, static_cast<double>(i) / fade);
        const double out = std::min(1.0, static_cast<double>(frames - 1 - i) / fade);
        samples[static_cast<std::size_t>(i)] = static_cast<float>(value * in * out);
    }
    return samples;
}

std::string ListXml(const std::vector<SFilm>& films, bool subtitles) {
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement(subtitles ? "SUBTITLES" : "FRAMERATES");
    document.LinkEndChild(root);
    for (const SFilm& film : films) {
        if (subtitles && film.subtitles.empty()) continue;
        auto* element = new TiXmlElement("VIDEO");
        element->SetAttribute("name", film.name);
        if (!subtitles) element->SetAttribute("rate", film.fps);
        if (subtitles) {
            for (const SSubtitleLine& line : film.subtitles) {
                auto* entry = new TiXmlElement("LINE");
                entry->SetAttribute("start_time", line.start);
                entry->SetAttribute("end_time", line.end);
                entry->SetAttribute("label", line.label);
                element->LinkEndChild(entry);
            }
        }
        root->LinkEndChild(element);
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

bool WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: film_maker <recipe file> <assets folder>\n");
        return 2;
    }
    std::ifstream recipe(argv[1]);
    if (!recipe) {
        std::fprintf(stderr, "film_maker: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<SFilm> films;
    std::string line;
    for (int number = 1; std::getline(recipe, line); ++number) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.empty() || words[0][0] == '#') continue;
        if (!ReadLine(words, films)) {
            std::fprintf(stderr, "film_maker: %s:%d: cannot read \"%s\"\n", argv[1], number, line.c_str());
            return 1;
        }
    }
    for (std::size_t i = 0; i < films.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (films[i].name == films[j].name) {
                std::fprintf(stderr, "film_maker: the film %s is made twice\n", films[i].name.c_str());
                return 1;
            }

    // Everything is encoded before anything is written.
    std::vector<std::string> webms;
    for (const SFilm& film : films) {
        if (film.width % 2 != 0 || film.height % 2 != 0) {
            std::fprintf(stderr, "film_maker: %s: the picture size must be even\n", film.name.c_str());
            return 1;
        }
        const int frameCount = std::max(1, static_cast<int>(std::lround(film.seconds * film.fps)));
        std::vector<testing_support::SI420Picture> pictures;
        for (int i = 0; i < frameCount; ++i)
            pictures.push_back(ToI420(DrawFrame(film, i, frameCount), film.width, film.height));
        const std::vector<std::string> frames =
            testing_support::EncodePictures(film.width, film.height, pictures, film.fps);
        if (frames.size() != pictures.size()) {
            std::fprintf(stderr, "film_maker: %s: the encoder refused the pictures\n", film.name.c_str());
            return 1;
        }
        testing_support::SWebmOptions options;
        options.width = film.width;
        options.height = film.height;
        options.framesPerSecond = film.fps;
        options.framesPerCluster = film.fps;
        webms.push_back(testing_support::WebmBytes(frames, options));
    }

    const fs::path assets = argv[2];
    std::error_code error;
    fs::create_directories(assets / "video", error);
    fs::create_directories(assets / "sounds", error);
    bool written = WriteText(assets / "video" / "subtitles.xml", ListXml(films, true)) &&
                   WriteText(assets / "video" / "framerate.xml", ListXml(films, false));
    for (std::size_t i = 0; written && i < films.size(); ++i) {
        written = testing_support::WriteBytes(assets / "video" / (films[i].name + ".webm"), webms[i]);
        if (written && !films[i].chord.empty())
            written = testing_support::WriteOggFile(assets / "sounds" / (films[i].name + ".ogg"), kSoundRate, 1,
                                                    ChordSamples(films[i]));
    }
    if (!written) {
        std::fprintf(stderr, "film_maker: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
