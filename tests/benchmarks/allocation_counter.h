// The C++ allocations (operator new) a benchmark program has made so far. Linking
// allocation_counter.cpp into a program replaces its global allocation functions with counting
// ones, so each benchmark can report the allocations of a frame.
#pragma once

#include <cstdint>

std::int64_t AllocationCount();
