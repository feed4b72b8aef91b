#include "host/platform/base/RandomSource.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace corvane {

RandomSource::result_type RandomSource::operator()() {
    std::byte bytes[sizeof(result_type)];
    fill(bytes);
    result_type value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint64_t RandomSource::uniform(std::uint64_t bound) {
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % bound;
    for (;;) {
        std::byte bytes[sizeof(std::uint64_t)];
        fill(bytes);
        std::uint64_t value;
        std::memcpy(&value, bytes, sizeof value);
        if (value < limit) return value % bound;
    }
}

void SystemRandomSource::fill(std::span<std::byte> out) {
    while (!out.empty()) {
        const ssize_t got = getrandom(out.data(), out.size(), 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // The kernel's generator does not fail once the system has booted; going on
            // without randomness would be worse than stopping.
            throw std::runtime_error("getrandom failed");
        }
        out = out.subspan(static_cast<std::size_t>(got));
    }
}

void SequenceRandomSource::fill(std::span<std::byte> out) {
    for (auto& byte : out) {
        // splitmix64 step per byte: reproducible and well spread.
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        byte = static_cast<std::byte>((z ^ (z >> 31)) & 0xff);
    }
}

}  // namespace corvane
