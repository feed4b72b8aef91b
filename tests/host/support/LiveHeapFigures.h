#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(CORVANE_ADDRESS_SANITIZER)
#define CORVANE_ADDRESS_SANITIZER 1
#endif

namespace corvane::host_test {

// What a process built with AddressSanitizer holds on its heap, in a small file that the process
// maps and keeps current and that a test maps and reads. Under AddressSanitizer freed memory waits
// in a quarantine before it is used again or given back, so the resident size counts what a
// process allocated rather than what it holds; the live heap is what the sanitizer's allocator
// counts as allocated and not yet freed.
class LiveHeapFigures {
public:
    struct Figures {
        std::atomic<std::uint64_t> liveBytes;
        std::atomic<std::uint64_t> peakBytes;
    };
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "shared between processes");

    // Maps the file at `path`, which is made (zeroed) when it does not exist.
    explicit LiveHeapFigures(const std::string& path) {
        const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (file < 0) return;
        if (::ftruncate(file, sizeof(Figures)) == 0) {
            void* mapped = ::mmap(nullptr, sizeof(Figures), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
            if (mapped != MAP_FAILED) figures_ = static_cast<Figures*>(mapped);
        }
        ::close(file);
    }
    ~LiveHeapFigures() {
        if (figures_) ::munmap(figures_, sizeof(Figures));
    }
    LiveHeapFigures(const LiveHeapFigures&) = delete;
    LiveHeapFigures& operator=(const LiveHeapFigures&) = delete;

    bool mapped() const { return figures_ != nullptr; }
    std::uint64_t liveBytes() const { return figures_ ? figures_->liveBytes.load() : 0; }
    std::uint64_t peakBytes() const { return figures_ ? figures_->peakBytes.load() : 0; }

    // The holding process notes its live heap now.
    void note(std::uint64_t liveBytes) {
        if (!figures_) return;
        figures_->liveBytes.store(liveBytes);
        std::uint64_t peak = figures_->peakBytes.load();
        while (peak < liveBytes && !figures_->peakBytes.compare_exchange_weak(peak, liveBytes)) {
        }
    }
    // The peak starts again from the live heap now.
    void resetPeak() {
        if (figures_) figures_->peakBytes.store(figures_->liveBytes.load());
    }

private:
    Figures* figures_ = nullptr;
};

}  // namespace corvane::host_test
