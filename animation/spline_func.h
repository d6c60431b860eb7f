// TSplineFunc<V>: a curve through key points (time, value, tension) over float or TVec2, read
// either as straight lines between the key points or as a cubic Hermite curve whose tangents
// come from the neighbouring key points and the tension.
#pragma once

#include <vector>

#include "foundation/vector.h"

namespace spline_detail {

inline bool SameValue(float a, float b) { return a == b; }
inline bool SameValue(const TVec2& a, const TVec2& b) { return a.x == b.x && a.y == b.y; }

}  // namespace spline_detail

template <typename V>
class TSplineFunc {
public:
    struct SKey {
        SKey() = default;
        SKey(float t_, const V& value_, float k_) : t(t_), value(value_), k(k_) {}
        float t = 0.0f;
        V value{};
        float k = 0.5f;  // tension: 0 takes the backward difference, 1 the forward one
    };

    virtual ~TSplineFunc() = default;

    // Inserts in time order, after key points of equal time. Returns the index of the new key
    // point, or -1 when it went to the end.
    int AddKey(float t, const V& value, float k) {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i].t > t) {
                keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(i), SKey(t, value, k));
                return static_cast<int>(i);
            }
        }
        keys_.push_back(SKey(t, value, k));
        return -1;
    }

    // Removes every key point; the cyclic flag stays.
    void Clear() { keys_.clear(); }

    float GetEndTime() const { return keys_.empty() ? 0.0f : keys_.back().t; }

    // The smallest i >= 1 with time <= keys[i].t. Past the last key point (or with fewer than two
    // key points): 0 for a cyclic curve, which then reads its closing segment, else -1. A time
    // before the first key point falls in segment 1, extended backwards.
    int FindSegment(float time) const {
        for (std::size_t i = 1; i < keys_.size(); ++i) {
            if (time <= keys_[i].t) return static_cast<int>(i);
        }
        return cyclic_ ? 0 : -1;
    }

    // The tangent at an inner key point, blended from the differences to its neighbours by its
    // tension; zero at the first and last key points and outside the vector. Differences are
    // per key point, not per second.
    V GetTangent(int index) const {
        const int n = static_cast<int>(keys_.size());
        if (index <= 0 || index >= n - 1) return V{};
        const V d1 = keys_[index].value - keys_[index - 1].value;
        const V d2 = keys_[index + 1].value - keys_[index].value;
        return d1 + (d2 - d1) * keys_[index].k;
    }

    // The smooth reading.
    V Evaluate(float time) const {
        const int i = FindSegment(time);
        if (i < 0) return keys_.empty() ? V{} : keys_.back().value;
        if (keys_.empty()) return V{};
        const int i0 = i > 0 ? i - 1 : static_cast<int>(keys_.size()) - 1;
        const SKey& p0 = keys_[i0];
        const SKey& p1 = keys_[i];
        if (spline_detail::SameValue(p0.value, p1.value)) return p1.value;
        const V m0 = GetTangent(i0);
        const V m1 = GetTangent(i);
        const float h = (time - p0.t) / (p1.t - p0.t);
        const float h2 = h * h;
        const float h3 = h2 * h;
        return p0.value + (p0.value * 2.0f - p1.value * 2.0f + m0 + m1) * h3 +
               (p0.value * -3.0f + p1.value * 3.0f - m0 * 2.0f - m1) * h2 + m0 * h;
    }

    // The straight-line reading. Past the end of a cyclic curve it reads the closing segment
    // (last key point to first) with the same parameter as the smooth reading, so the value stays
    // near the last key point until the caller wraps its time.
    V EvaluateLinear(float time) const {
        const int i = FindSegment(time);
        if (i < 0) return keys_.empty() ? V{} : keys_.back().value;
        if (keys_.empty()) return V{};
        const int i0 = i > 0 ? i - 1 : static_cast<int>(keys_.size()) - 1;
        const SKey& p0 = keys_[i0];
        const SKey& p1 = keys_[i];
        if (spline_detail::SameValue(p0.value, p1.value)) return p1.value;
        return p0.value + (p1.value - p0.value) * ((time - p0.t) / (p1.t - p0.t));
    }

    bool IsCyclic() const { return cyclic_; }
    void SetCyclic(bool cyclic) { cyclic_ = cyclic; }

    // For code that builds or reshapes curves at run time; new key points go through AddKey.
    std::vector<SKey>& GetKeys() { return keys_; }
    const std::vector<SKey>& GetKeys() const { return keys_; }

private:
    std::vector<SKey> keys_;
    bool cyclic_ = false;
};
