#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Eventually.h"

namespace Tolm::Test {

// Guards a step that, on a fault, would wait for good where no check after it could report it:
// a join of a thread that never ends, an open of a pipe that nothing opens from its other end.
// A step still under way when the bound has passed cannot be called back, nor can the test go
// on past it, so the test program then ends, failed, with a line naming the test and the step.
class HangGuard {
public:
    // The file and line are the guard's own, for the report.
    explicit HangGuard(std::string step, std::chrono::milliseconds bound = kHangBound,
                       const char* file = __builtin_FILE(), int line = __builtin_LINE());
    ~HangGuard();
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable left_;
    bool done_ = false;
    std::thread watch_;
};

}  // namespace Tolm::Test
