// The median of a benchmark's rounds: the middle value, the upper one of an even count; 0 for
// no rounds.
#pragma once

#include <algorithm>
#include <vector>

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
