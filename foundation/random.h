// The engine's random fractions, drawn from the C library's generator (RAND_MAX 32767).
#pragma once

#include <cstdlib>

// rand() / 32767: a fraction from 0 to 1, both ends included.
inline float RandomUnit() { return static_cast<float>(std::rand()) / 32767.0f; }
