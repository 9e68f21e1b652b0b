/*
 * Interns names under one lock; the index holds views into separately allocated copies.
 */
#include "engine/strings/StringPool.h"

#include <cstring>

namespace Tolm {

const char* StringPool::intern(const char* name) {
    if (name == nullptr) return nullptr;
    const std::string_view key(name);
    std::lock_guard lock(mutex_);
    if (const auto found = index_.find(key); found != index_.end()) return found->data();
    auto copy = std::make_unique<char[]>(key.size() + 1);
    std::memcpy(copy.get(), name, key.size() + 1);
    const char* stored = copy.get();
    // Growth of the vector moves only the owning pointers, so the characters and the views on them
    // stay put.
    copies_.push_back(std::move(copy));
    // The view must cover the copy, because the caller's buffer may not outlive the pool.
    index_.insert(std::string_view(stored, key.size()));
    return stored;
}

size_t StringPool::size() const {
    std::lock_guard lock(mutex_);
    return index_.size();
}

}  // namespace Tolm
