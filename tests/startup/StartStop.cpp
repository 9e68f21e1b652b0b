// Starts and stops the engine's statics. Prints what the entry sees, then leaves by a normal
// return or, with "at-once", by the at-once exit (status 3).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/core/Clock.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Log.h"
#include "startup/EngineStatics.h"
#include "startup/ExitAtOnce.h"

namespace {
struct Noisy {
    ~Noisy() { std::puts("destructor ran"); }
};
}  // namespace

int main(int argc, char** argv) {
    const bool atOnce = argc > 1 && std::string(argv[1]) == "at-once";
    std::printf("clock at entry: %s\n", Tolm::clock() > 0 ? "positive" : "zero");
    std::string order;
    for (const std::string& step : Tolm::staticConstructionOrder()) order += step + ";";
    std::printf("order: %s\n", order.c_str());
    static Noisy noisy;
    // Nothing is requested: the worker reaches its first sleep by itself.
    for (int i = 0; i < 1000 && !Tolm::backgroundLoader().sleeping(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Tolm::logError(Tolm::engineLog, "last line\n");
    if (atOnce) Tolm::exitAtOnce(3);
    return 0;
}
