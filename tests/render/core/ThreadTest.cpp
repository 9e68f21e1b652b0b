// A loader thread creates, fills and releases textures and meshes while the device thread
// draws and presents frames, handing each frame over as the engine does. Run it under
// ThreadSanitizer (a tree configured with -DTOLM_SANITIZE=thread) to check the sharing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "RenderFixture.h"
#include "engine/files/MemFile.h"
#include "render/DeferredRelease.h"
#include "render/RenderMesh.h"
#include "render/RenderTarget.h"
#include "render/RenderTexture.h"
#include "render/RenderWindow.h"

namespace Tolm_render::Test {

namespace Gpu = Tolm::Gpu;

// Runs a loader thread against a frame loop on the test's own thread, which alone sets device
// state, draws and presents. The first test makes and drops new resources all the time; the second
// replaces the contents of one texture that is being drawn. In both, the loop opens each frame
// with deferredReleaseNextFrame and closes it with deferredReleaseFrameDone after present, so
// released objects outlive the frame that may use them. An atomic flag ends the loop, and the
// loader is joined before any picture is read.
TEST_F(RenderTest, LoaderThreadCreatesWhileTheDeviceThreadDraws) {
    const std::vector<uint8_t> png = readFixture("quad.png");
    ASSERT_FALSE(png.empty());
    std::atomic<bool> loaderDone{false};
    std::atomic<int> made{0};

    // The lambda captures locals by reference, so the thread must be joined before this function
    // returns.
    std::thread loader([&] {
        std::vector<Tolm::Vec3> positions(300, Tolm::Vec3{0.0f, 0.0f, 0.5f});
        std::vector<Tolm::Vec3> normals(300, Tolm::Vec3{0.0f, 0.0f, 1.0f});
        std::vector<int32_t> indices(300);
        for (int i = 0; i < 300; ++i) indices[static_cast<size_t>(i)] = i;
        Loader::MeshPart part{indices.data(), 300};
        for (int round = 0; round < 40; ++round) {
            RenderTexture* filled = dx9Context->createTexture(1, 1, 14, 16, 16, "Memory");
            // The 256 pixels match the 16 x 16 texture. The round number goes in the low byte
            // under full alpha, so round 39 writes 0xFF000027.
            std::vector<uint32_t> pixels(256, 0xFF000000u | static_cast<uint32_t>(round));
            EXPECT_TRUE(filled->writePixels(pixels.data()));
            // The file reads straight from this buffer, so the copy has to live as long as the
            // file does.
            std::vector<uint8_t> copy = png;
            Tolm::MemFile file(copy.data(), static_cast<int32_t>(copy.size()), Tolm::kFileRead, "quad.png");
            RenderTexture* loaded = dx9Context->createTextureFromFile(&file, 0);
            // Checks in the loader are EXPECT, not ASSERT: an ASSERT would return from the lambda
            // before loaderDone is set, and the frame loop would never end.
            EXPECT_NE(loaded, nullptr);
            auto* mesh = new RenderMesh;
            Loader::MeshData data;
            data.positions = positions.data();
            data.normals = normals.data();
            data.vertexCount = 300;
            data.parts = &part;
            data.partCount = 1;
            EXPECT_TRUE(mesh->build(data));
            ++made;
            // The loader does not know where the device thread is in its frame, so it queues its
            // objects instead of destroying them itself.
            deferredRelease(filled);
            deferredRelease(loaded);
            deferredRelease(mesh);
        }
        loaderDone = true;
    });

    RenderTarget target(kSize, kSize, Gpu::Format::A8R8G8B8, "target", 0);
    Gpu::VertexShader* vs = device_->createVertexShader("void main() { gl_Position = vec4(inPosition.xyz, 1.0); }\n");
    Gpu::PixelShader* ps = device_->createPixelShader("void main() { outColor0 = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    // One stream holding only a position; the other three lists stay null. Its 12 bytes are the
    // vertex stride passed to the draw.
    const VertexElement elements[] = {{kUsagePosition, kDeclFloat3}, {kUsageEnd, 0}};
    const VertexElement* lists[4] = {elements, nullptr, nullptr, nullptr};
    const VertexDeclEntry* decl = dx9Context->getVertexDeclaration(lists);
    // The corners are bottom left, top left and top right, so the triangle covers the upper left
    // half of the target. The two corner pixels checked at the end rely on this.
    const float triangle[9] = {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f};
    int frames = 0;
    // At least three frames are drawn even if the loader finishes before the loop starts.
    while (!loaderDone.load() || frames < 3) {
        deferredReleaseNextFrame();  // the main thread hands the frame over
        // The target is bound before the clear, which acts on whatever is bound.
        dx9Context->setRenderTargets(nullptr, target.surface(), nullptr, nullptr, nullptr, false);
        dx9Context->clear(true, false, false, 0xFF000000u, 1.0f, 0);
        dx9Context->setCullMode(kCullNone);
        dx9Context->setVertexShader(vs);
        dx9Context->setPixelShader(ps);
        dx9Context->setVertexDeclaration(decl);
        dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, 1, triangle, 12);
        dx9Context->setRenderTargets(nullptr, dx9Context->getWindow(0)->backBuffer(), nullptr, nullptr, nullptr, false);
        EXPECT_EQ(device_->present(), Gpu::Result::Ok);
        deferredReleaseFrameDone();  // what was released during the frame goes now
        ++frames;
    }
    loader.join();
    EXPECT_EQ(made.load(), 40);
    const std::vector<uint32_t> picture = readSurface(target.surface());
    EXPECT_EQ(picture.front(), 0xFFFF0000u);  // top left: inside the triangle
    EXPECT_EQ(picture.back(), 0xFF000000u);   // bottom right: outside
    // The context still refers to the shaders, so they are unbound before their release and before
    // the local target goes out of scope.
    dx9Context->unbindAll();
    vs->release();
    ps->release();
}

// The loader reloads one texture over and over while the device thread draws with it, frame
// after frame: the device texture is swapped under the device thread, and the one swapped out
// lives until the frame that may use it is done.
TEST_F(RenderTest, ReloadOnTheLoaderThreadWhileTheDeviceThreadDraws) {
    const std::vector<uint8_t> png = readFixture("quad.png");
    ASSERT_FALSE(png.empty());
    Tolm::MemFile first(const_cast<uint8_t*>(png.data()), static_cast<int32_t>(png.size()), Tolm::kFileRead, "quad.png");
    RenderTexture* texture = dx9Context->createTextureFromFile(&first, 0);
    ASSERT_NE(texture, nullptr);
    std::atomic<bool> loaderDone{false};
    std::thread loader([&] {
        for (int round = 0; round < 30; ++round) {
            Tolm::MemFile file(const_cast<uint8_t*>(png.data()), static_cast<int32_t>(png.size()), Tolm::kFileRead, "quad.png");
            EXPECT_TRUE(texture->reload(&file));
        }
        loaderDone = true;
    });

    Gpu::VertexShader* vs = device_->createVertexShader(
        "out vec2 uv;\nvoid main() { gl_Position = vec4(inPosition.xyz, 1.0); uv = inPosition.xy * 0.5 + 0.5; }\n");
    Gpu::PixelShader* ps = device_->createPixelShader("in vec2 uv;\nvoid main() { outColor0 = texture(s2d0, uv); }\n");
    const VertexElement elements[] = {{kUsagePosition, kDeclFloat3}, {kUsageEnd, 0}};
    const VertexElement* lists[4] = {elements, nullptr, nullptr, nullptr};
    const VertexDeclEntry* decl = dx9Context->getVertexDeclaration(lists);
    // One triangle larger than the view: its long edge runs from (3, -1) to (-1, 3) through the
    // corner (1, 1), so it covers the whole frame while uv runs from 0 to 1 across it.
    const float triangle[9] = {-1, -1, 0.5f, 3, -1, 0.5f, -1, 3, 0.5f};
    int frames = 0;
    while (!loaderDone.load() || frames < 3) {
        deferredReleaseNextFrame();
        dx9Context->clear(true, false, false, 0xFF000000u, 1.0f, 0);
        dx9Context->setCullMode(kCullNone);
        dx9Context->setVertexShader(vs);
        dx9Context->setPixelShader(ps);
        dx9Context->setVertexDeclaration(decl);
        // The device texture is asked for again in each frame. A pointer kept from an earlier
        // frame could name one that a reload has swapped out and deferredReleaseFrameDone has
        // destroyed.
        dx9Context->setTexture(0, texture->deviceTexture());
        dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, 1, triangle, 12);
        EXPECT_EQ(device_->present(), Gpu::Result::Ok);
        deferredReleaseFrameDone();
        ++frames;
    }
    loader.join();
    const std::vector<uint32_t> picture = readSurface(dx9Context->getWindow(0)->backBuffer());
    keepPicture(picture, kSize, kSize, "reloaded");
    // Looks at the pixel in the middle of the picture. Alpha is masked off because the clear
    // colour is opaque black, which would otherwise count as something drawn.
    EXPECT_NE(picture[static_cast<size_t>(kSize) * kSize / 2 + kSize / 2] & 0xFFFFFF, 0u) << "nothing was drawn";
    dx9Context->unbindAll();
    vs->release();
    ps->release();
    // The texture is released only after the loader is joined and the context unbound, when
    // neither thread can still be using it.
    deferredRelease(texture);
}

}  // namespace Tolm_render::Test
