#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace corvane {

// The number of bytes both texts start with. Whole blocks are compared with memcmp first: the
// texts compared are a deck before and after an edit, megabytes long and different in a few
// lines.
inline std::size_t commonPrefix(std::string_view a, std::string_view b) {
    constexpr std::size_t block = 4096;
    const std::size_t most = std::min(a.size(), b.size());
    std::size_t common = 0;
    while (common + block <= most && std::memcmp(a.data() + common, b.data() + common, block) == 0) common += block;
    while (common < most && a[common] == b[common]) ++common;
    return common;
}

// The number of bytes both texts end with, compared from their ends as commonPrefix compares
// from their starts.
inline std::size_t commonSuffix(std::string_view a, std::string_view b) {
    constexpr std::size_t block = 4096;
    const std::size_t most = std::min(a.size(), b.size());
    std::size_t common = 0;
    while (common + block <= most &&
           std::memcmp(a.data() + a.size() - common - block, b.data() + b.size() - common - block, block) == 0) {
        common += block;
    }
    while (common < most && a[a.size() - 1 - common] == b[b.size() - 1 - common]) ++common;
    return common;
}

}  // namespace corvane
