#pragma once
// Counts the bytes that operator new hands out on the calling thread while a counter is
// alive, so a test can tell how much memory a call asked for without timing or watching the
// process.
#include <cstddef>

namespace TestFixture {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Bytes asked for since the counter was made.
    std::size_t bytes() const;
};

}  // namespace TestFixture
