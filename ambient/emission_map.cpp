/*
 * Loads small screen-space grids from binary files and answers queries on them: a random spawn
 * point, a steering target or a blended level. Each loader goes through ReadMapFile for the header
 * and then checks that the cells are complete, so callers get a whole map or null. The grey-level
 * maps share CEmissionMap::Read, and the point map groups its cells by level once at load. The
 * direction map has its own cell format and fills its own fields.
 */
#include "ambient/emission_map.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/binary.h"
#include "foundation/random.h"
#include "foundation/utilities.h"

namespace {

int Clamp(int value, int lo, int hi) { return value < lo ? lo : value > hi ? hi : value; }

std::int16_t Short(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// Reads the file's data block and its header; false when the file cannot be opened, the header
// is cut short or the grid has no cell.
bool ReadMapFile(const std::string& name, SBinary& data, SEmissionMapHeader& header) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    // The size test covers the six header words read below, and it also keeps the callers'
    // GetSize() - 12 from wrapping below zero.
    if (!data.LoadFromFile(MapFilePath(path), true) || data.GetSize() < 12) return false;
    const std::uint8_t* p = data.GetData();
    header.x0 = Short(p);
    header.x1 = Short(p + 2);
    header.y0 = Short(p + 4);
    header.y1 = Short(p + 6);
    header.w = Short(p + 8);
    header.h = Short(p + 10);
    // Positive sizes matter later: BuildPoints divides by them, and the lookups clamp to w_ - 1
    // and h_ - 1.
    return header.w > 0 && header.h > 0;
}

}  // namespace

int RoundHalfUp(float f) {
    const int whole = TruncToInt(f);
    if (std::isfinite(f) && f - static_cast<float>(whole) >= 0.5f && whole < std::numeric_limits<int>::max())
        return whole + 1;
    return whole;
}

// ---- CEmissionMap ----------------------------------------------------------------------------

bool CEmissionMap::Read(const std::string& path) {
    SBinary data;
    SEmissionMapHeader header;
    if (!ReadMapFile(path, data, header)) return false;
    const std::size_t count = static_cast<std::size_t>(header.w) * static_cast<std::size_t>(header.h);
    // Fields are written only after this test, so a failed read leaves the object as it was. Bytes
    // past the last cell are ignored.
    if (data.GetSize() - 12 < count) return false;
    x0_ = header.x0;
    x1_ = header.x1;
    y0_ = header.y0;
    y1_ = header.y1;
    w_ = header.w;
    h_ = header.h;
    cells_.assign(data.GetData() + 12, data.GetData() + 12 + count);
    return true;
}

std::unique_ptr<CEmissionMap> CEmissionMap::Load(const std::string& path) {
    std::unique_ptr<CEmissionMap> map(new CEmissionMap());
    if (!map->Read(path)) return nullptr;
    return map;
}

// ---- CEmissionPointMap -----------------------------------------------------------------------

std::unique_ptr<CEmissionPointMap> CEmissionPointMap::Load(const std::string& path) {
    std::unique_ptr<CEmissionPointMap> map(new CEmissionPointMap());
    if (!map->Read(path)) return nullptr;
    map->BuildPoints();
    return map;
}

// Groups the cells by level, then lays the groups end to end in points_, darkest first. Each
// firstIndex_ entry is the number of stored points below that level: with three points at level 10
// and two at 200, it is 0 for levels 1 to 10, 3 for 11 to 200 and 5 above. Level 0 is left out, so
// those cells never spawn.
void CEmissionPointMap::BuildPoints() {
    std::vector<TVec2> byLevel[256];
    for (int i = 0; i < w_; ++i) {
        for (int j = 0; j < h_; ++j) {
            // Multiplying before dividing keeps the precision: with x0 = 0, x1 = 800 and w = 200,
            // column 3 lands at 2400 / 200 = 12. The product of 16-bit header values still fits an
            // int.
            const int x = x0_ + (x1_ - x0_) * i / w_;
            const int y = y0_ + (y1_ - y0_) * j / h_;
            byLevel[Cell(i, j)].emplace_back(static_cast<float>(x), static_cast<float>(y));
        }
    }
    points_.clear();
    for (int level = 1; level <= 255; ++level) {
        firstIndex_[level] = static_cast<std::uint32_t>(points_.size());
        points_.insert(points_.end(), byLevel[level].begin(), byLevel[level].end());
    }
}

TVec2 CEmissionPointMap::RandomPoint() const {
    // Points at or above the drawn level are candidates, so bright cells qualify for more draws. A
    // unit draw of 0.5 gives 129.5, so level 129.
    int level = TruncToInt(RandomUnit() * 257.0f + 1.0f);
    if (level > 255) level = 255;
    const std::uint32_t first = firstIndex_[level];
    const std::uint32_t n = static_cast<std::uint32_t>(points_.size());
    // Must come before the arithmetic below, where n - 1 would wrap on an empty list.
    if (n == 0) return TVec2(-1.0f, -1.0f);
    // With no point at or above the drawn level the span wraps to a huge unsigned value, and the
    // index lands on the last (brightest) point.
    const std::uint32_t span = n - first - 1;
    const double pick = static_cast<double>(span) * std::rand() / 32767.0 + first;
    std::uint64_t index = pick <= 0.0 ? 0 : static_cast<std::uint64_t>(pick);
    // When the drawn level is above every point, first equals n and even a rand() of 0 gives a
    // pick of n; this brings it back to the last point.
    if (index >= n) index = n - 1;
    const TVec2& point = points_[index];
    return TVec2(std::trunc(point.x), std::trunc(point.y));
}

// ---- CEmissionDirMap -------------------------------------------------------------------------

std::unique_ptr<CEmissionDirMap> CEmissionDirMap::Load(const std::string& path) {
    SBinary data;
    SEmissionMapHeader header;
    if (!ReadMapFile(path, data, header)) return nullptr;
    const std::size_t count = static_cast<std::size_t>(header.w) * static_cast<std::size_t>(header.h);
    if ((data.GetSize() - 12) / 4 < count) return nullptr;
    std::unique_ptr<CEmissionDirMap> map(new CEmissionDirMap());
    map->x0_ = header.x0;
    map->x1_ = header.x1;
    map->y0_ = header.y0;
    map->y1_ = header.y1;
    map->w_ = header.w;
    map->h_ = header.h;
    map->cells_.resize(count);
    const std::uint8_t* p = data.GetData() + 12;
    for (std::size_t k = 0; k < count; ++k, p += 4)
        map->cells_[k] = TVec2(static_cast<float>(Short(p)), static_cast<float>(Short(p + 2)));
    return map;
}

TVec2 CEmissionDirMap::Lookup(const TVec2& point) const {
    const float fw = static_cast<float>(w_), fh = static_cast<float>(h_);
    const float spanX = static_cast<float>(x1_ - x0_), spanY = static_cast<float>(y1_ - y0_);
    // Rounds to the nearest column instead of truncating: on a map from 0 to 800 with 8 columns, x
    // = 160 gives 1.6 and so column 2.
    const int c = Clamp(RoundHalfUp((point.x - static_cast<float>(x0_)) * fw / spanX), 0, w_ - 1);
    const int r = Clamp(RoundHalfUp((point.y - static_cast<float>(y0_)) * fh / spanY), 0, h_ - 1);
    const TVec2& cell = cells_[static_cast<std::size_t>(r) * w_ + c];
    return TVec2(static_cast<float>(x0_) + spanX * cell.x / fw, static_cast<float>(y0_) + spanY * cell.y / fh);
}

// ---- CEmissionScaleMap -----------------------------------------------------------------------

std::unique_ptr<CEmissionScaleMap> CEmissionScaleMap::Load(const std::string& path) {
    std::unique_ptr<CEmissionScaleMap> map(new CEmissionScaleMap());
    if (!map->Read(path)) return nullptr;
    return map;
}

float CEmissionScaleMap::Sample(float px, float py) const {
    const float fx = (px - static_cast<float>(x0_)) * static_cast<float>(w_) / static_cast<float>(x1_ - x0_);
    const float fy = (py - static_cast<float>(y0_)) * static_cast<float>(h_) / static_cast<float>(y1_ - y0_);
    // Truncates, unlike Lookup, because the fraction left over is the blend weight towards the
    // next cell.
    const int c = Clamp(TruncToInt(fx), 0, w_ - 1);
    const int r = Clamp(TruncToInt(fy), 0, h_ - 1);
    const int c1 = c + 1 < w_ ? c + 1 : c;
    const int r1 = r + 1 < h_ ? r + 1 : r;
    // The weights stay within the cell, so points off the map read the edge cells instead of
    // extrapolating past a byte.
    const auto weight = [](float f, int cell) {
        const float t = f - static_cast<float>(cell);
        return !(t > 0.0f) ? 0.0f : t > 1.0f ? 1.0f : t;
    };
    const float tx = weight(fx, c);
    const float ty = weight(fy, r);
    const auto lerp = [](int a, int b, float t) {
        return static_cast<std::uint8_t>(TruncToInt(static_cast<float>(a) + static_cast<float>(b - a) * t));
    };
    // Blends along x in two rows, then along y, dropping the fraction each time: 100 and 200 at tx
    // = 0.5 give 150, and 150 over 50 at ty = 0.5 gives 100, returned as about 0.39.
    const std::uint8_t top = lerp(Cell(c, r), Cell(c1, r), tx);
    const std::uint8_t bottom = lerp(Cell(c, r1), Cell(c1, r1), tx);
    return static_cast<float>(lerp(top, bottom, ty)) / 255.0f;
}
