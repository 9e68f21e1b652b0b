// The device-independent parts of render resources: the pixel lookup cache and the registry
// of unmanaged resources, which threads fill and empty at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "render/IRenderTexture.h"
#include "render/UnmanagedResource.h"

using namespace Tolm_render;

namespace {

// A texture whose pixels are made up: byte i of level 0 is (seed + i) & 0xFF.
class FakeTexture : public IRenderTexture {
public:
    FakeTexture(int32_t format, int32_t width, int32_t height, uint8_t seed)
        : format_(format), width_(width), height_(height), seed_(seed) {}
    int64_t managedMemorySize() const override { return 0; }
    int64_t memorySize() const override { return 0; }
    int32_t getWidth() const override { return width_; }
    int32_t getHeight() const override { return height_; }
    int32_t getFormat() const override { return format_; }
    int32_t getType() const override { return kTexture2D; }
    bool readPixels(void* destination) override {
        ++reads;
        const int bytes = format_ == 1 || format_ == 15 ? 4 : format_ == 19 ? 8 : format_ == 2 ? 3 : 1;
        auto* out = static_cast<uint8_t*>(destination);
        for (int i = 0; i < width_ * height_ * bytes; ++i) out[i] = static_cast<uint8_t>(seed_ + i);
        return true;
    }
    bool writePixels(const void*) override { return false; }
    int reads = 0;

private:
    int32_t format_, width_, height_;
    uint8_t seed_;
};

}  // namespace

TEST(PixelLookup, DecodesEachPixelSizeAndAddsAlphaWhereTheFormatHasNone) {
    FakeTexture argb(1, 2, 2, 0x10);       // 4 bytes with alpha
    FakeTexture xrgb(15, 2, 2, 0x10);      // 4 bytes without alpha
    FakeTexture rgb(2, 2, 2, 0x10);        // 3 bytes
    FakeTexture wide(19, 2, 2, 0x00);      // 8 bytes: high bytes of R, G, B, A
    EXPECT_EQ(argb.getPixel(1, 0), 0x17161514u);
    EXPECT_EQ(xrgb.getPixel(1, 0), 0xFF161514u);
    EXPECT_EQ(rgb.getPixel(1, 1), 0xFF1B1A19u);
    EXPECT_EQ(wide.getPixel(1, 0), 0x0F0D0B09u);  // A << 24 | B << 16 | G << 8 | R
}

TEST(PixelLookup, OutsideTheImageReadsZero) {
    FakeTexture texture(1, 3, 2, 0x40);
    const struct {
        int32_t x, y;
    } outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {1000000, 1000000}, {INT32_MIN, 0}};
    for (const auto& p : outside) EXPECT_EQ(texture.getPixel(p.x, p.y), 0u) << p.x << "," << p.y;
    EXPECT_EQ(texture.getPixel(2, 1), 0x57565554u);  // the last pixel is still inside
}

TEST(PixelLookup, FormatWithoutBytesPerPixelReadsOpaqueBlack) {
    FakeTexture r5g6b5(5, 4, 4, 0x33);
    EXPECT_EQ(r5g6b5.getPixel(1, 1), 0xFF000000u);
    EXPECT_EQ(r5g6b5.reads, 0);  // nothing to read into
}

TEST(PixelLookup, FifthTextureReplacesTheLeastRecentlyUsed) {
    std::vector<std::unique_ptr<FakeTexture>> textures;
    for (int i = 0; i < 5; ++i) textures.push_back(std::make_unique<FakeTexture>(1, 1, 1, static_cast<uint8_t>(i)));
    for (int i = 0; i < 4; ++i) (void)textures[i]->getPixel(0, 0);
    (void)textures[0]->getPixel(0, 0);  // texture 1 is now the least recently used
    (void)textures[4]->getPixel(0, 0);
    for (int i : {0, 2, 3, 4}) {
        (void)textures[i]->getPixel(0, 0);
        EXPECT_EQ(textures[i]->reads, 1) << i;
    }
    (void)textures[1]->getPixel(0, 0);
    EXPECT_EQ(textures[1]->reads, 2);
}

TEST(PixelLookup, DestroyedTextureLeavesTheCache) {
    auto first = std::make_unique<FakeTexture>(1, 1, 1, 1);
    (void)first->getPixel(0, 0);
    first.reset();
    // A new texture may reuse the address; it must be read afresh, not served stale pixels.
    FakeTexture second(1, 1, 1, 9);
    EXPECT_EQ(second.getPixel(0, 0) & 0xFF, 9u);
    EXPECT_EQ(second.reads, 1);
}

namespace {

class CountingResource final : public UnmanagedResource {
public:
    explicit CountingResource(std::vector<int>* order = nullptr, int id = 0) : order_(order), id_(id) { enroll(); }
    ~CountingResource() override { withdraw(); }
    void onDeviceLost() override {
        if (order_) order_->push_back(-id_);
    }
    void onDeviceReset() override {
        if (order_) order_->push_back(id_);
    }

private:
    std::vector<int>* order_;
    int id_;
};

}  // namespace

TEST(UnmanagedRegistry, LosesNewestFirstAndResetsOldestFirst) {
    std::vector<int> order;
    {
        CountingResource a(&order, 1), b(&order, 2), c(&order, 3);
        UnmanagedResource::loseAll();
        UnmanagedResource::resetAll();
    }
    EXPECT_EQ(order, (std::vector<int>{-3, -2, -1, 1, 2, 3}));
}

TEST(UnmanagedRegistry, ThreadsRegisteringAndDestroyingAtOnceKeepTheListWhole) {
    const int before = UnmanagedResource::registeredCount();
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&go] {
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < 2000; ++round) {
                auto* kept = new CountingResource;
                CountingResource passing;
                delete kept;
            }
        });
    }
    // A walk in the middle of it all, as a device reset would make.
    go = true;
    for (int i = 0; i < 50; ++i) UnmanagedResource::loseAll();
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(UnmanagedResource::registeredCount(), before);
}
