#pragma once
// The bytes the program holds on the heap, for tests that look for growth: glibc's count, or
// the sanitizer allocator's, which then stands in for glibc's (that sees none of the program's
// allocations).
#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOLM_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOLM_SANITIZER_HEAP 1
#endif
#endif
#ifdef TOLM_SANITIZER_HEAP
// Declared here rather than through <sanitizer/allocator_interface.h>, which GCC ships with
// AddressSanitizer only; both sanitizer runtimes define it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Tolm::Test {

inline long long heapInUse() {
#ifdef TOLM_SANITIZER_HEAP
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long long>(heap.uordblks + heap.hblkhd);
#endif
}

}  // namespace Tolm::Test
