#include "host/platform/process/HugePageHeap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace corvane {

void offerHugePagesToHeap(std::size_t bytes) {
#if defined(__GLIBC__)
    // glibc maps blocks above its threshold on their own; freeing one of up to 32 MiB raises
    // the threshold to its size and lets that much free memory stay at the heap's top.
    constexpr std::size_t largestThreshold = std::size_t{32} * 1024 * 1024;
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} * 1024 * 1024;
    constexpr std::size_t mappingOverhead = std::size_t{64} * 1024;
    bytes = std::min(bytes, largestThreshold);
    if (bytes < 2 * hugePage) return;
    // Through a volatile pointer: a block freed unused may be left out by the compiler.
    void* volatile large = std::malloc(bytes - mappingOverhead);
    std::free(large);
    // Now a block a little smaller comes from the heap, which grows to hold it; freed, it stays
    // there as the free top that the next allocations take from.
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile block = std::malloc(bytes - hugePage);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(block);
    const std::uintptr_t start = (before + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = after & ~(hugePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // a hint only
#else
    (void)bytes;
#endif
}

}  // namespace corvane
