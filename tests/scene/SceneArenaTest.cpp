#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "scene/SceneArena.h"

namespace {

using Tolm::SceneArena;

bool alignedTo(const void* p, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

TEST(SceneArena, SmallAllocationsShareOneBlockAndRespectAlignment) {
    SceneArena arena;
    char* a = static_cast<char*>(arena.allocate(3, 1));
    void* b = arena.allocate(16, 16);
    void* c = arena.allocate(8, 64);
    EXPECT_TRUE(alignedTo(b, 16));
    EXPECT_TRUE(alignedTo(c, 64));
    EXPECT_GT(static_cast<char*>(b), a + 2);
    EXPECT_EQ(arena.blockCount(), 1u);
}

// A request larger than the block goes in front of the list; when it is the only block the
// next small request opens a fresh block, otherwise the current last block continues.
TEST(SceneArena, DedicatedBlockGoesToTheFront) {
    SceneArena alone;
    void* big = alone.allocate(70000, 16);
    std::memset(big, 1, 70000);
    EXPECT_EQ(alone.blockCount(), 1u);
    alone.allocate(8, 8);
    EXPECT_EQ(alone.blockCount(), 2u);

    SceneArena busy;
    char* first = static_cast<char*>(busy.allocate(8, 8));
    busy.allocate(70000, 16);
    char* next = static_cast<char*>(busy.allocate(8, 8));
    EXPECT_EQ(busy.blockCount(), 2u);
    EXPECT_EQ(next, first + 8);
}

// Sizes around the block size minus header and alignment, where a request used to be
// carved from a fresh block that could not hold it; ASan reports any write past a block.
TEST(SceneArena, RequestsNearTheBlockSizeStayInsideTheirBlocks) {
    for (std::size_t alignment : {1u, 8u, 16u, 64u}) {
        for (std::size_t slack = 0; slack <= 80; ++slack) {
            SceneArena arena(1024);
            const std::size_t size = 1024 - slack;
            void* p = arena.allocate(size, alignment);
            ASSERT_TRUE(alignedTo(p, alignment));
            std::memset(p, 0xAB, size);
            void* q = arena.allocate(size, alignment);
            std::memset(q, 0xCD, size);
            EXPECT_EQ(static_cast<unsigned char*>(p)[size - 1], 0xAB);
        }
    }
}

TEST(SceneArena, ReleaseEmptiesAndStaysUsable) {
    SceneArena arena(256);
    for (int i = 0; i < 20; ++i) arena.allocate(100, 8);
    arena.allocate(1000, 8);
    EXPECT_GT(arena.blockCount(), 5u);
    arena.release();
    EXPECT_EQ(arena.blockCount(), 0u);
    std::memset(arena.allocate(200, 8), 0, 200);
    EXPECT_EQ(arena.blockCount(), 1u);
}

}  // namespace
