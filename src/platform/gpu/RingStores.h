#pragma once
// The two GL buffer stores a ring turns between. When a ring wraps it moves to the other
// store, which it writes over as it is when the draws that read it before have finished (the
// fence set when the ring last left it has signalled), and orphans (lets the driver allocate
// it anew) only when they may still be running. A ring that wraps every few frames thus costs
// no new allocation, which the driver would clear, each time it wraps.
//
// Device thread only, with the device's context current.
#include <cstdint>

namespace Tolm::Gpu {

class RingStores {
public:
    RingStores() = default;
    RingStores(const RingStores&) = delete;
    RingStores& operator=(const RingStores&) = delete;

    // The store now written and drawn from: made at once, size bytes, with the given GL
    // usage hint.
    void create(uint32_t size, uint32_t usage);
    [[nodiscard]] uint32_t name() const { return names_[current_]; }
    [[nodiscard]] uint32_t size() const { return sizes_[current_]; }
    // Moves to the other store, size bytes; true when it had to be orphaned. The store left
    // behind keeps its contents, and the new one is bound to GL_COPY_WRITE_BUFFER.
    bool turn(uint32_t size);
    // The current store made size bytes anew (its contents are lost).
    void resize(uint32_t size);
    // Both stores' names (0 for one not made yet), for forgetting them where they may be bound.
    [[nodiscard]] uint32_t nameAt(int i) const { return names_[i & 1]; }
    // Deletes both stores and their fences.
    void destroy();

private:
    uint32_t names_[2] = {};
    uint32_t sizes_[2] = {};
    void* fences_[2] = {};  // GLsync
    uint32_t usage_ = 0;
    int current_ = 0;
};

}  // namespace Tolm::Gpu
