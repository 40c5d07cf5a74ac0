#include "tests/support/test_seed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/command_line.h"

unsigned TestSeed() {
    const char* given = std::getenv("TAPORA_TEST_SEED");
    if (given != nullptr && *given != 0) {
        long long seed = 0;
        if (ParseNumber(given, 0, 0xFFFFFFFFLL, seed)) return static_cast<unsigned>(seed);
        ADD_FAILURE() << "TAPORA_TEST_SEED is not a number of 32 bits: \"" << given << "\"";
    }
    return std::random_device()();
}

std::string SeedTrace(unsigned seed) {
    return "seed " + std::to_string(seed) + " (TAPORA_TEST_SEED=" + std::to_string(seed) + " replays it)";
}
