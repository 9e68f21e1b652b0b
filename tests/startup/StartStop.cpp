// Starts and stops the engine's statics. Prints what the entry sees and starts the two task
// runners as the engine would, then leaves by a normal return, by exit() from deeper down
// ("exit"), by the orderly exit from deeper down ("in-order", whose release step prints a line)
// or by the at-once exit ("at-once", status 3). After every other destroyer it prints the whole
// order, destruction included.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/core/Clock.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Log.h"
#include "engine/core/StaticOrder.h"
#include "app/Program.h"
#include "engine/core/TaskRunner.h"
#include "startup/EngineStatics.h"
#include "startup/ExitAtOnce.h"
#include "startup/ExitInOrder.h"
#include "startup/ExitRelease.h"

namespace {
struct Noisy {
    ~Noisy() { std::puts("destructor ran"); }
};

std::string joined() {
    std::string all;
    for (const std::string& note : Tolm::staticNotes()) all += note + ";";
    return all;
}

// Built before the engine's list, so destroyed after all of it.
struct WholeOrder {
    ~WholeOrder() { std::printf("whole order: %s\n", joined().c_str()); }
};
__attribute__((init_priority(101))) WholeOrder wholeOrder;

[[noreturn]] void leaveFromDeeper() { std::exit(0); }
[[noreturn]] void leaveInOrderFromDeeper() { Tolm::exitInOrder(0); }
}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "normal";
    // Links the program entry, which holds the window title, as the game program does.
    std::printf("command line: \"%s\"\n", Tolm::commandLine());
    std::printf("clock at entry: %s\n", Tolm::clock() > 0 ? "positive" : "zero");
    std::printf("order: %s\n", joined().c_str());
    static Noisy noisy;
    // Nothing is requested: the worker reaches its first sleep by itself.
    for (int i = 0; i < 1000 && !Tolm::backgroundLoader().sleeping(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Tolm::frameTaskRunner.start(false);
    Tolm::deviceTaskRunner.start(false);
    Tolm::logError(Tolm::engineLog, "last line\n");
    if (mode == "at-once") Tolm::exitAtOnce(3);
    if (mode == "exit") leaveFromDeeper();
    if (mode == "in-order") {
        Tolm::addExitRelease([] { std::puts("release step ran"); });
        leaveInOrderFromDeeper();
    }
    return 0;
}
