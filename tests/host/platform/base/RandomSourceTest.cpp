/*
 * Checks that equal seeds give equal first draws, that the system source does not keep repeating
 * one value, and that uniform() stays below its bound.
 */
#include "host/platform/base/RandomSource.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace corvane {
namespace {

TEST(RandomSourceTest, SequenceIsReproducibleAndSystemSourceVaries) {
    SequenceRandomSource first(7);
    SequenceRandomSource second(7);
    EXPECT_EQ(first(), second());

    SystemRandomSource system;
    std::set<std::uint32_t> draws;
    for (int i = 0; i < 8; ++i) draws.insert(system());
    // The set drops duplicates, so two different draws among eight are enough.
    EXPECT_GT(draws.size(), 1u);
}

TEST(RandomSourceTest, UniformStaysBelowItsBound) {
    SequenceRandomSource random;
    for (int i = 0; i < 1000; ++i) EXPECT_LT(random.uniform(6), 6u);
}

}  // namespace
}  // namespace corvane
