#include "bgloading/DataRoot.h"

#include <mutex>

namespace Tolm {

namespace {
// Read on the loader's thread, set on the main thread.
std::mutex rootMutex;
std::string& root() {
    static std::string value = "data";
    return value;
}
}  // namespace

std::string dataRoot() {
    std::lock_guard lock(rootMutex);
    return root();
}

void setDataRoot(const std::string& value) {
    std::lock_guard lock(rootMutex);
    root() = value;
}

}  // namespace Tolm
