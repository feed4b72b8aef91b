#include "core/yaml/internal/ArenaMemory.h"

#include <array>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#define CORVANE_YAML_MAPPED_BLOCKS 1
#else
#define CORVANE_YAML_MAPPED_BLOCKS 0
#endif

namespace corvane::yaml {

#if CORVANE_YAML_MAPPED_BLOCKS
namespace {

constexpr std::size_t unit = ArenaMemory::largeBlockUnit;

// Blocks from half a unit up are mapped; a unit's worth of page faults is what they save.
constexpr std::size_t smallestMappedBlock = unit / 2;

bool isMapped(std::size_t bytes, std::size_t alignment) { return bytes >= smallestMappedBlock && alignment <= unit; }

std::size_t roundUp(std::size_t value, std::size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// Maps `size` bytes (a multiple of the unit) at an address aligned to the unit, which a
// huge page needs.
void* mapAligned(std::size_t size) {
    const std::size_t reserved = size + unit;
    void* raw = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundUp(start, unit);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + reserved;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, size, MADV_HUGEPAGE);  // only a hint; plain pages work as well
    return block;
}

// Blocks of the documents freed last on this thread, for the next document: the pages of
// a kept block are already in place, so reusing it costs no page faults and no clearing.
// Kept blocks are handed to the kernel as free to take back whenever memory runs short.
// Each thread keeps its own, so no locking is needed.
class BlockCache {
public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache() {
        closed = true;
        release();
    }

    void release() {
        for (Block& block : blocks_) {
            if (block.address != nullptr) munmap(block.address, block.size);
            block = {};
        }
        held_ = 0;
    }

    // Set once the thread's cache is gone; documents freed after that (by objects that
    // outlive it) unmap their blocks at once. Trivially destructible, so always readable.
    static thread_local bool closed;

    void* take(std::size_t size) {
        for (Block& block : blocks_) {
            if (block.address != nullptr && block.size == size) {
                void* address = block.address;
                block = {};
                held_ -= size;
                return address;
            }
        }
        return nullptr;
    }

    bool keep(void* address, std::size_t size) {
        if (held_ + size > limit) return false;
        for (Block& block : blocks_) {
            if (block.address != nullptr) continue;
#ifdef MADV_FREE
            madvise(address, size, MADV_FREE);
#endif
            block = {address, size};
            held_ += size;
            return true;
        }
        return false;
    }

private:
    struct Block {
        void* address = nullptr;
        std::size_t size = 0;
    };

    static constexpr std::size_t limit = 64 * unit;

    std::array<Block, 16> blocks_{};
    std::size_t held_ = 0;
};

thread_local bool BlockCache::closed = false;
thread_local BlockCache blockCache;

}  // namespace
#endif

void ArenaMemory::releaseThreadBlocks() {
#if CORVANE_YAML_MAPPED_BLOCKS
    if (!BlockCache::closed) blockCache.release();
#endif
}

ArenaMemory& ArenaMemory::instance() {
    static ArenaMemory memory;
    return memory;
}

void* ArenaMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
#if CORVANE_YAML_MAPPED_BLOCKS
    if (isMapped(bytes, alignment)) {
        const std::size_t size = roundUp(bytes, unit);
        if (!BlockCache::closed) {
            if (void* kept = blockCache.take(size)) return kept;
        }
        return mapAligned(size);
    }
#endif
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
}

void ArenaMemory::do_deallocate(void* block, std::size_t bytes, std::size_t alignment) {
#if CORVANE_YAML_MAPPED_BLOCKS
    if (isMapped(bytes, alignment)) {
        const std::size_t size = roundUp(bytes, unit);
        if (BlockCache::closed || !blockCache.keep(block, size)) munmap(block, size);
        return;
    }
#endif
    std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
}

}  // namespace corvane::yaml
