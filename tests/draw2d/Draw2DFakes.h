#pragma once
// Stand-ins for the renderer and the frame's render queue: textures decoded from their files
// in memory, and a queue that keeps every quad it is given.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "nullrender/NullRender.h"
#include "render/IRenderTexture.h"
#include "render/RenderWindow.h"
#include "render/queue/IRenderQueue.h"

namespace Tolm::Test {

class FakeTexture final : public Tolm_render::IRenderTexture {
public:
    FakeTexture(int width, int height, int imageWidth, int imageHeight, std::vector<uint32_t> pixels = {});
    ~FakeTexture() override;

    int32_t getWidth() const override;
    int32_t getHeight() const override { return height_; }
    int32_t getFormat() const override { return 21; }
    int32_t getType() const override { return 1; }
    int32_t getImageWidth() const override { return imageWidth_; }
    int32_t getImageHeight() const override { return imageHeight_; }
    bool readPixels(void*) override { return false; }
    bool writePixels(const void*) override { return false; }
    uint32_t getPixel(int32_t x, int32_t y) override;
    int64_t managedMemorySize() const override { return 0; }
    int64_t memorySize() const override { return 0; }

    static std::atomic<int> alive;

private:
    int width_;
    int height_;
    int imageWidth_;
    int imageHeight_;
    std::vector<uint32_t> pixels_;  // picture, ARGB, top row first
};

// Blocks every texture's getWidth until opened, so a test can hold a load in mid-publication.
struct PublishGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    bool waiting = false;
    void close();
    void open();
    void waitUntilBlocked();
    void pass();
};
PublishGate& publishGate();

// Installed as the renderer while it lives.
class FakeRender final : public Tolm_render::NullRender {
public:
    // Decodes PNG or DDS; a texture of textureSize (when set) holds a picture of the file's size.
    Tolm_render::IRenderTexture* createTextureFromFile(Tolm::IFile* file, int32_t flags) override;
    Tolm_render::IRenderTexture* createTexture(const Tolm_render::TextureDesc& desc) override;

    std::atomic<int> lastFlags{-1};
    int textureWidth = 0;
    int textureHeight = 0;
};

struct Quad2DRecord {
    float corners[4][2];
    float z;
    float texCoords[4][4];
    float colours[4][4];
    const void* texture;
    int32_t flags;
};

struct Quad3DRecord {
    Tolm::Vec3 corners[4];
    float texCoords[4][4];
    float colours[4][4];
    Tolm_render::IRenderTexture* texture;
    int32_t blendMode;
    int32_t quadFlags;
};

class FakeQueue final : public Tolm_render::IRenderQueue {
public:
    void reset() override {
        quads2D.clear();
        quads3D.clear();
    }
    void setFlags(const uint16_t*) override {}
    void setCamera(const Tolm::Matrix34*, const Tolm::Matrix44*, const void*) override {}
    void setViewport(const int32_t*) override {}
    uint32_t setClearColor(float, float, float, float) override { return 0; }
    int32_t addMesh(const Tolm::Matrix34*, Tolm_render::RenderMesh*, int32_t, Tolm_render::Material*,
                    const Tolm_render::MaterialParamList*, float, float, float, float, const Tolm_render::BonePalette*,
                    uint16_t) override {
        return -1;
    }
    int32_t addQuad3D(const Tolm::Vec3 corners[4], const float texCoords[4][4], const float colors[4][4],
                      Tolm_render::IRenderTexture* texture, Tolm_render::IRenderTexture*, int32_t blendMode,
                      int32_t quadFlags) override;
    int32_t addLine(Tolm::Vec3, Tolm::Vec3, Tolm::Vec4, Tolm::Vec4, int32_t) override { return 0; }
    int32_t addShadowLight(const Tolm::LightDesc*, Tolm::Frustum*, int32_t*) override { return 0; }
    void emptyHook(int32_t, int32_t, int32_t) override {}
    void addShadowCaster(int32_t, const Tolm::Matrix34*, Tolm_render::RenderMesh*, int32_t, Tolm_render::Material*,
                         const Tolm_render::MaterialParamList*, float, float, float, float,
                         const Tolm_render::BonePalette*, uint16_t, uint32_t) override {}
    void addQuad2D(const float[4][2], float, const float[4][4], const float[4][4], Tolm_render::Material*,
                   const Tolm_render::MaterialParamList*) override {}
    void addQuad2DEx(const float corners[4][2], float z, const float texCoords[4][4], const float colors[4][4],
                     const void* first, const void* second, int32_t flags) override;

    std::vector<Quad2DRecord> quads2D;
    std::vector<Quad3DRecord> quads3D;
};

// Installs a fake renderer, opens a scene frame on a fake queue and gives render view 0 a
// 1280 x 720 window.
class Draw2DTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // View coordinates of a screen-space corner under the test viewport.
    static void toView(const float screen[2], float out[2]);
    // A fresh folder under the working folder for this test's files.
    std::string folder();

    static constexpr int viewportWidth = 1280;
    static constexpr int viewportHeight = 720;
    FakeRender render_;
    FakeQueue queue_;
    Tolm_render::RenderWindow window_;
};

// An ARGB picture as PNG bytes.
std::vector<uint8_t> pngOf(int width, int height, const std::vector<uint32_t>& argb);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);

}  // namespace Tolm::Test
