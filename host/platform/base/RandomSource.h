#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace corvane {

// Random bytes for nonces, codes and new item ids. It also serves as a uniform random bit
// generator, so the core's id helpers can draw from it.
class RandomSource {
public:
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }

    virtual ~RandomSource() = default;

    virtual void fill(std::span<std::byte> out) = 0;

    result_type operator()();
    // A uniformly drawn number in [0, bound); bound must be above zero.
    std::uint64_t uniform(std::uint64_t bound);
};

// The operating system's cryptographically secure generator.
class SystemRandomSource final : public RandomSource {
public:
    void fill(std::span<std::byte> out) override;
};

// A reproducible generator for tests: the bytes of a simple counter-seeded sequence.
class SequenceRandomSource final : public RandomSource {
public:
    explicit SequenceRandomSource(std::uint64_t seed = 1) : state_(seed) {}
    void fill(std::span<std::byte> out) override;

private:
    std::uint64_t state_;
};

}  // namespace corvane
