#pragma once

#include <cstddef>

namespace corvane {

// Makes the heap's next `bytes` of growth memory that the kernel may back with huge pages.
// Loading a large deck allocates tens of thousands of small records, and taking their memory
// in 4 KiB page faults costs more than decoding them (several microseconds a fault, far more
// in a virtual machine); huge pages take a fault per 2 MiB. Call once, first thing in main,
// before the heap holds much. Where the C library or the kernel cannot do it, nothing changes.
//
// It does so as a large buffer would: one of `bytes` is allocated and freed, which has the C
// library serve blocks up to that size from the heap from then on and keep that much free
// heap instead of returning it at once; at most 32 MiB count.
void offerHugePagesToHeap(std::size_t bytes);

}  // namespace corvane
