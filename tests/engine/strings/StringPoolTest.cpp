#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/strings/StringPool.h"

TEST(StringPool, EqualNamesShareOnePointerPerPool) {
    Tolm::StringPool pool, other;
    std::string name = "TexDiffuse";
    const char* first = pool.intern(name.c_str());
    name[0] = 'X';  // the pool keeps its own copy
    EXPECT_STREQ(first, "TexDiffuse");
    EXPECT_EQ(pool.intern("TexDiffuse"), first);
    EXPECT_NE(pool.intern("TexDiffuse2"), first);
    EXPECT_NE(other.intern("TexDiffuse"), first);
    EXPECT_EQ(pool.intern(""), pool.intern(""));
    EXPECT_EQ(pool.intern(nullptr), nullptr);
}

// The main thread and the loader thread intern into the renderer's pool at once: every thread
// must get the same pointer for each name, and each name must be stored once.
TEST(StringPool, ConcurrentInterningAgreesOnPointers) {
    Tolm::StringPool pool;
    constexpr int kThreads = 4;
    constexpr int kNames = 500;
    std::vector<std::vector<const char*>> seen(kThreads, std::vector<const char*>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNames; ++i) {
                const int n = (t % 2 == 0) ? i : kNames - 1 - i;
                seen[t][n] = pool.intern(("name" + std::to_string(n)).c_str());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(pool.size(), static_cast<size_t>(kNames));
    for (int i = 0; i < kNames; ++i) {
        EXPECT_EQ(std::string(seen[0][i]), "name" + std::to_string(i));
        for (int t = 1; t < kThreads; ++t) ASSERT_EQ(seen[t][i], seen[0][i]) << i;
    }
}
