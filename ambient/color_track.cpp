#include "ambient/color_track.h"

#include <cmath>

void TColorTrack::AddKey(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha, float time) {
    auto position = keys_.begin();
    while (position != keys_.end() && position->time <= time) ++position;
    keys_.insert(position, SKey{TColor(red, green, blue, alpha), time});
}

namespace {

std::uint8_t Blend(std::uint8_t from, std::uint8_t to, float fraction) {
    const float value = std::trunc(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * fraction);
    if (!(value > 0.0f)) return 0;
    return value >= 255.0f ? 255 : static_cast<std::uint8_t>(value);
}

}  // namespace

TColor TColorTrack::GetColor(float time) const {
    if (keys_.empty()) return TColor(0, 0, 0, 255);
    if (time <= keys_.front().time) return keys_.front().color;
    // From the last key at or before the time (of keys that share a time, the last holds at
    // that time) to the first key after it.
    std::size_t at = 0;
    while (at + 1 < keys_.size() && keys_[at + 1].time <= time) ++at;
    if (at + 1 == keys_.size()) return keys_.back().color;
    const SKey& a = keys_[at];
    const SKey& b = keys_[at + 1];
    const float fraction = (time - a.time) / (b.time - a.time);
    return TColor(Blend(a.color.r, b.color.r, fraction), Blend(a.color.g, b.color.g, fraction),
                  Blend(a.color.b, b.color.b, fraction), Blend(a.color.a, b.color.a, fraction));
}
