/*
 * Builds small scenes on the processor, draws them through the real frame pipeline and hands the
 * pixels back for tests to compare. SetUp creates the pipeline, a locked queue, a destination
 * texture and three meshes; a test then sets a camera, makes materials and adds objects, and
 * drawFrame unlocks the queue, renders and reads the result. The fixture keeps ownership of the
 * materials, textures and world matrices it hands to the queue, and TearDown frees them before the
 * base takes the device down. A second fixture drops the base's context so that a test can run the
 * renderer's own factory instead.
 */
#include "FrameFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "render/CreateRender.h"
#include "render/DX9Context.h"
#include "render/DeferredRelease.h"
#include "render/image/PngFile.h"
#include "render/RenderTexture.h"
#include "render/shaders/NamePool.h"

namespace Tolm_render::Test {

namespace Gpu = Tolm::Gpu;
using Tolm::Vec3;

namespace {

// Owns the arrays that a MeshData only points into, so it has to stay alive and unchanged while
// the result of data() is in use.
struct MeshSource {
    std::vector<Vec3> positions, normals;
    std::vector<Tolm::Vec2> uv;
    std::vector<int32_t> indices;
    Loader::MeshPart part;

    // Appends a parallelogram as four vertices of its own, so neighbouring faces keep separate
    // normals. The winding is counter-clockwise seen from the side u x v points to, which must
    // agree with normal: u (2, 0, 0) and v (0, 2, 0) give (0, 0, 4), a face towards +Z. The
    // texture's v runs against the v edge, so origin gets the bottom left of the picture.
    void face(Vec3 origin, Vec3 u, Vec3 v, Vec3 normal) {
        const auto base = static_cast<int32_t>(positions.size());
        const Vec3 corners[4] = {origin, origin + u, origin + u + v, origin + v};
        const Tolm::Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int i = 0; i < 4; ++i) {
            positions.push_back(corners[i]);
            normals.push_back(normal);
            uv.push_back(uvs[i]);
        }
        // Indices count from the vertices already present: the second face has base 4 and adds 4,
        // 5, 6, 4, 6, 7.
        for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
    }
    // Another face() after this call may reallocate the vectors and leave the returned pointers
    // dangling.
    Loader::MeshData data() {
        Loader::MeshData d;
        d.positions = positions.data();
        d.normals = normals.data();
        d.uv[0] = uv.data();
        d.vertexCount = static_cast<int32_t>(positions.size());
        part.indices = indices.data();
        part.count = static_cast<int32_t>(indices.size());
        d.parts = &part;
        d.partCount = 1;
        return d;
    }
};

}  // namespace

// Negative input counts as 0, and the result approaches 255 without wrapping. A value of 1 at
// exposure 1 gives 0.5 x 255 = 127.5, rounded to 128; at exposure 128/255 it gives 85.
int hdrToLdr(double value, double exposure) {
    const double x = std::max(value, 0.0) * exposure;
    return static_cast<int>(std::lround(x / (1.0 + x) * 255.0));
}

void fillTargetRect(RenderTarget* target, const ViewRect& rect, float r, float g, float b) {
    dx9Context->setRenderTargets(nullptr, target->surface(), nullptr, nullptr, nullptr, false);
    // The viewport is what confines the full-screen fill to the rectangle. It stays set
    // afterwards, as do the target and the blend and depth states.
    dx9Context->setViewport({rect.x0, rect.y0, rect.x1, rect.y1}, 0.0f, 1.0f);
    dx9Context->setBlend(BlendState{});
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    const float color[4] = {r, g, b, 1.0f};
    fillScreen(color);
}

void OwnContextTest::SetUp() {
    PipelineTest::SetUp();
    // A failed ASSERT in the base only returns from the base's SetUp, so it has to be checked here
    // before the context is touched.
    if (HasFatalFailure()) return;
    dx9Context->shutdown();
    delete dx9Context;
    dx9Context = nullptr;
    device_ = nullptr;
}

// The checks are EXPECT because ASSERT cannot be used in a function that returns a value; hence
// the explicit early return. The device is read from the global context only after the factory has
// run.
OwnContextTest::OwnRender OwnContextTest::openRender() {
    OwnRender own;
    own.render = createRender(params_);
    EXPECT_NE(own.render, nullptr);
    if (own.render == nullptr) return own;
    own.render->takeDeviceThread();
    device_ = dx9Context->device();
    own.window = own.render->getWindow(0);
    own.queue = own.render->createRenderQueue();
    return own;
}

// Takes ownership of the effects, which must come from new. Queue and effects go while the
// renderer still works, then it is shut down and deleted, and the remaining pointers are cleared
// so that nothing refers to the old device.
void OwnContextTest::closeRender(OwnRender& own, const std::vector<RenderEffect*>& effects) {
    if (own.queue != nullptr && own.queue->locked()) own.queue->unlockBuffers();
    delete own.queue;
    for (RenderEffect* effect : effects) delete effect;
    if (own.render != nullptr) own.render->shutdown();
    delete own.render;
    setRender(nullptr);
    device_ = nullptr;
    own = {};
}

void FrameTest::SetUp() {
    PipelineTest::SetUp();
    if (HasFatalFailure()) return;
    chooseRenderConfig(dx9Context->probeFormats(), config_);
    ASSERT_EQ(config_.hdrMode, kHdrFloat) << "the shader database is built for HDR mode 3";
    framePipeline = new FramePipeline(config_);
    queue_ = new RenderQueue(4096, false);
    destination_ = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, kWidth, kHeight, "frame");
    ASSERT_NE(destination_, nullptr);

    // Winding: counter-clockwise seen from outside, the culled side being the back.
    MeshSource cube;
    cube.face({-1, -1, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1});
    cube.face({1, -1, -1}, {-2, 0, 0}, {0, 2, 0}, {0, 0, -1});
    cube.face({-1, -1, -1}, {0, 0, 2}, {0, 2, 0}, {-1, 0, 0});
    cube.face({1, -1, 1}, {0, 0, -2}, {0, 2, 0}, {1, 0, 0});
    cube.face({-1, 1, 1}, {2, 0, 0}, {0, 0, -2}, {0, 1, 0});
    cube.face({-1, -1, -1}, {2, 0, 0}, {0, 0, 2}, {0, -1, 0});
    ASSERT_TRUE(cube_->build(cube.data()));
    MeshSource plane;
    // A unit square with its corner at the origin, which addPlane stretches and moves into place.
    plane.face({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    ASSERT_TRUE(plane_->build(plane.data()));
    // A unit sphere of 16 rings by 32 segments, counter-clockwise seen from outside.
    MeshSource sphere;
    constexpr int kRings = 16, kSegments = 32;
    for (int ring = 0; ring <= kRings; ++ring) {
        const float theta = 3.14159265f * static_cast<float>(ring) / kRings;
        // Both loops include their end, giving 17 x 33 = 561 vertices. The last column repeats the
        // first one's place with u = 1 instead of 0, so the texture does not run backwards across
        // the seam.
        for (int segment = 0; segment <= kSegments; ++segment) {
            const float phi = 6.28318531f * static_cast<float>(segment) / kSegments;
            const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi)};
            sphere.positions.push_back(n);
            sphere.normals.push_back(n);
            sphere.uv.push_back({static_cast<float>(segment) / kSegments, static_cast<float>(ring) / kRings});
        }
    }
    for (int ring = 0; ring < kRings; ++ring) {
        for (int segment = 0; segment < kSegments; ++segment) {
            // b lies one ring below a, 33 vertices on: ring 1, segment 0 gives a = 33, b = 66 and
            // the triangles 33, 66, 34 and 34, 66, 67. At the poles one triangle of each pair
            // shrinks to practically no area.
            const int32_t a = ring * (kSegments + 1) + segment, b = a + kSegments + 1;
            for (int32_t i : {a, b, a + 1, a + 1, b, b + 1}) sphere.indices.push_back(i);
        }
    }
    ASSERT_TRUE(sphere_->build(sphere.data()));
    // The add functions pass the queue addresses of elements in this vector. The reserve keeps
    // them valid for up to 64 objects; a 65th would move the storage.
    worlds_.reserve(64);
    queue_->lockBuffers();
}

// Also runs when SetUp stopped halfway, hence the null checks. The deferred releases are queued
// before the frame-done calls, and both come before the base's TearDown.
void FrameTest::TearDown() {
    if (queue_ != nullptr && queue_->locked()) queue_->unlockBuffers();
    delete queue_;
    cube_.reset();
    plane_.reset();
    sphere_.reset();
    delete framePipeline;
    framePipeline = nullptr;
    for (Material* material : materials_) delete material;
    for (RenderTexture* t : textures_) deferredRelease(t);
    if (destination_ != nullptr) deferredRelease(destination_);
    deferredReleaseFrameDone();
    deferredReleaseFrameDone();
    PipelineTest::TearDown();
}

void FrameTest::perspectiveCamera() {
    const Tolm::Matrix34 view;
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.5707964f, float(kWidth) / kHeight, 1.0f, 100.0f);
    queue_->setCamera(&view, &projection, nullptr);
}

void FrameTest::identityCamera() {
    const Tolm::Matrix34 view;
    const Tolm::Matrix44 projection;
    queue_->setCamera(&view, &projection, nullptr);
}

// argb must hold width x height pixels, which is not checked here. A failed creation is recorded
// and returns null.
RenderTexture* FrameTest::texture(const std::vector<uint32_t>& argb, int32_t width, int32_t height) {
    RenderTexture* t = dx9Context->createTexture(kTexture2D, 1, kTextureCpuWritable, width, height, "test");
    EXPECT_NE(t, nullptr);
    if (t != nullptr) {
        EXPECT_TRUE(t->writePixels(argb.data()));
    }
    textures_.push_back(t);
    return t;
}

Material* FrameTest::makeMaterial(RenderTexture* diffuse,
                                  const std::vector<std::pair<std::string, std::string>>& extra) {
    MaterialDesc desc;
    desc.properties = {{"shader", "mat_Common.fx"}, {"name", "test"}};
    for (const auto& line : extra) desc.properties.push_back(line);
    MaterialParam texture;
    texture.name = internName("TexDiffuse");
    texture.type = MaterialParam::kTexture;
    texture.texture.texture = diffuse;
    texture.texture.flags = 0;  // point filtered, wrapped: texels stay crisp
    desc.params = {texture};
    return makeMaterial(desc);
}

// The description is read before the programs are requested, and they are resolved at once so the
// material is ready to draw. The fixture deletes it, so callers must not.
Material* FrameTest::makeMaterial(const MaterialDesc& desc) {
    auto* material = new Material;
    EXPECT_TRUE(material->readDesc(desc));
    material->requestPrograms();
    material->resolvePrograms();
    materials_.push_back(material);
    return material;
}

Material* FrameTest::makeSelfLitMaterial(float r, float g, float b, float brightness) {
    MaterialDesc desc;
    desc.properties = {{"shader", "mat_SelfLit.fx"}, {"name", "self-lit"}};
    MaterialParam color;
    color.name = internName("GlowColor");
    color.type = MaterialParam::kFloat4;
    color.vector[0] = r;
    color.vector[1] = g;
    color.vector[2] = b;
    // The fourth component carries the brightness, not an alpha.
    color.vector[3] = brightness;
    desc.params = {color};
    return makeMaterial(desc);
}

void FrameTest::addSphere(float x, float y, float z, float radius, Material* material) {
    // The matrix is given row by row with the translation last in each row: radius 2 at (1, 0, -6)
    // makes the rows 2 0 0 1, 0 2 0 0 and 0 0 2 -6.
    worlds_.emplace_back(radius, 0, 0, x, 0, radius, 0, y, 0, 0, radius, z);
    queue_->addMesh(&worlds_.back(), sphere_.get(), 0, material, nullptr, 1, 1, 1, 1, nullptr, 0);
}

void FrameTest::addCube(float x, float y, float z, Material* material) {
    worlds_.emplace_back();
    worlds_.back().setTranslation({x, y, z});
    queue_->addMesh(&worlds_.back(), cube_.get(), 0, material, nullptr, 1, 1, 1, 1, nullptr, 0);
}

void FrameTest::addPlane(float x0, float y0, float x1, float y1, float z, Material* material) {
    // Maps 0..1 onto x0..x1 and y0..y1: from (1, -1) to (3, 1) the scale is 2, 2 and the offset 1,
    // -1. Swapping the ends of one axis alone would mirror the quad and turn its winding round.
    worlds_.emplace_back(x1 - x0, 0, 0, x0, 0, y1 - y0, 0, y0, 0, 0, 1, z);
    queue_->addMesh(&worlds_.back(), plane_.get(), 0, material, nullptr, 1, 1, 1, 1, nullptr, 0);
}

std::vector<uint32_t> FrameTest::readTarget(RenderTarget* target) { return readSurface(target->surface()); }

std::vector<uint32_t> FrameTest::drawFrame() { return drawFrame(kWidth, kHeight); }

std::vector<uint32_t> FrameTest::drawFrame(int32_t width, int32_t height) {
    if (queue_->locked()) queue_->unlockBuffers();
    framePipeline->setTargetTexture(destination_, -1);
    framePipeline->sortQueue(queue_);
    const ViewRect whole{0, 0, width, height};
    framePipeline->renderFrame(whole, whole);
    // The pixels are read before endFrame, which lets go of the destination. surfaceLevel hands
    // out a reference that has to be released here.
    Gpu::Surface* surface = static_cast<Gpu::Texture*>(destination_->deviceTexture())->surfaceLevel(0);
    std::vector<uint32_t> pixels = readSurface(surface);
    surface->release();
    framePipeline->endFrame();
    return pixels;
}

int worstChannelDifference(const std::string& picturePath, const std::vector<uint32_t>& argb, int width, int height) {
    std::ifstream in(picturePath, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image image;
    // A missing file leaves bytes empty and ends here as -1, so a caller must test for a negative
    // result before applying a tolerance.
    if (bytes.empty() || !readPng(bytes.data(), bytes.size(), image) || image.width != width || image.height != height)
        return -1;
    int worst = 0;
    // The picture has four bytes per pixel, blue first: 0xFF102030 is compared with the bytes 30,
    // 20, 10 (hex), and alpha is ignored. The loop stops at the shorter of the two.
    for (size_t i = 0; i < argb.size() && i * 4 + 3 < image.bytes.size(); ++i)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(image.bytes[i * 4 + static_cast<size_t>(c)] -
                                             static_cast<int>(argb[i] >> (8 * c) & 0xFF)));
    return worst;
}

}  // namespace Tolm_render::Test
