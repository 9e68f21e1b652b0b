// Images loaded on another thread while the main thread polls and draws them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "draw2d/Draw2DFakes.h"
#include "draw2d/Image.h"
#include "engine/files/MemFile.h"

namespace Tolm::Test {
namespace {

using ImageThreadTest = Draw2DTest;

// The bytes come by reference because the file is handed a raw pointer into them; a vector passed
// by value would be gone when this function returns.
std::unique_ptr<IFile> memoryPicture(std::vector<uint8_t>& bytes) {
    return std::make_unique<MemFile>(bytes.data(), static_cast<int32_t>(bytes.size()), kFileRead, "picture.png");
}

TEST_F(ImageThreadTest, PollDuringPublicationAnswersFalseWithoutWaiting) {
    std::vector<uint8_t> png = pngOf(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
    Image image;
    // The gate has to be closed before the thread starts, or the loader could pass it before the
    // main thread polls.
    publishGate().close();
    std::thread loader([&] {
        auto file = memoryPicture(png);
        EXPECT_TRUE(image.loadFromFile(file.get(), 12));
    });
    // The loader now holds the image's mutex while it reads the sizes.
    publishGate().waitUntilBlocked();
    // Both polls must return at once with the answer for an image that is not there yet. A poll
    // that waited for the mutex would hang, since the gate is opened only after them.
    EXPECT_FALSE(image.isReady());
    EXPECT_EQ(image.width(), 0);
    publishGate().open();
    loader.join();
    EXPECT_TRUE(image.isReady());
    EXPECT_EQ(image.width(), 2);
}

// The loader fills the images in order while this thread goes round them, drawing each one the
// first time it is ready.
TEST_F(ImageThreadTest, MainThreadDrawsImagesAsTheLoaderPublishesThem) {
    constexpr int kImages = 200;
    std::vector<uint8_t> png = pngOf(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u));
    std::vector<Image> images(kImages);
    std::atomic<int> loaded{0};
    std::thread loader([&] {
        for (Image& image : images) {
            auto file = memoryPicture(png);
            // The count rises only after a load has returned, so a count of kImages means that no
            // image is still being published.
            if (image.loadFromFile(file.get(), 12)) ++loaded;
        }
    });
    std::vector<bool> drawn(kImages, false);
    int drawnCount = 0;
    auto slowest = std::chrono::steady_clock::duration::zero();
    while (drawnCount < kImages) {
        for (int i = 0; i < kImages; ++i) {
            // Skipping drawn images keeps it to one quad an image, which the final queue size
            // relies on.
            if (drawn[static_cast<size_t>(i)]) continue;
            const auto start = std::chrono::steady_clock::now();
            const bool ready = images[static_cast<size_t>(i)].isReady();
            // Only the isReady call is timed, not the draw. The limit below is wide, so that a
            // busy machine does not fail the test but a poll that blocks for long does.
            slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
            if (!ready) continue;
            images[static_cast<size_t>(i)].drawRect(0, 0, 0.1f, 0.1f, 1, 1, 1, 1, 0, nullptr, 0);
            drawn[static_cast<size_t>(i)] = true;
            ++drawnCount;
        }
        if (loaded.load() == kImages && drawnCount < kImages) {
            // Everything is published: the next pass must find every image ready.
            for (int i = 0; i < kImages; ++i) EXPECT_TRUE(images[static_cast<size_t>(i)].isReady());
        }
    }
    loader.join();
    EXPECT_EQ(queue_.quads2D.size(), static_cast<size_t>(kImages));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count(), 500);
}

}  // namespace
}  // namespace Tolm::Test
