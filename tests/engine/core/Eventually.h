#pragma once
#include <chrono>
#include <thread>

namespace Tolm::Test {

// Waits for a condition set by another thread, looking every 10 ms. The bound only ends a test
// whose condition never comes: a loader or a screen on a slow, loaded machine under the
// sanitizers takes seconds, so the bound is far beyond any such wait, and still well inside
// the test runner's own time limit so that the failed check is what reports it.
template <typename Predicate>
bool eventually(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return predicate();
}

}  // namespace Tolm::Test
