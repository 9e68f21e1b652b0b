// A model of a textured cube in front of a plane, with a spot light, written as a 3DN file,
// loaded through the 3D object, drawn between the scene frame's begin and end and rendered
// by the frame pipeline.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "DeviceRender.h"
#include "Fixture3DN.h"
#include "FrameFixture.h"
#include "engine/files/MemFile.h"
#include "loader/tdn/Scene3DN.h"
#include "loader/tdn/Writer3DN.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/object/Object.h"

namespace Tolm_render::Test {
namespace {

using Loader::Scene3DN;
using Tolm::Vec3;
using XdnTest::place;

// The same level goes into all three ambient channels, through the ambient_ hook.
constexpr double kAmbient = 0.6;

// Square faces as a triangle soup, counter-clockwise seen from outside.
struct Soup {
    Scene3DN::VertexBuffer buffer;
    std::vector<Loader::Triangle> triangles;

    // The corners run origin, origin + u, origin + u + v, origin + v, so the winding matches the
    // normal only when u cross v points along it. For the front face, (2,0,0) cross (0,2,0) is
    // (0,0,4), which agrees with the normal (0,0,1).
    void face(Vec3 origin, Vec3 u, Vec3 v, Vec3 normal) {
        const Vec3 corners[4] = {origin, origin + u, origin + u + v, origin + v};
        // The second texture coordinate runs against v: it is 1 at the origin edge and 0 at the
        // far edge.
        const Vec3 uvs[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
        if (buffer.uvw.empty()) buffer.uvw.resize(1);
        // Corners 0 and 2 are pushed twice, so the two triangles share no vertices and each face
        // adds six.
        for (int i : {0, 1, 2, 0, 2, 3}) {
            buffer.positions.push_back(corners[i]);
            buffer.normals.push_back(normal);
            buffer.colors.push_back({1, 1, 1});
            buffer.uvw[0].push_back(uvs[i]);
        }
        // The six vertices are already in, so the base steps back over them: after a second face
        // the size is 12, the base 6, and the triangles are 6, 7, 8 and 9, 10, 11.
        const int base = static_cast<int>(buffer.positions.size()) - 6;
        triangles.push_back({base, base + 1, base + 2});
        triangles.push_back({base + 3, base + 4, base + 5});
    }
};

std::vector<uint8_t> cubeOnPlane(const std::vector<uint8_t>& png) {
    Scene3DN m;
    m.fps = 30.0f;
    m.frames = 1.0f;
    m.files.push_back({"crate.png", png});
    // Entry 0 of the texture maps, materials, triangle buffers, meshes, lights and nodes stays at
    // its defaults, and the entries in use begin at 1. Files and vertex buffers are used from 0.
    m.textureMaps.resize(2);
    m.textureMaps[1].file = 0;
    m.materials.resize(3);
    m.materials[1].name = "crate";
    m.materials[1].textureMaps.assign(Scene3DN::Material::kSlotCount, 0);
    // The diffuse slot leads to texture map 1, which leads to file 0, the picture. The other slots
    // keep index 0.
    m.materials[1].textureMaps[Scene3DN::Material::kDiffuseSlot] = 1;
    m.materials[2].name = "floor";

    Soup cube;
    // The six faces make a cube two units wide, centred on its node's origin.
    cube.face({-1, -1, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1});
    cube.face({1, -1, -1}, {-2, 0, 0}, {0, 2, 0}, {0, 0, -1});
    cube.face({-1, -1, -1}, {0, 0, 2}, {0, 2, 0}, {-1, 0, 0});
    cube.face({1, -1, 1}, {0, 0, -2}, {0, 2, 0}, {1, 0, 0});
    cube.face({-1, 1, 1}, {2, 0, 0}, {0, 0, -2}, {0, 1, 0});
    cube.face({-1, -1, -1}, {2, 0, 0}, {0, 0, 2}, {0, -1, 0});
    Soup plane;
    plane.face({-4, -3, 0}, {8, 0, 0}, {0, 6, 0}, {0, 0, 1});
    // The order here gives the indices the triangle buffers name: 0 for the cube, 1 for the plane.
    m.vertexBuffers = {cube.buffer, plane.buffer};
    m.triangleBuffers.resize(3);
    m.triangleBuffers[1].vertexBuffer = 0;
    m.triangleBuffers[1].lists = {cube.triangles};
    m.triangleBuffers[1].materials = {1};
    m.triangleBuffers[2].vertexBuffer = 1;
    m.triangleBuffers[2].lists = {plane.triangles};
    m.triangleBuffers[2].materials = {2};
    m.meshes.resize(3);
    m.meshes[1].triangleBuffer = 1;
    m.meshes[1].visibility = {1.0f};
    m.meshes[2].triangleBuffer = 2;
    m.meshes[2].visibility = {1.0f};

    m.lights.resize(2);
    m.lights[1].isSpot = 1;
    m.lights[1].color = {{1, 0.9f, 0.8f}};
    m.lights[1].intensity = {1.0f};
    m.lights[1].range = {20.0f};
    m.lights[1].innerAngle = {30.0f};
    m.lights[1].outerAngle = {45.0f};

    m.nodes.resize(1);
    // The returned reference points into m.nodes, and the next push_back may move the nodes, so it
    // must be used up in the calling statement.
    const auto addNode = [&m](const char* name, int layer, Tolm::Matrix44 matrix) -> Scene3DN::Node& {
        Scene3DN::Node node;
        node.name = name;
        node.layer = layer;
        node.matrices.push_back(matrix);
        m.nodes.push_back(node);
        return m.nodes.back();
    };
    // The cube reaches from z = -7 to z = -5 and the plane stands at z = -10, so from the origin
    // the cube covers the middle of the plane. The light shares layer 1 with the plane and stays
    // on when layer 0 is masked out.
    addNode("cube", 0, place(0, 0, -6)).mesh = 1;
    addNode("floor", 1, place(0, 0, -10)).mesh = 2;
    addNode("spot", 1, place(0, 2, -3)).light = 1;
    m.layerNames = {"cube", "room"};
    return Loader::Writer3DN::toBytes(m);
}

class ObjectFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before anything is built on its results.
        if (HasFatalFailure()) return;
        render_ = std::make_unique<DeviceRender>(params_);
        model_ = cubeOnPlane(readFixture("quad.png"));
        Tolm::MemFile file(model_.data(), static_cast<int32_t>(model_.size()), Tolm::kFileRead, "cube.3dn");
        ASSERT_TRUE(object_.load(&file, 0, nullptr));
        ASSERT_TRUE(object_.isReady());
        // The hook only takes effect in frames that add it to the queue, as frame() does.
        ambient_.onBegin = [](RenderQueue& queue, FrameTargets&) {
            for (int c = 0; c < 3; ++c) queue.settings().ambient[c] = static_cast<float>(kAmbient);
            queue.settings().ambientPass = 1;
        };
    }
    // The steps undo SetUp backwards: the object is unloaded while the renderer still exists, and
    // the renderer goes before the base fixture.
    void TearDown() override {
        object_.unload();
        render_.reset();
        FrameTest::TearDown();
    }

    // One frame of the object with the layer mask, seen from the origin down -Z.
    std::vector<uint32_t> frame(const char* mask, const char* picture) {
        // A test may draw several frames through the one queue, so each call resets it and adds
        // the ambient effect anew.
        queue_->reset();
        queue_->lockBuffers();
        queue_->setClearColor(0.0f, 0.0f, 0.5f, 1.0f);
        queue_->addEffect(&ambient_);
        const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
        // The angle is a right angle in radians. At the plane's distance of 10 the view therefore
        // reaches 10 units from the centre along the axis the angle is measured on, while the
        // plane reaches only 4 sideways and 3 up, which leaves clear colour around it.
        const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.5707964f, float(kWidth) / kHeight, 1.0f, 100.0f);
        Tolm::sceneCamera().set(view, projection, {1.0f, 100.0f});
        Tolm::SimpleScene_Internal::SimpleFrame::begin(&arena_, queue_);
        const Tolm::Matrix34 world;
        // Each character of the mask stands for the layer at its position: "01" hides layer 0, the
        // cube, and keeps layer 1.
        object_.draw(&world, 0.0f, mask, 1.0f, 1, 1, 1, 1, nullptr, 0);
        Tolm::SimpleScene_Internal::SimpleFrame::end();
        const std::vector<uint32_t> pixels = drawFrame();
        savePicture(picture, pixels, kWidth, kHeight);
        return pixels;
    }

    // Pixels lie row by row, and the top byte is masked off so that comparisons see only the lower
    // three.
    static uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) {
        return pixels[static_cast<size_t>(y * kWidth + x)] & 0xFFFFFFu;
    }

    std::unique_ptr<DeviceRender> render_;
    std::vector<uint8_t> model_;
    Tolm::Object object_;
    Tolm::SceneArena arena_;
    HookEffect ambient_;
};

TEST_F(ObjectFrameTest, LayerMaskHidesTheCubeAndThePlaneShowsThere) {
    const std::vector<uint32_t> both = frame("11", "Object_cube_and_plane");
    // The queue holds the spot light at its world position.
    ASSERT_EQ(queue_->lightCount(), 1);
    EXPECT_EQ(queue_->light(0).desc.position, (Vec3{0, 2, -3}));

    const std::vector<uint32_t> planeOnly = frame("01", "Object_plane_only");
    // The pixel near the corner lies outside both shapes, so it serves as the background reference
    // for both pictures.
    const uint32_t sky = at(both, 2, 2);
    EXPECT_EQ(at(planeOnly, 2, 2), sky) << "the sky keeps the clear colour";
    EXPECT_NE(at(both, kWidth / 2, kHeight / 2), at(planeOnly, kWidth / 2, kHeight / 2)) << "the cube is hidden";
    EXPECT_NE(at(planeOnly, kWidth / 2, kHeight / 2), sky) << "the plane shows behind the cube";
}

}  // namespace
}  // namespace Tolm_render::Test
