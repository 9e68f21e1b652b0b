/*
 * Hands out aligned memory from malloc'd blocks kept in a singly linked list. Small requests
 * advance the used count of the last block through carve, and allocate appends a block when that
 * fails. Requests too large for a shared block go to the front, so the block being filled stays
 * last. The destructor and release free the whole list from first_.
 */
#include "scene/SceneArena.h"

#include <cstdlib>
#include <new>

#include "engine/core/FatalAssert.h"

namespace Tolm {

namespace {

// Adding alignment - 1 and clearing the low bits rounds up: 13 with alignment 8 gives 20, then 16.
// This works only for powers of two.
std::uintptr_t alignUp(std::uintptr_t value, std::size_t alignment) {
    return (value + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
}

}  // namespace

SceneArena::SceneArena(std::size_t blockSize) : blockSize_(blockSize) {}

SceneArena::~SceneArena() { release(); }

SceneArena::Block* SceneArena::newBlock(std::size_t bytes, std::int32_t used) {
    auto* block = static_cast<Block*>(std::malloc(bytes));
    if (!block) throw std::bad_alloc();
    block->used = used;
    block->next = nullptr;
    return block;
}

void* SceneArena::carve(Block* block, std::size_t size, std::size_t alignment) const {
    if (!block || block->used < 0) return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(payload(block));
    const std::uintptr_t start = alignUp(base + static_cast<std::size_t>(block->used), alignment);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(block) + blockSize_;
    // start > end is tested first, because end - start is unsigned and would wrap to a huge room.
    if (start > end || end - start < size) return nullptr;
    block->used = static_cast<std::int32_t>(start + size - base);
    return reinterpret_cast<void*>(start);
}

void* SceneArena::allocate(std::size_t size, std::size_t alignment) {
    if (alignment == 0) alignment = 1;
    if ((alignment & (alignment - 1)) != 0) fatalAssert(false, "SceneArena: alignment is not a power of two");
    // A fresh block holds the request whatever the alignment leaves of its first bytes.
    const bool fitsFreshBlock = blockSize_ > HeaderSize + alignment &&
                                size <= blockSize_ - HeaderSize - (alignment - 1);
    if (!fitsFreshBlock) {
        Block* block = newBlock(HeaderSize + size + alignment, -1);
        block->next = first_;
        first_ = block;
        // In an empty list the dedicated block is also the last; its used of -1 makes carve refuse
        // it, so the next small request appends a shared block.
        if (!last_) last_ = block;
        return reinterpret_cast<void*>(
            alignUp(reinterpret_cast<std::uintptr_t>(payload(block)), alignment));
    }
    if (void* result = carve(last_, size, alignment)) return result;
    Block* block = newBlock(blockSize_, 0);
    if (last_) {
        last_->next = block;
    } else {
        first_ = block;
    }
    last_ = block;
    return carve(block, size, alignment);
}

void SceneArena::release() {
    Block* block = first_;
    while (block) {
        Block* next = block->next;
        std::free(block);
        block = next;
    }
    first_ = nullptr;
    last_ = nullptr;
}

std::size_t SceneArena::blockCount() const {
    std::size_t count = 0;
    for (const Block* block = first_; block; block = block->next) ++count;
    return count;
}

}  // namespace Tolm
