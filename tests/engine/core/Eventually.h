#pragma once
#include <chrono>
#include <thread>

namespace Tolm::Test {

// How long a step that takes milliseconds may take before a test counts it as hung: far beyond
// such a step under the sanitizers on a loaded machine, and far inside the test runner's limit.
constexpr std::chrono::seconds kHangBound{10};

// Waits for a condition set by another thread, looking every 10 ms, until the bound has passed.
template <typename Predicate>
bool within(std::chrono::milliseconds bound, Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return predicate();
}

// Waits for a condition that comes after real work (a load, a screen). The bound only ends a
// test whose condition never comes: a loader or a screen on a slow, loaded machine under the
// sanitizers takes seconds, so the bound is far beyond any such wait, and still well inside
// the test runner's own time limit so that the failed check is what reports it.
template <typename Predicate>
bool eventually(Predicate predicate) {
    return within(std::chrono::minutes(2), predicate);
}

}  // namespace Tolm::Test
