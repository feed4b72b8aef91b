#pragma once

#include <cstddef>
#include <memory_resource>

namespace corvane::yaml {

// Where document arenas get their memory. Small blocks come from the heap; large blocks
// are mapped on their own and, on Linux, offered transparent huge pages: a large document
// touches tens of megabytes of fresh memory, and taking that in 4 KiB page faults can cost
// more than parsing the text. Stateless and shared by all documents.
class ArenaMemory final : public std::pmr::memory_resource {
public:
    static ArenaMemory& instance();

    // Unmaps the large blocks this thread keeps from the documents it freed.
    static void releaseThreadBlocks();

    // Large blocks are mapped in whole multiples of this size; ask for a little less than a
    // multiple (the arena adds a few bytes of its own) to waste nothing.
    static constexpr std::size_t largeBlockUnit = std::size_t{2} * 1024 * 1024;

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace corvane::yaml
