#include "startup/ExitRelease.h"

#include <algorithm>
#include <vector>

namespace Tolm {

namespace {

// Never destroyed: a step may be added from a static object's constructor, and the list is
// read by the orderly exit after static objects first built during the run may be gone.
std::vector<void (*)()>& steps() {
    static auto* list = new std::vector<void (*)()>;
    return *list;
}

}  // namespace

void addExitRelease(void (*release)()) {
    std::vector<void (*)()>& list = steps();
    if (release != nullptr && std::find(list.begin(), list.end(), release) == list.end()) list.push_back(release);
}

void runExitReleases() {
    std::vector<void (*)()> list;
    list.swap(steps());
    for (auto step = list.rbegin(); step != list.rend(); ++step) (*step)();
}

}  // namespace Tolm
