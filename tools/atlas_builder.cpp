// Packs the loose pictures of a folder into batch pictures and writes the folder's atlas files.
//
//   atlas_builder <pictures folder> <out folder> [--name <batch name>] [--max-side <pixels>]
//                 [--layers <layout list>] [--full-pages]
//
// Every .png file directly in the pictures folder becomes an item whose id is its file name
// without ".png". Items are packed in rows, two transparent pixels apart (the gap coloured like
// the items beside it, so that filtering at an item's edge blends in no black), into pictures
// "<batch name>.png", "<batch name>_2.png", ... (batch name "batch" by default) whose sides are
// powers of two of at most --max-side pixels (1024 by default, the largest side the game loads
// without widening; with --full-pages every batch picture is --max-side pixels square, as a
// view's background needs: its model reads its pictures from full 1024 pages); "batch.xml" in
// the out folder lists each picture with its size and its items' rectangles (right and bottom
// exclusive).
//
// The layout list makes "layers.xml": one layer a line, "name x y w h" in screen pixels, or
// "name x y" to take the size of the item of that name; blank lines and lines starting with '#'
// are skipped. Layers keep the order of the list.
//
// Nothing is written unless every picture and every layout line could be read. The out folder
// must not be the pictures folder, so that a second run does not take the batch pictures of the
// first as loose pictures.
#include <lodepng.h>
#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/colour_bleed.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGap = 2;

int Usage() {
    std::fprintf(stderr,
                 "usage: atlas_builder <pictures folder> <out folder> [--name <batch name>] "
                 "[--max-side <pixels>] [--layers <layout list>] [--full-pages]\n");
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "atlas_builder: %s\n", message.c_str());
    return 1;
}

bool ParseInt(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0' && value >= low && value <= high;
}

struct SPicture {
    std::string id;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgba;
    int batch = -1;
    int x = 0;
    int y = 0;
};

struct SBatch {
    std::string name;
    int width = 0;
    int height = 0;
};

struct SLayer {
    std::string name;
    long x = 0, y = 0, w = 0, h = 0;
};

int NextPowerOfTwo(int value) {
    int side = 1;
    while (side < value) side *= 2;
    return side;
}

// Shelf packing of the pictures not yet placed, in order, into a width x height canvas. Those
// that fit are given positions; false when any is left over. used := the rows' extent.
bool PackInto(std::vector<SPicture*>& pending, int width, int height, int& usedWidth, int& usedHeight,
              std::vector<SPicture*>& placed) {
    placed.clear();
    usedWidth = 0;
    usedHeight = 0;
    int x = 0;
    int y = 0;
    int row = 0;
    std::vector<SPicture*> left;
    for (SPicture* picture : pending) {
        const int w = static_cast<int>(picture->width);
        const int h = static_cast<int>(picture->height);
        if (x > 0 && x + w > width) {
            x = 0;
            y += row + kGap;
            row = 0;
        }
        if (x + w > width || y + h > height) {
            left.push_back(picture);
            continue;
        }
        picture->x = x;
        picture->y = y;
        placed.push_back(picture);
        usedWidth = std::max(usedWidth, x + w);
        usedHeight = std::max(usedHeight, y + h);
        row = std::max(row, h);
        x += w + kGap;
    }
    pending.swap(left);
    return pending.empty();
}

bool ReadLayout(const std::string& path, const std::vector<SPicture>& pictures, std::vector<SLayer>& layers,
                std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the layout list " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        if (fields.empty() || fields[0][0] == '#') continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        SLayer layer;
        layer.name = fields[0];
        if ((fields.size() != 3 && fields.size() != 5) || !ParseInt(fields[1], -100000, 100000, layer.x) ||
            !ParseInt(fields[2], -100000, 100000, layer.y)) {
            error = where + "expected \"name x y\" or \"name x y w h\"";
            return false;
        }
        if (fields.size() == 5) {
            if (!ParseInt(fields[3], 0, 100000, layer.w) || !ParseInt(fields[4], 0, 100000, layer.h)) {
                error = where + "w and h must be whole numbers from 0";
                return false;
            }
        } else {
            auto item = std::find_if(pictures.begin(), pictures.end(),
                                     [&](const SPicture& p) { return p.id == layer.name; });
            if (item == pictures.end()) {
                error = where + "no picture \"" + layer.name + "\" to take the size from";
                return false;
            }
            layer.w = item->width;
            layer.h = item->height;
        }
        layers.push_back(layer);
    }
    return true;
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

bool SaveDocument(TiXmlDocument& document, const fs::path& path) {
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    document.Accept(&printer);
    return WriteBytes(path, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + printer.CStr());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const fs::path source = argv[1];
    const fs::path out = argv[2];
    std::string batchName = "batch";
    std::string layoutPath;
    long maxSide = 1024;
    bool fullPages = false;
    for (int i = 3; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--full-pages") {
            fullPages = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        if (option == "--name") {
            batchName = argv[i + 1];
        } else if (option == "--max-side") {
            if (!ParseInt(argv[i + 1], 1, 8192, maxSide) || (maxSide & (maxSide - 1)) != 0) return Usage();
        } else if (option == "--layers") {
            layoutPath = argv[i + 1];
        } else {
            return Usage();
        }
    }
    // The batch name becomes file names inside the out folder and nothing else.
    if (batchName.empty() || batchName.find_first_of("/\\:") != std::string::npos || batchName.find("..") != std::string::npos)
        return Fail("the batch name may not hold '/', '\\', ':' or \"..\": " + batchName);

    std::error_code code;
    if (!fs::is_directory(source, code)) return Fail("no pictures folder " + source.string());
    if (fs::exists(out, code) && fs::equivalent(source, out, code))
        return Fail("the out folder must not be the pictures folder");

    std::vector<SPicture> pictures;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, code)) {
        const fs::path& path = entry.path();
        std::string extension = path.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!entry.is_regular_file() || extension != ".png") continue;
        SPicture picture;
        picture.id = path.stem().string();
        if (lodepng::decode(picture.rgba, picture.width, picture.height, path.string()) != 0)
            return Fail("cannot decode the picture " + path.string());
        if (picture.width > static_cast<unsigned>(maxSide) || picture.height > static_cast<unsigned>(maxSide))
            return Fail("the picture " + path.string() + " is larger than " + std::to_string(maxSide) + " pixels");
        pictures.push_back(std::move(picture));
    }
    if (code) return Fail("cannot list " + source.string());
    std::sort(pictures.begin(), pictures.end(), [](const SPicture& a, const SPicture& b) { return a.id < b.id; });

    std::vector<SLayer> layers;
    std::string error;
    if (!layoutPath.empty() && !ReadLayout(layoutPath, pictures, layers, error)) return Fail(error);

    // Tallest first, so that rows waste little; the id keeps the order stable.
    std::vector<SPicture*> pending;
    for (SPicture& picture : pictures) pending.push_back(&picture);
    std::stable_sort(pending.begin(), pending.end(),
                     [](const SPicture* a, const SPicture* b) { return a->height > b->height; });
    std::vector<SBatch> batches;
    const int limit = static_cast<int>(maxSide);
    while (!pending.empty()) {
        // The smallest square canvas that takes every picture left, else a full one and more.
        int side = 1;
        std::vector<SPicture*> placed;
        int usedWidth = 0;
        int usedHeight = 0;
        for (;; side *= 2) {
            std::vector<SPicture*> trial = pending;
            if (PackInto(trial, side, side, usedWidth, usedHeight, placed) || side >= limit) {
                pending.swap(trial);
                break;
            }
        }
        SBatch batch;
        batch.name = batchName + (batches.empty() ? "" : "_" + std::to_string(batches.size() + 1)) + ".png";
        batch.width = fullPages ? limit : NextPowerOfTwo(usedWidth);
        batch.height = fullPages ? limit : NextPowerOfTwo(usedHeight);
        for (SPicture* picture : placed) picture->batch = static_cast<int>(batches.size());
        batches.push_back(batch);
    }

    TiXmlDocument batchXml;
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        const SBatch& batch = batches[b];
        std::vector<unsigned char> rgba(static_cast<std::size_t>(batch.width) * batch.height * 4, 0);
        TiXmlElement element("BATCH");
        element.SetAttribute("name", batch.name);
        element.SetAttribute("w", batch.width);
        element.SetAttribute("h", batch.height);
        std::vector<unsigned char> covered(static_cast<std::size_t>(batch.width) * batch.height, 0);
        for (const SPicture& picture : pictures) {
            if (picture.batch != static_cast<int>(b)) continue;
            for (unsigned y = 0; y < picture.height; ++y) {
                const std::size_t row = static_cast<std::size_t>(picture.y + y) * batch.width + picture.x;
                std::copy_n(&picture.rgba[static_cast<std::size_t>(y) * picture.width * 4], picture.width * 4,
                            &rgba[row * 4]);
                std::fill_n(&covered[row], picture.width, 1);
            }
            TiXmlElement item("ITEM");
            item.SetAttribute("id", picture.id);
            item.SetAttribute("left", picture.x);
            item.SetAttribute("top", picture.y);
            item.SetAttribute("right", picture.x + static_cast<int>(picture.width));
            item.SetAttribute("bottom", picture.y + static_cast<int>(picture.height));
            element.InsertEndChild(item);
        }
        batchXml.InsertEndChild(element);
        // The gaps between the items take the colour of the items beside them, so filtering at
        // an item's edge blends in no black; the items' own pixels stay as they are.
        tools::BleedColour(rgba, batch.width, batch.height, covered, 2);
        std::vector<unsigned char> png;
        if (lodepng::encode(png, rgba, static_cast<unsigned>(batch.width), static_cast<unsigned>(batch.height)) != 0)
            return Fail("cannot encode " + batch.name);
        files.emplace_back(batch.name, std::string(png.begin(), png.end()));
    }

    fs::create_directories(out, code);
    for (const auto& [name, bytes] : files) {
        if (!WriteBytes(out / name, bytes)) return Fail("cannot write " + (out / name).string());
    }
    if (!SaveDocument(batchXml, out / "batch.xml")) return Fail("cannot write " + (out / "batch.xml").string());
    if (!layoutPath.empty()) {
        TiXmlDocument layersXml;
        for (const SLayer& layer : layers) {
            TiXmlElement element("LAYER");
            element.SetAttribute("tex", layer.name);
            element.SetAttribute("x", static_cast<int>(layer.x));
            element.SetAttribute("y", static_cast<int>(layer.y));
            element.SetAttribute("w", static_cast<int>(layer.w));
            element.SetAttribute("h", static_cast<int>(layer.h));
            layersXml.InsertEndChild(element);
        }
        if (!SaveDocument(layersXml, out / "layers.xml")) return Fail("cannot write " + (out / "layers.xml").string());
    }
    std::printf("atlas_builder: %zu picture(s) in %zu batch picture(s) written into %s\n", pictures.size(),
                batches.size(), out.string().c_str());
    return 0;
}
