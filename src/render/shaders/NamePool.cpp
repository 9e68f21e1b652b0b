#include "render/shaders/NamePool.h"

#include <mutex>
#include <set>
#include <string>

namespace Tolm_render {

const char* internName(const char* name) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> pool;
    std::lock_guard<std::mutex> lock(mutex);
    return pool.emplace(name != nullptr ? name : "").first->c_str();
}

}  // namespace Tolm_render
