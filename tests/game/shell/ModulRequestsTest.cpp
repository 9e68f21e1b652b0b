// A screen's loader requests over the real background loader with a stand-in image type.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ShellFiles.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Eventually.h"
#include "engine/files/IFile.h"
#include "game/shell/ModulRequests.h"

namespace {

using Tolm::Test::eventually;

// Loads when its file starts with 'I'; a picture that is ready once loaded.
class StandInImage {
public:
    // An empty file reads 0 bytes, so the first test fails and the image stays unready, just as
    // with a wrong first byte.
    bool loadFromFile(Tolm::IFile* file, int32_t) {
        char first = 0;
        const bool ok = file->read(&first, 1) == 1 && first == 'I';
        ready_ = ok;
        return ok;
    }
    bool isReady() const { return ready_.load(); }

private:
    // Atomic because the loader's thread sets it while the test's thread polls it through
    // settled().
    std::atomic<bool> ready_{false};
};

// Each test has its own loader. Members are destroyed in reverse order, so the folder outlives
// both the loader and the requests.
class ModulRequestsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(eventually([&] { return loader_.sleeping(); })); }
    void TearDown() override { loader_.stop(); }

    StandInImage* request(const std::string& path) {
        // The lambda runs only for a path not yet requested, so made_ counts the requests that
        // reach the loader and not the calls.
        return requests_.get(path, [&] {
            ++made_;
            return loader_.loadImageAs<StandInImage>(path, ZQ_BGLoader_base::priorityKey(path.c_str(), 8));
        });
    }
    bool settled() {
        return requests_.allSettled(loader_, [](StandInImage& image) { return image.isReady(); });
    }

    ShellFolder here_;
    ZQ_BGLoader_tolm loader_;
    ModulRequests<StandInImage> requests_;
    int made_ = 0;
};

TEST_F(ModulRequestsTest, OneRequestPerPathReleasedOnce) {
    here_.folder.write("data/a.png", "I");
    StandInImage* first = request("data/a.png");
    EXPECT_EQ(request("data/a.png"), first);
    EXPECT_EQ(made_, 1);
    EXPECT_EQ(loader_.resourceCount(), 1u);
    std::vector<std::string> released;
    requests_.releaseAll(loader_, [&](const std::string& path) { released.push_back(path); });
    EXPECT_EQ(released, std::vector<std::string>{"data/a.png"});
    EXPECT_EQ(requests_.size(), 0u);
    EXPECT_EQ(loader_.resourceCount(), 0u);
}

TEST_F(ModulRequestsTest, MissingAndBrokenFilesStillSettle) {
    here_.folder.write("data/good.png", "I");
    here_.folder.write("data/broken.png", "x");
    request("data/good.png");
    request("data/broken.png");
    // Neither the broken nor the missing file ever becomes ready, so settled() must also accept a
    // load that has failed, or the wait below would time out.
    request("data/missing.png");
    EXPECT_FALSE(settled());  // queued while the loader is paused
    loader_.setPaused(false);
    EXPECT_TRUE(eventually([&] { return settled(); }));
    requests_.releaseAll(loader_, [](const std::string&) {});
}

// Screens keep asking while the loader's thread loads and the loading screen polls.
TEST_F(ModulRequestsTest, ManyRequestsWhileTheLoaderRuns) {
    // Of the 20 files the 7 with i = 0, 3, ... 18 are broken; paths 20 to 39, asked for below,
    // have no file.
    for (int i = 0; i < 20; ++i) here_.folder.write("data/i" + std::to_string(i) + ".png", i % 3 == 0 ? "x" : "I");
    loader_.setPaused(false);
    for (int i = 0; i < 200; ++i) {
        // 200 calls over 40 paths ask for each path five times, yet made_ must end at 40 whatever
        // state the loader has reached by then.
        request("data/i" + std::to_string(i % 40) + ".png");
        (void)settled();
    }
    EXPECT_EQ(made_, 40);
    EXPECT_TRUE(eventually([&] { return settled(); }));
    requests_.releaseAll(loader_, [](const std::string&) {});
    EXPECT_EQ(loader_.resourceCount(), 0u);
}

}  // namespace
