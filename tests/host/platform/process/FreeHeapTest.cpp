#include "host/platform/process/FreeHeap.h"

#include "tests/support/OwnAllocator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace corvane {
namespace {

// The process's resident memory, in bytes. Unused where the test skips.
[[maybe_unused]] std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

TEST(FreeHeap, FreedBlocksBelowALiveOneLeaveResidentMemory) {
#if defined(CORVANE_OWN_ALLOCATOR) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizer's allocator or a C library other than glibc keeps its own heap";
#else
    // Many small records, as a load makes, the last of which stays alive: the freed ones lie
    // below it, where the C library does not return them by itself.
    constexpr std::size_t records = 32 * 1024;
    constexpr std::size_t recordSize = 1000;
    std::vector<void*> blocks;
    blocks.reserve(records);
    for (std::size_t index = 0; index < records; ++index) {
        void* block = std::malloc(recordSize);
        std::memset(block, 1, recordSize);
        blocks.push_back(block);
    }
    void* volatile alive = blocks.back();
    blocks.pop_back();
    for (void* block : blocks) std::free(block);
    const std::int64_t before = residentBytes();

    returnFreeHeapToSystem();

    // Most of the 32 MB are given back; a little stays in partly used pages.
    EXPECT_LT(residentBytes(), before - std::int64_t{16} * 1024 * 1024);
    std::free(alive);
#endif
}

}  // namespace
}  // namespace corvane
