/*
 * Replaces the global operator new and delete with malloc and free, and adds up the bytes a thread
 * requests while an AllocationCounter is alive on it.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local std::size_t counted = 0;

void* allocate(std::size_t size) {
    if (counting)
        counted += size;
    // malloc(0) may return null, which would look like a failed allocation, so a zero size asks
    // for one byte.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

// The program's operator new and delete: malloc and free, with the count above.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace TestFixture {

AllocationCounter::AllocationCounter() {
    counting = true;
    // The total belongs to the thread, not to the counter object, so it restarts here.
    counted = 0;
}

AllocationCounter::~AllocationCounter() { counting = false; }

std::size_t AllocationCounter::bytes() const { return counted; }

}  // namespace TestFixture
