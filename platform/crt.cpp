/*
 * Supplies Windows run-time behaviour on other systems: a small per-thread random generator, a
 * millisecond clock counted from process start, and text to double conversion that ignores the
 * locale. The clock reads a steady clock unless a replacement function is installed; an atomic
 * flag tells readers whether to take the lock that guards the replacement, so ordinary clock reads
 * take no lock. The three parts share no state.
 */
#include "platform/crt.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

// ---- rand / srand: the Windows generator, per thread, replacing the C library's ------------

namespace {
thread_local std::uint32_t randomState = 1;
}

extern "C" int rand(void) noexcept {
    // Unsigned arithmetic wraps at 32 bits, which is the modulus the generator needs. From seed 1
    // the state becomes 214013 + 2531011 = 2745024, and its bits from 16 up give 41 as the first
    // result.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7fff);
}

extern "C" void srand(unsigned int seed) noexcept { randomState = seed; }

// ---- Process clock -------------------------------------------------------------------------

namespace {

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

std::mutex& ClockSeamLock() {
    static std::mutex lock;
    return lock;
}

std::function<std::uint32_t()>& ClockSeam() {
    static std::function<std::uint32_t()> seam;
    return seam;
}

std::atomic<bool> clockSeamSet{false};

}  // namespace

std::uint32_t ProcessClockMs() {
    if (clockSeamSet.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(ClockSeamLock());
        // The replacement runs with the lock held, so it must not call back into this clock or its
        // setter. Testing it again covers a reset between the flag check and the lock.
        if (ClockSeam()) return ClockSeam()();
    }
    const auto elapsed = std::chrono::steady_clock::now() - processStart;
    // The cast wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SetProcessClockForTesting(std::function<std::uint32_t()> clock) {
    std::lock_guard<std::mutex> guard(ClockSeamLock());
    ClockSeam() = std::move(clock);
    clockSeamSet.store(static_cast<bool>(ClockSeam()), std::memory_order_release);
}

// ---- Numbers ----------------------------------------------------------------------------------

namespace {

bool StartsWithNoCase(const char* text, const char* word) {
    for (; *word != '\0'; ++text, ++word) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *word) return false;
    }
    return true;
}

}  // namespace

double CrtAtof(const char* text) {
    if (text == nullptr) return 0.0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    const char* p = text;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (StartsWithNoCase(p, "inf")) return negative ? -HUGE_VAL : HUGE_VAL;
    if (StartsWithNoCase(p, "nan")) return negative ? -NAN : NAN;
    // from_chars takes no leading "+"; it parses the longest valid decimal prefix.
    double value = 0.0;
    const char* end = p + std::strlen(p);
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow gives infinity and underflow zero, as strtod does.
        bool tiny = false;
        // The range error does not tell the two cases apart, so the exponent's sign decides:
        // 1e-400 gives 0, 1e400 gives infinity.
        for (const char* q = p; q < result.ptr; ++q) {
            if (*q == 'e' || *q == 'E') {
                tiny = q[1] == '-';
                break;
            }
        }
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}
