/*
 * Measures elapsed microseconds on the steady clock from a base that the first caller sets.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <mutex>

namespace Tolm {

uint64_t readMicroseconds() {
    using Steady = std::chrono::steady_clock;
    static std::once_flag once;
    static Steady::time_point base;
    bool first = false;
    std::call_once(once, [&] {
        base = Steady::now();
        first = true;
    });
    // Threads that waited in call_once go on to measure.
    if (first) return 0;
    const auto elapsed = Steady::now() - base;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

// Division truncates: 1999 microseconds give 1.
int64_t clockMs() { return static_cast<int64_t>(clock()) * 1000 / 1000000; }

}  // namespace Tolm
