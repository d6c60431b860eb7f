/*
 * Checks the platform's random generator, with its fixed sequence per seed, its range and its
 * per-thread state, and CrtAtof, which reads a leading number independently of the locale.
 */
#include "platform/crt.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <thread>

TEST(CrtRandom, ReproducesTheWindowsGeneratorPerThread) {
    EXPECT_EQ(RAND_MAX, 32767);
    std::srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(std::rand(), value);

    std::srand(12345);
    const int first = std::rand();
    std::srand(12345);
    EXPECT_EQ(std::rand(), first);

    // A new thread starts from seed 1 whatever the main thread did.
    int other = -1;
    // Starts at -1, which rand cannot return, so 41 must come from the thread.
    std::thread([&] { other = std::rand(); }).join();
    EXPECT_EQ(other, 41);

    for (int i = 0; i < 1000; ++i) {
        const int value = std::rand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, RAND_MAX);
    }
}

TEST(CrtAtof, ParsesTheLongestPrefixWhateverTheLocale) {
    // A locale with a decimal comma must not change the result.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1.5", 1.5},   {"  -2.25xyz", -2.25}, {"3,5", 3.0},  {"+4e2", 400.0},
        {"abc", 0.0},   {"", 0.0},             {".25", 0.25}, {"1e400", HUGE_VAL},
        {"1e-400", 0.0}, {"-inf", -HUGE_VAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CrtAtof(c.text), c.value);
    }
    // Checked apart from the table because NaN never equals itself.
    EXPECT_TRUE(std::isnan(CrtAtof("nan")));
    EXPECT_EQ(CrtAtof(nullptr), 0.0);
    if (previous != nullptr) std::setlocale(LC_NUMERIC, "C");
}
