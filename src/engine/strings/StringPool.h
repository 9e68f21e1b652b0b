#pragma once
// Interning of names: equal names interned in one pool get one shared pointer, so later
// comparisons are pointer comparisons. The stored copies live as long as the pool.
// intern() takes a lock: the renderer's pool is used by the main thread and the background
// loader thread at once.
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Tolm {

class StringPool {
public:
    StringPool() = default;
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    // The pool's copy of a zero-terminated name (byte-wise equality); a new name is copied in.
    // A null name gives null.
    const char* intern(const char* name);
    // Number of distinct names held.
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> copies_;
    std::unordered_set<std::string_view> index_;
};

}  // namespace Tolm
