#pragma once

namespace corvane {

// Gives the free memory of every heap of the process back to the system. The C library keeps
// freed memory for reuse, and the heap of a large deck's load (held by huge pages, whose freed
// parts it never returns by itself) would otherwise keep what the load needed only for a while.
// Costs a walk over the free memory: call it after such work, not on a hot path. Where the C
// library cannot do it, nothing changes.
void returnFreeHeapToSystem();

}  // namespace corvane
