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
    if (time > keys_.back().time) return keys_.back().color;
    std::size_t next = 1;
    while (next + 1 < keys_.size() && keys_[next].time < time) ++next;
    const SKey& a = keys_[next - 1];
    const SKey& b = keys_[next];
    // Two keys at one time: the later one holds from that time on.
    const float span = b.time - a.time;
    const float fraction = span > 0.0f ? (time - a.time) / span : 1.0f;
    return TColor(Blend(a.color.r, b.color.r, fraction), Blend(a.color.g, b.color.g, fraction),
                  Blend(a.color.b, b.color.b, fraction), Blend(a.color.a, b.color.a, fraction));
}
