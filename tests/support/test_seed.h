// Seeds for tests that make random choices, so that a failing run can be run
// again with the same choices: TAPORA_TEST_SEED=N replays seed N.
#pragma once
#include <string>

// TAPORA_TEST_SEED when it is set (a decimal or 0x number that fits 32 bits),
// else a fresh seed from the system. A value that is no such number fails the
// test that asks, and gives a fresh seed.
unsigned TestSeed();

// What to SCOPED_TRACE, so a failure names the seed and how to replay it.
std::string SeedTrace(unsigned seed);
