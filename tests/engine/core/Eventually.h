#pragma once
#include <chrono>
#include <thread>

namespace Tolm::Test {

// Waits up to five seconds for a condition set by another thread.
template <typename Predicate>
bool eventually(Predicate predicate) {
    for (int i = 0; i < 500; ++i) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return predicate();
}

}  // namespace Tolm::Test
