// Colour for the transparent pixels of a picture the tools write: a pixel that shows nothing
// still takes part in linear filtering, so a transparent black one draws a dark fringe around
// a soft or stretched shape. Each such pixel takes the mean colour of its coloured neighbours,
// ring by ring outwards from the shapes; its alpha stays as it is.
#pragma once

#include <cstddef>
#include <vector>

namespace tools {

// rgba: 8-bit RGBA rows of width x height. coloured[i] is 1 where pixel i's colour counts as it
// is; the others are given colours, up to `rings` pixels away from a coloured one.
inline void BleedColour(std::vector<unsigned char>& rgba, int width, int height, std::vector<unsigned char> coloured,
                        int rings) {
    for (int ring = 0; ring < rings; ++ring) {
        std::vector<unsigned char> next = coloured;
        bool changed = false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * width + x;
                if (coloured[i]) continue;
                int sum[3] = {0, 0, 0}, count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                        const std::size_t n = static_cast<std::size_t>(ny) * width + nx;
                        if (!coloured[n]) continue;
                        for (int c = 0; c < 3; ++c) sum[c] += rgba[n * 4 + c];
                        ++count;
                    }
                if (count == 0) continue;
                for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = static_cast<unsigned char>((sum[c] + count / 2) / count);
                next[i] = 1;
                changed = true;
            }
        coloured.swap(next);
        if (!changed) return;
    }
}

// The pixels whose alpha is not 0 count as coloured.
inline std::vector<unsigned char> VisiblePixels(const std::vector<unsigned char>& rgba) {
    std::vector<unsigned char> visible(rgba.size() / 4);
    for (std::size_t i = 0; i < visible.size(); ++i) visible[i] = rgba[i * 4 + 3] != 0 ? 1 : 0;
    return visible;
}

}  // namespace tools
