#pragma once

// CORVANE_OWN_ALLOCATOR is defined when a sanitizer's allocator stands in for the C library's:
// it keeps a heap of its own, which tests of the C library's heap cannot reach.
#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define CORVANE_OWN_ALLOCATOR 1
#endif
#endif
