// TColorTrack: colours by time, read with each channel interpolated in straight lines between
// the surrounding keys. Clip parts keep their colour keys in one.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/color.h"

class TColorTrack {
public:
    // Appends the key, keeping the keys sorted by time (after keys of equal time).
    void AddKey(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha, float time);
    // The first key's colour at or before the first key time, the last key's after the last key
    // time, otherwise each channel interpolated from the last key at or before the time to the
    // first key after it and truncated: of keys that share a time, the last holds at that time.
    // Opaque black without keys.
    TColor GetColor(float time) const;

    bool IsEmpty() const { return keys_.empty(); }
    void Clear() { keys_.clear(); }

private:
    struct SKey {
        TColor color;
        float time;
    };
    std::vector<SKey> keys_;
};
