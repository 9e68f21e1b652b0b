/*
 * Runs a watcher thread beside the guarded step: either the destructor sets the flag and joins it,
 * or the bound passes first and the watcher ends the whole process with status 1.
 */
#include "engine/core/HangGuard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace Tolm::Test {

HangGuard::HangGuard(std::string step, std::chrono::milliseconds bound, const char* file, int line) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "a test";
    watch_ = std::thread([this, step = std::move(step), bound, name, file = std::string(file), line] {
        std::unique_lock lock(mutex_);
        // The predicate also catches a flag set before this wait began, when the notification
        // would be missed.
        if (left_.wait_for(lock, bound, [this] { return done_; })) return;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(bound).count());
        const std::string report = file + ":" + std::to_string(line) + ": Failure\n" + name + ": " + step +
                                   " did not end within " + seconds + " s; the test program ends here\n";
        std::fflush(stdout);
        (void)!::write(STDERR_FILENO, report.data(), report.size());
        // Skips static destructors and exit handlers, which could block on the stuck step; hence
        // the flush above.
        std::_Exit(1);
    });
}

HangGuard::~HangGuard() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    left_.notify_all();
    // Joined with the mutex released, since the watcher must retake it to leave its wait.
    watch_.join();
}

}  // namespace Tolm::Test
