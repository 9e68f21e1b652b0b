// Particle quads on the game's own path: the particle manager hands each quad to the image sink,
// the emitter's image adds it to the scene frame as a 3D quad and the frame's render queue keeps
// it; the quads are read back from the queue and drawn by the frame pipeline.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "FrameFixture.h"
#include "draw2d/Image.h"
#include "game/particles/ParticleImageSink.h"
#include "game/particles/ParticleManager.h"
#include "engine/math/ColorPacking.h"
#include "render/Render_DX9.h"
#include "render/image/PngFile.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;
using Tolm::Vec3;

// The render camera at the origin looking down -Z with y up, as the particles read a camera:
// view direction in the first column, up in the third, the eye in the fourth.
const Tolm::Matrix34 kCamera(0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0);

// A particle that stays where it is born: drawn size `size`, edge size / 2.
ParticleEmitterDef stillEmitter(Tolm::Image* image, int blendMode, int quadKind, float size) {
    ParticleEmitterDef e;
    e.zones = {{0.0f, 0.0f, 0.0f, 0.0f}};
    e.burstInterval = {1000.0f, 1000.0f};
    e.airDrag = 0.0f;
    e.lifetime = {10.0f, 10.0f};
    e.launchSpeed = {0.0f, 0.0f};
    e.size = {size, size};
    e.image = image;
    e.blendMode = blendMode;
    e.quadKind = quadKind;
    return e;
}

float length(Vec3 v) { return std::sqrt(Tolm::dot(v, v)); }
Vec3 unit(Vec3 v) { return v * (1.0f / length(v)); }

class ParticleQueueTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        setRender(&render_);
        // A white square for every particle, so the picture shows each quad's colour.
        Image png;
        png.format = Tolm::Gpu::Format::A8R8G8B8;
        png.width = png.height = 8;
        png.mipLevels = 1;
        ASSERT_TRUE(layoutImage(png));
        std::fill(png.bytes.begin(), png.bytes.end(), uint8_t{0xFF});
        const std::vector<uint8_t> bytes = writePng(png);
        const fs::path path = fs::temp_directory_path() / ("tolm-particle-" + std::to_string(::getpid()) + ".png");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(image_.load(path.string().c_str(), 12));
        fs::remove(path);
        ASSERT_TRUE(image_.isReady());
    }
    void TearDown() override {
        image_.release();
        setRender(nullptr);
        FrameTest::TearDown();
    }

    // One update of the manager, then its quads drawn into a scene frame on the queue.
    void drawParticles(ParticleManager& manager) {
        manager.update(0.01f);
        ParticleImageSink sink;
        Tolm::beginSceneFrame(nullptr, queue_);
        manager.draw(kCamera, sink);
        Tolm::endSceneFrame();
    }
    static void addInstance(ParticleManager& manager, const ParticleSystemDef& system, int id, Vec3 position,
                            Vec3 axis, const float colour[3]) {
        ParticleEmitterInstance instance;
        // The particle's axis is the third column of the instance's transform.
        const Vec3 side = std::fabs(axis.x) < 0.5f ? unit(Tolm::cross(axis, {1, 0, 0}))
                                                   : unit(Tolm::cross(axis, {0, 1, 0}));
        const Vec3 other = Tolm::cross(axis, side);
        instance.transform = Tolm::Matrix34(side.x, other.x, axis.x, position.x, side.y, other.y, axis.y, position.y,
                                            side.z, other.z, axis.z, position.z);
        for (int c = 0; c < 3; ++c) instance.colour[c] = colour[c];
        instance.id = id;
        instance.bindSystem(system.name, manager);
        manager.addInstance(instance);
    }

    Render_DX9 render_;  // not started: the image's texture goes to the fixture's device context
    Tolm::Image image_;
};

TEST_F(ParticleQueueTest, QueuedQuadsAreSquaresFacingTheCameraWithTheImageBlendAndColour) {
    const float colour[3] = {1.0f, 0.5f, 0.25f};
    const struct {
        const char* name;
        int blend;
        int quadKind;
        Vec3 axis;
        int quadFlags;
        float expected[4];
    } cases[] = {
        {"additive, upright", kBlendAdditive, 1, {0, 1, 0}, 2, {0.5f, 0.25f, 0.125f, 1.0f}},
        {"alpha, axis at the camera", kBlendAlpha, 4, {0, 0, 1}, 4, {1.0f, 0.5f, 0.25f, 0.5f}},
        {"multiply 2x, tilted", kBlendMultiply2x, 2, {0.6f, 0.8f, 0}, 11, {1.0f, 0.5f, 0.25f, 0.5f}},
        {"composite, axis away", kBlendComposite, 5, {0, 0, -1}, 1, {1.0f, 0.5f, 0.25f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        queue_->reset();
        ParticleManager manager;
        ParticleEmitterDef e = stillEmitter(&image_, c.blend, c.quadKind, 2.0f);
        e.alphaCurve = {0.5f};
        ParticleSystemDef system;
        system.name = "s";
        system.emitters = {e};
        manager.addSystem(system);
        const Vec3 position{0.5f, -0.25f, -4.0f};
        addInstance(manager, system, 1, position, c.axis, colour);
        drawParticles(manager);

        ASSERT_EQ(queue_->quadRecords().size(), 1u);
        const QuadSortRecord& record = queue_->quadRecords()[0];
        EXPECT_EQ(record.texture, image_.texture());
        EXPECT_EQ(record.blendMode, c.blend);
        EXPECT_EQ(record.quadFlags, c.quadFlags);
        const QuadVertex* v = queue_->lockedVertices();
        ASSERT_NE(v, nullptr);
        Vec3 q[4];
        for (int i = 0; i < 4; ++i) {
            q[i] = {v[i].position[0], v[i].position[1], v[i].position[2]};
            EXPECT_EQ(v[i].color, Tolm::packColor(c.expected[0], c.expected[1], c.expected[2], c.expected[3])) << i;
        }
        // A square of edge 1 (size 2 / 2) around the particle, across the line of sight.
        const Vec3 centre = (q[0] + q[2]) * 0.5f;
        EXPECT_NEAR(length(centre - position), 0.0f, 1e-5f);
        const Vec3 toEye = unit(Vec3{0, 0, 0} - position);
        for (int i = 0; i < 4; ++i) {
            const Vec3 edge = q[(i + 1) % 4] - q[i];
            EXPECT_NEAR(length(edge), 1.0f, 1e-5f) << i;
            EXPECT_NEAR(Tolm::dot(edge, q[(i + 2) % 4] - q[(i + 1) % 4]), 0.0f, 1e-5f) << i;
            EXPECT_NEAR(Tolm::dot(edge, toEye), 0.0f, 1e-5f) << i;
        }
        // The quad's up runs along the axis while the axis lies across the line of sight.
        if (std::fabs(Tolm::dot(c.axis, toEye)) < 0.5f) {
            EXPECT_NEAR(std::fabs(Tolm::dot(unit(q[1] - q[0]), unit(c.axis))), 1.0f, 0.05f);
        }
    }
}

// Three particles in front of the camera: an additive red and an additive green one side by side
// and a half-transparent blue one; drawn by the frame pipeline, each lands where it was put.
TEST_F(ParticleQueueTest, QueuedQuadsDrawWhereTheParticlesAre) {
    ParticleManager manager;
    ParticleSystemDef add;
    add.name = "add";
    // Quad kind 0: unlit, so the colours show without lights.
    add.emitters = {stillEmitter(&image_, kBlendAdditive, 0, 4.0f)};
    ParticleSystemDef alpha;
    alpha.name = "alpha";
    alpha.emitters = {stillEmitter(&image_, kBlendAlpha, 0, 4.0f)};
    alpha.emitters[0].alphaCurve = {0.5f};
    manager.addSystem(add);
    manager.addSystem(alpha);
    const float red[3] = {1, 0, 0}, green[3] = {0, 1, 0}, blue[3] = {0, 0, 1};
    addInstance(manager, add, 1, {-3, 0, -5}, {0, 1, 0}, red);
    addInstance(manager, add, 2, {0, 0, -5}, {0, 1, 0}, green);
    addInstance(manager, alpha, 3, {3, 0, -5}, {0, 1, 0}, blue);
    drawParticles(manager);
    ASSERT_EQ(queue_->quadRecords().size(), 3u);
    // The scene frame starts the queue afresh: the camera and the clear colour come after it.
    perspectiveCamera();
    queue_->setClearColor(0, 0, 0, 1);

    const std::vector<uint32_t> pixels = drawFrame();
    const std::string path = savePicture("ParticleQueue_three", pixels, kWidth, kHeight);
    // At depth 5 under a 90 degree view 144 pixels high, one unit is 14.4 pixels: the squares of
    // edge 2 sit 43.2 pixels apart around the centre, each about 29 pixels wide.
    const auto pixel = [&](double x, double y) {
        const double px = kWidth / 2.0 + x * 14.4, py = kHeight / 2.0 - y * 14.4;
        return pixels[static_cast<size_t>(static_cast<int>(py) * kWidth + static_cast<int>(px))];
    };
    // Additive full colour over black, and blue at alpha 0.5, through the tone mapping.
    const struct {
        double x;
        int r, g, b;
    } squares[] = {{-3, hdrToLdr(1.0), 0, 0}, {0, 0, hdrToLdr(1.0), 0}, {3, 0, 0, hdrToLdr(0.5)}};
    for (const auto& square : squares) {
        const uint32_t argb = pixel(square.x, 0);
        EXPECT_NEAR(static_cast<int>(argb >> 16 & 0xFF), square.r, 2) << square.x << " " << path;
        EXPECT_NEAR(static_cast<int>(argb >> 8 & 0xFF), square.g, 2) << square.x << " " << path;
        EXPECT_NEAR(static_cast<int>(argb & 0xFF), square.b, 2) << square.x << " " << path;
    }
    // Between and around the squares the frame stays clear.
    for (const auto& [x, y] : {std::pair{-1.5, 0.0}, {1.5, 0.0}, {0.0, 2.0}, {-3.0, -2.0}, {4.5, 0.0}})
        EXPECT_EQ(pixel(x, y) & 0xFFFFFF, 0u) << x << ", " << y << " " << path;
}

}  // namespace
}  // namespace Tolm_render::Test
