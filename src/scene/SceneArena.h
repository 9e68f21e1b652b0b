#pragma once
// A bump allocator over a list of blocks. Nothing allocated in it is freed or destroyed on
// its own: release() frees every block at once, and owners destroy their objects first.
#include <cstddef>
#include <cstdint>

namespace Tolm {

class SceneArena {
public:
    static constexpr std::size_t DefaultBlockSize = 65536;

    explicit SceneArena(std::size_t blockSize = DefaultBlockSize);
    ~SceneArena();
    SceneArena(const SceneArena&) = delete;
    SceneArena& operator=(const SceneArena&) = delete;

    // size bytes at a multiple of alignment (a power of two). A request that a fresh block
    // cannot hold gets a dedicated block of its own at the front of the list; everything
    // else is carved from the last block, or from a new one appended when it is full.
    void* allocate(std::size_t size, std::size_t alignment);

    template <typename T>
    T* allocateArray(std::size_t count) {
        return static_cast<T*>(allocate(sizeof(T) * count, alignof(T)));
    }

    // Frees every block; the arena stays usable.
    void release();

    std::size_t blockSize() const { return blockSize_; }
    // Number of blocks held, dedicated ones included.
    std::size_t blockCount() const;

private:
    struct Block {
        std::int32_t used;  // bytes used after the header; -1 for a dedicated block
        Block* next;
    };
    static constexpr std::size_t HeaderSize = sizeof(Block);

    static char* payload(Block* block) { return reinterpret_cast<char*>(block) + HeaderSize; }
    Block* newBlock(std::size_t bytes, std::int32_t used);
    // Carves from a shared block, or returns null when it does not fit.
    void* carve(Block* block, std::size_t size, std::size_t alignment) const;

    Block* first_ = nullptr;
    Block* last_ = nullptr;
    std::size_t blockSize_;
};

}  // namespace Tolm
