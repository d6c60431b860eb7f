// The pieces of the Windows C run-time library whose behaviour the engine relies on and that
// differ on Linux: the random generator, the process clock and number parsing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>

// ---- rand / srand --------------------------------------------------------------------------
// The platform layer replaces the C library's rand and srand for the whole process with the
// Windows generator: state = state * 214013 + 2531011, result = bits 16 to 30 of the state,
// RAND_MAX 32767, seed 1 until srand is called. As on Windows the state is per thread.
// (Declared by <cstdlib>; defined in platform/crt.cpp.)
#undef RAND_MAX
#define RAND_MAX 32767

// ---- Process clock ---------------------------------------------------------------------------
// Milliseconds of a monotonic wall clock since process start: what the Windows C library's
// clock() counts (on Linux clock() counts CPU time, which stalls while the process sleeps).
std::uint32_t ProcessClockMs();

// Test seam: replaces the clock for the whole process until reset with an empty function.
void SetProcessClockForTesting(std::function<std::uint32_t()> clock);

// ---- Numbers ---------------------------------------------------------------------------------
// atof with the "C" locale whatever the process locale is: leading white space, an optional
// sign, digits with an optional "." fraction and exponent, "inf" and "nan"; the longest valid
// prefix is converted, and a text that starts with no number gives 0.
double CrtAtof(const char* text);
