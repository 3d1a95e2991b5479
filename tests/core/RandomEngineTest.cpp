// The shared generator: one object, seeded once.
#include <gtest/gtest.h>

#include <random>

#include "core/RandomEngine.h"

TEST(RandomEngine, EveryCallGivesTheSameGeneratorWithoutReseeding) {
    std::mt19937& first = mosaic::RandomEngine::shared();
    EXPECT_EQ(&first, &mosaic::RandomEngine::shared());
    // A copy continues the same sequence only if later calls do not seed
    // the shared generator again.
    std::mt19937 copy = first;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(copy(), mosaic::RandomEngine::shared()());
    }
}
