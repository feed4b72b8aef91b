#include "host/platform/process/HugePageHeap.h"

#include "tests/support/OwnAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace corvane {
namespace {

// The flags of the memory mapping that holds `address` ("rd wr mr … hg"), empty when none does.
// Unused where the test skips.
[[maybe_unused]] std::string mappingFlags(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= wanted && wanted < end;
        } else if (inside && line.starts_with("VmFlags:")) {
            return line.substr(8) + " ";
        }
    }
    return {};
}

TEST(HugePageHeap, BlocksAllocatedAfterwardsLieInMemoryOfferedHugePages) {
#if defined(CORVANE_OWN_ALLOCATOR) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizer's allocator or a C library other than glibc keeps its own heap";
#else
    constexpr std::size_t megabyte = 1024 * 1024;
    // Larger than any free block a test program's heap holds, smaller than the offered range.
    void* volatile before = std::malloc(megabyte);
    EXPECT_EQ(mappingFlags(before).find(" hg "), std::string::npos) << mappingFlags(before);
    std::free(before);

    offerHugePagesToHeap(16 * megabyte);
    // The heap's top up to the next huge page boundary stays as it was: the block's end counts.
    char* volatile after = static_cast<char*>(std::malloc(4 * megabyte));
    EXPECT_NE(mappingFlags(after + 4 * megabyte - 1).find(" hg "), std::string::npos)
        << mappingFlags(after + 4 * megabyte - 1);
    std::free(after);
#endif
}

}  // namespace
}  // namespace corvane
