// A static mesh that model preparation packs into the unit cube (a decode matrix that scales it
// back) loaded through the converter and the scene builder, then culled and lit by the frame
// collector: its bounding sphere must cover the decoded mesh, not the packed one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Fixture3DN.h"
#include "RecordingQueue.h"
#include "SceneViews.h"
#include "engine/files/MemFile.h"
#include "engine/math/Frustum.h"
#include "engine/math/Matrix44.h"
#include "loader/tdn/Writer3DN.h"
#include "nullrender/NullRender.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/SceneResources.h"
#include "scene/SimpleScene.h"

namespace {

using Tolm::Matrix34;
using Tolm::Vec3;
using Tolm::SimpleScene_Internal::SimpleFrame;
using SceneTest::at;
using SceneTest::lookFrom;

// A 10 x 10 x 10 box centred on the origin as a triangle soup with one material: small enough
// (largest side under 20) for preparation to pack it with a decode scale of 5.
std::vector<std::uint8_t> crateModel() {
    Loader::Scene3DN m;
    m.fps = 30.0f;
    m.frames = 1.0f;
    // Entry 0 of every list is the file's "none".
    m.materials.resize(2);
    m.materials[1].name = "paint";
    m.bones.resize(1);
    m.cameras.resize(1);
    m.lights.resize(1);

    const Vec3 corner[8] = {{-5, -5, -5}, {5, -5, -5}, {5, 5, -5}, {-5, 5, -5},
                            {-5, -5, 5},  {5, -5, 5},  {5, 5, 5},  {-5, 5, 5}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    Loader::Scene3DN::VertexBuffer soup;
    Loader::Scene3DN::TriangleBuffer triangles;
    triangles.vertexBuffer = 0;
    triangles.lists.resize(1);
    triangles.materials = {1};
    for (const auto& face : faces) {
        for (const int corners : {0, 2}) {
            const int32_t first = static_cast<int32_t>(soup.positions.size());
            soup.positions.push_back(corner[face[0]]);
            soup.positions.push_back(corner[face[corners == 0 ? 1 : 2]]);
            soup.positions.push_back(corner[face[corners == 0 ? 2 : 3]]);
            triangles.lists[0].push_back({first, first + 1, first + 2});
        }
    }
    m.vertexBuffers.push_back(soup);
    m.triangleBuffers.resize(2);
    m.triangleBuffers[1] = triangles;
    m.meshes.resize(2);
    m.meshes[1].triangleBuffer = 1;

    m.nodes.resize(2);
    m.nodes[1].name = "crate";
    m.nodes[1].mesh = 1;
    m.nodes[1].matrices.push_back(XdnTest::place(0, 0, 0));
    m.layerNames = {"main"};
    return Loader::Writer3DN::toBytes(m);
}

const float kWhite[4] = {1, 1, 1, 1};

class PackedMeshBounds : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = crateModel();
        Tolm::MemFile file(bytes_.data(), static_cast<std::int32_t>(bytes_.size()), Tolm::kFileRead, "crate.3dn");
        ASSERT_TRUE(scene_.load(&file, nullptr, nullptr, 0));
        ASSERT_EQ(scene_.meshes.size(), 1u);
    }
    void draw(const Matrix34& world) { scene_.draw(world, 0.0f, nullptr, kWhite, nullptr, 0, nullptr, 0); }

    Tolm_render::NullRender render_;
    std::vector<std::uint8_t> bytes_;
    Tolm::SimpleScene scene_;
    Tolm::SceneArena arena_;
    SceneTest::RecordingQueue queue_;
};

TEST_F(PackedMeshBounds, TheSphereCoversTheDecodedMesh) {
    const Tolm::SceneMesh& mesh = *scene_.meshes[0];
    // Packed into the unit cube and scaled back by 5.
    EXPECT_FLOAT_EQ(mesh.decode.columnLength(0), 5.0f);
    EXPECT_NEAR(mesh.sphere.radius, 5.0f * std::sqrt(3.0f), 1e-4f);
    EXPECT_NEAR(mesh.sphere.centre.length(), 0.0f, 1e-5f);
}

// The camera at the origin looks down -Z; the right edge of its view is x = -z.
TEST_F(PackedMeshBounds, ABoxWithCornersInViewIsDrawnAndOneWhollyOutsideIsNot) {
    const struct {
        float x;
        bool drawn;
    } cases[] = {
        {0.0f, true},    // in the middle of the view
        {18.0f, true},   // the corners at x = 13, z = -15 are in view; the centre is 5.7 outside
        {30.0f, false},  // every corner is outside the right plane
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        lookFrom(Vec3{0, 0, 0}, Vec3{0, 0, -1});
        queue_.draws.clear();
        SimpleFrame::begin(&arena_, &queue_);
        draw(at(c.x, 0, -10));
        SimpleFrame::end();
        EXPECT_EQ(queue_.draws.size(), c.drawn ? 1u : 0u);
    }
}

// A shadowing omni light of range 6 at (10, 0, 0) lights the face at x = 5: the box casts its
// shadow. At (20, 0, 0) the light cannot reach it.
TEST_F(PackedMeshBounds, AnOmniLightThatReachesTheBoxGetsItAsShadowCaster) {
    const struct {
        float lightX;
        std::size_t casters;
    } cases[] = {{10.0f, 1u}, {20.0f, 0u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lightX);
        queue_.shadowViews = {lookFrom(Vec3{c.lightX, 0, 0}, Vec3{0, 0, 0})};
        lookFrom(Vec3{0, 0, 30}, Vec3{0, 0, 0});
        queue_.casters.clear();
        queue_.lights.clear();
        SimpleFrame::begin(&arena_, &queue_);
        draw(at(0, 0, 0));
        Tolm::addOmniLight(Vec3{c.lightX, 0, 0}, kWhite, true, 6.0f);
        SimpleFrame::end();
        ASSERT_EQ(queue_.lights.size(), 1u);
        EXPECT_EQ(queue_.casters.size(), c.casters);
    }
}

// The box stretched 3x along y reaches y = 15 from its centre. Seen with only its stretched
// end in view, or lit by an omni light beside that end only, it is drawn and casts its shadow.
TEST_F(PackedMeshBounds, AStretchedBoxIsKeptByItsStretchedEnd) {
    const auto stretched = [](float x, float y, float z) {
        Matrix34 m = at(x, y, z);
        m.m[1][1] = 3.0f;
        return m;
    };
    // The top edge of the view is y = -z: at y = 24 only the corners at y = 9 are in view.
    const struct {
        float y;
        bool drawn;
    } views[] = {{24.0f, true}, {60.0f, false}};
    for (const auto& c : views) {
        SCOPED_TRACE(c.y);
        lookFrom(Vec3{0, 0, 0}, Vec3{0, 0, -1});
        queue_.draws.clear();
        SimpleFrame::begin(&arena_, &queue_);
        draw(stretched(0, c.y, -10));
        SimpleFrame::end();
        EXPECT_EQ(queue_.draws.size(), c.drawn ? 1u : 0u);
    }
    // A light of range 6 at y = 18 lights the end face at y = 15; at y = 40 it reaches nothing.
    const struct {
        float lightY;
        std::size_t casters;
    } lights[] = {{18.0f, 1u}, {40.0f, 0u}};
    for (const auto& c : lights) {
        SCOPED_TRACE(c.lightY);
        queue_.shadowViews = {lookFrom(Vec3{0, c.lightY, 0}, Vec3{0, 0, 0}, Vec3{0, 0, 1})};
        lookFrom(Vec3{80, 20, 0}, Vec3{0, 20, 0});
        queue_.casters.clear();
        queue_.lights.clear();
        SimpleFrame::begin(&arena_, &queue_);
        draw(stretched(0, 0, 0));
        Tolm::addOmniLight(Vec3{0, c.lightY, 0}, kWhite, true, 6.0f);
        SimpleFrame::end();
        ASSERT_EQ(queue_.lights.size(), 1u);
        EXPECT_EQ(queue_.casters.size(), c.casters);
    }
}

}  // namespace
