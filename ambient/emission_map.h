// Emission maps: small binary grids laid over a rectangle of the screen that shape particle
// effects. A grey-level map gives the spawn points of the "extended_img" gizmo (brighter cells
// are picked more often); a direction map steers each particle towards its cell's target; a
// grey-level scale map is kept by a system and sampled by nothing yet.
//
// File (size-prefixed, little-endian): u32 byte count, then six signed 16-bit words x0, x1, y0,
// y1, w, h, then the cells row by row: one byte per cell (grey levels) or two signed 16-bit
// values cx, cy per cell (directions, a target measured in cells).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/vector.h"

// trunc(f), plus 1 when f - trunc(f) is at least 0.5 (negative values are only truncated).
int RoundHalfUp(float f);

// The header of a map file, with the cell bytes that follow it.
struct SEmissionMapHeader {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0, w = 0, h = 0;
};

class CEmissionMap {
public:
    virtual ~CEmissionMap() = default;
    // A grey-level map from the file ("\" separators allowed); null when the file cannot be
    // read, its grid is empty or its cells are cut short.
    static std::unique_ptr<CEmissionMap> Load(const std::string& path);

    std::uint8_t Cell(int column, int row) const { return cells_[static_cast<std::size_t>(row) * w_ + column]; }
    int GetX0() const { return x0_; }
    int GetX1() const { return x1_; }
    int GetY0() const { return y0_; }
    int GetY1() const { return y1_; }
    int GetColumns() const { return w_; }
    int GetRows() const { return h_; }

protected:
    CEmissionMap() = default;
    bool Read(const std::string& path);

    std::vector<std::uint8_t> cells_;
    int x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0, w_ = 0, h_ = 0;
};

// A grey-level map turned into spawn points grouped by level.
class CEmissionPointMap : public CEmissionMap {
public:
    static std::unique_ptr<CEmissionPointMap> Load(const std::string& path);

    // A point whose level is at least a randomly drawn level (the brightest point when none
    // reaches it), both coordinates truncated; (-1, -1), the mark for no point, when the map has
    // no cell above level 0.
    TVec2 RandomPoint() const;
    const std::vector<TVec2>& GetPoints() const { return points_; }

private:
    CEmissionPointMap() = default;
    void BuildPoints();

    std::vector<TVec2> points_;
    std::uint32_t firstIndex_[256] = {};  // by level 1..255: the first point of that level
};

class CEmissionDirMap {
public:
    static std::unique_ptr<CEmissionDirMap> Load(const std::string& path);

    // The screen target of the cell under the point; points outside the map use the nearest
    // edge cell.
    TVec2 Lookup(const TVec2& point) const;

private:
    CEmissionDirMap() = default;

    std::vector<TVec2> cells_;
    int x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0, w_ = 0, h_ = 0;
};

class CEmissionScaleMap : public CEmissionMap {
public:
    static std::unique_ptr<CEmissionScaleMap> Load(const std::string& path);

    // The bilinear level under the point, 0..1; outside the map the edge cells.
    float Sample(float px, float py) const;

private:
    CEmissionScaleMap() = default;
};
