// Two enemies of a fixture type with the parts body and head, drawn through their animation
// controllers, one of them with its head layer hidden, in front of a wall that a shot has left
// a decal on; the whole frame is read back and kept as PNGs under the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DeviceRender.h"
#include "FrameFixture.h"
#include "SceneFixture.h"
#include "draw2d/Image.h"
#include "engine/files/MemFile.h"
#include "game/combat/CollisionMaterial.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/Decals.h"
#include "game/combat/EnemyType.h"
#include "game/combat/ai/AnimController.h"
#include "game/combat/ai/ModelEvents.h"
#include "game/shell/Tweaks.h"
#include "loader/tdn/Scene3DN.h"
#include "loader/tdn/Writer3DN.h"
#include "render/image/PngFile.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/object/Object.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;
using Loader::Scene3DN;
using Tolm::Vec3;

// PNG bytes of an 8 x 8 picture of one colour.
std::vector<uint8_t> solidPng(uint8_t r, uint8_t g, uint8_t b) {
    // layoutImage() runs before the loop because nothing else here gives png.bytes a size, and
    // over an empty buffer the loop would write nothing. At four bytes a pixel, 8 x 8 gives 256
    // bytes, so the last pass starts at 252.
    Image png;
    png.format = Tolm::Gpu::Format::A8R8G8B8;
    png.width = png.height = 8;
    png.mipLevels = 1;
    EXPECT_TRUE(layoutImage(png));
    for (size_t i = 0; i + 3 < png.bytes.size(); i += 4) {
        // The bytes go in as blue, green, red, alpha: A8R8G8B8 read as a little-endian 32-bit
        // word. The pixels read back later are taken apart in the same layout, red at bit 16.
        png.bytes[i] = b;
        png.bytes[i + 1] = g;
        png.bytes[i + 2] = r;
        png.bytes[i + 3] = 0xFF;
    }
    return writePng(png);
}

// A 3DN scene under construction: textured boxes and quads, one node each.
class ModelBuilder {
public:
    // A material over a picture of one colour; returns its index.
    int material(const char* name, uint8_t r, uint8_t g, uint8_t b) {
        // The links are plain indices: material to texture map to file. Each is taken as size
        // minus one right after its own push, so the order of the pushes matters. The first
        // material links 0 to 0 to 0, the second 1 to 1 to 1.
        scene.files.push_back({std::string(name) + ".png", solidPng(r, g, b)});
        scene.textureMaps.emplace_back().file = static_cast<int32_t>(scene.files.size()) - 1;
        Scene3DN::Material& m = scene.materials.emplace_back();
        m.name = name;
        // The slot table must have its full length before the diffuse slot is written by index.
        m.textureMaps.assign(Scene3DN::Material::kSlotCount, 0);
        m.textureMaps[Scene3DN::Material::kDiffuseSlot] = static_cast<int32_t>(scene.textureMaps.size()) - 1;
        return static_cast<int>(scene.materials.size()) - 1;
    }
    // A box of half-extents h around the node's origin.
    void box(const char* name, int layer, int material, const Vec3& at, const Vec3& h) {
        begin();
        // In all six calls u cross v points along the given normal, so the triangles run
        // counter-clockwise seen from outside. For this front face, +x cross +y is +z. Swapping u
        // and v in one call would turn that side inward while its normal still pointed out.
        face({-h.x, -h.y, h.z}, {2 * h.x, 0, 0}, {0, 2 * h.y, 0}, {0, 0, 1});
        face({h.x, -h.y, -h.z}, {-2 * h.x, 0, 0}, {0, 2 * h.y, 0}, {0, 0, -1});
        face({-h.x, -h.y, -h.z}, {0, 0, 2 * h.z}, {0, 2 * h.y, 0}, {-1, 0, 0});
        face({h.x, -h.y, h.z}, {0, 0, -2 * h.z}, {0, 2 * h.y, 0}, {1, 0, 0});
        face({-h.x, h.y, h.z}, {2 * h.x, 0, 0}, {0, 0, -2 * h.z}, {0, 1, 0});
        face({-h.x, -h.y, -h.z}, {2 * h.x, 0, 0}, {0, 0, 2 * h.z}, {0, -1, 0});
        // The corners stay relative to the box's own centre, and the position goes into the node's
        // matrix alone. Adding it to the corners as well would move the box twice.
        end(name, layer, material, at);
    }
    // A quad from origin along u and v, facing +z.
    void quad(const char* name, int layer, int material, const Vec3& origin, const Vec3& u, const Vec3& v) {
        begin();
        face(origin, u, v, {0, 0, 1});
        // Unlike box(), the quad has its position in the vertices themselves, so its node stays at
        // the origin.
        end(name, layer, material, {0, 0, 0});
    }

    Scene3DN scene = TestFixture::emptyModel();

private:
    // Starts a shape with empty buffers, so that the indices of its first face count from 0 again.
    // The one uvw channel has to exist before face() appends to uvw[0].
    void begin() {
        buffer_ = {};
        buffer_.uvw.resize(1);
        triangles_.clear();
    }
    // Adds four vertices and two triangles split along the diagonal from origin to origin + u + v.
    // Faces share no vertices, because corners that meet at an edge of a box need different
    // normals and texture coordinates; a box thus has 24 vertices and 12 triangles.
    void face(Vec3 origin, Vec3 u, Vec3 v, Vec3 normal) {
        const Vec3 corners[4] = {origin, origin + u, origin + u + v, origin + v};
        const Vec3 uvs[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
        // Taken before the pushes, so it is the index of this face's first corner. The second face
        // of a box gets base 4 and the triangles 4, 5, 6 and 4, 6, 7.
        const int base = static_cast<int>(buffer_.positions.size());
        for (int i = 0; i < 4; ++i) {
            buffer_.positions.push_back(corners[i]);
            buffer_.normals.push_back(normal);
            buffer_.colors.push_back({1, 1, 1});
            buffer_.uvw[0].push_back(uvs[i]);
        }
        triangles_.push_back({base, base + 1, base + 2});
        triangles_.push_back({base, base + 2, base + 3});
    }
    // Files the collected shape as one vertex buffer, triangle buffer, mesh and node, each
    // pointing to the previous one by the index it has just received. The collected data is
    // copied, so the next begin() can clear it without touching shapes already filed.
    void end(const char* name, int layer, int material, const Vec3& at) {
        scene.vertexBuffers.push_back(buffer_);
        Scene3DN::TriangleBuffer& triangles = scene.triangleBuffers.emplace_back();
        triangles.vertexBuffer = static_cast<int32_t>(scene.vertexBuffers.size()) - 1;
        triangles.lists = {triangles_};
        triangles.materials = {material};
        Scene3DN::Mesh& mesh = scene.meshes.emplace_back();
        mesh.triangleBuffer = static_cast<int32_t>(scene.triangleBuffers.size()) - 1;
        mesh.visibility = {1.0f};
        Scene3DN::Node& node = scene.nodes.emplace_back();
        node.name = name;
        node.layer = layer;
        node.mesh = static_cast<int32_t>(scene.meshes.size()) - 1;
        node.matrices.push_back(TestFixture::fileMatrix(at.x, at.y, at.z));
    }

    Scene3DN::VertexBuffer buffer_;
    std::vector<Loader::Triangle> triangles_;
};

// The fixture enemy type's model: a red body and a green head on top of it, on the layers of
// the parts body and head, standing with its feet at the origin.
Scene3DN enemyModel() {
    ModelBuilder b;
    const int body = b.material("body", 200, 40, 40);
    const int head = b.material("head", 40, 200, 40);
    // The position in this list is the layer number that box() gets below: 0 for body, 1 for head.
    // The names in brackets are the ones the enemy type and hideLayer() use, so the three places
    // have to change together.
    b.scene.layerNames = {"DIST(0)_NAME(body)", "DIST(0)_NAME(head)"};
    // The body reaches from y 0 to 2 and the head from 2.1 to 3.1. The gap keeps the body off the
    // spot where the test looks for a hidden head.
    b.box("body", 0, body, {0, 1, 0}, {1, 1, 1});
    b.box("head", 1, head, {0, 2.6f, 0}, {0.5f, 0.5f, 0.5f});
    return b.scene;
}

// The wall at z = -10 facing the camera: two triangles, lower-right and upper-left of the
// diagonal from (-12, -8) to (12, 8).
const Vec3 kWallA{-12, -8, -10}, kWallB{12, -8, -10}, kWallC{12, 8, -10}, kWallD{-12, 8, -10};

Scene3DN wallModel() {
    ModelBuilder b;
    const int wall = b.material("wall", 60, 60, 160);
    b.scene.layerNames = {"world"};
    // face() cuts the quad along its diagonal from kWallA to kWallC, which yields the same two
    // triangles that the test hands to Decals::place().
    b.quad("wall_Colid(concrete)", 0, wall, kWallA, kWallB - kWallA, kWallD - kWallA);
    return b.scene;
}

class CombatFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failure in the base
        // SetUp() or in load() has to be asked for here before going on.
        if (HasFatalFailure()) return;
        render_ = std::make_unique<DeviceRender>(params_);
        load(enemy_, enemyBytes_, enemyModel());
        load(wall_, wallBytes_, wallModel());
        if (HasFatalFailure()) return;

        const std::vector<uint8_t> png = solidPng(255, 220, 0);
        const fs::path path = fs::temp_directory_path() / ("tolm-decal-" + std::to_string(::getpid()) + ".png");
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before decalImage_.load() opens it by path. The process id in the name
        // keeps test processes running side by side from overwriting each other's picture.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        ASSERT_TRUE(decalImage_.load(path.string().c_str(), 12));
        fs::remove(path);
        ASSERT_TRUE(decalImage_.isReady());
        // Concrete is entry 0, the material index the test passes to place(). The entry points to
        // decalImage_, so the image has to stay loaded while decals are drawn.
        materials_.resize(1);
        materials_[0].name = "concrete";
        materials_[0].decals = {&decalImage_};

        type_.name = "grunt";
        type_.model = &enemy_;
        type_.editorSupported = 1;
        type_.layers = {"body", "head"};
        // The part nodes are asked for only after this call, and there must be one for body and
        // one for head, since frame() hands them to the controllers.
        type_.setupHitZones(materials_, 0, world_, events_);
        ASSERT_EQ(type_.partNodes.size(), 2u);
        Tolm::Matrix34 local;
        type_.makeController(controllers_[0], local);
        // The copy is taken before the head is hidden, so the two enemies differ in that one layer
        // and a difference between them in the picture comes from it.
        controllers_[1] = controllers_[0];
        ASSERT_TRUE(controllers_[1].hideLayer("head"));

        // Full ambient light lets the texture colours show although this fixture sets up no lamp.
        ambient_.onBegin = [](RenderQueue& queue, FrameTargets&) {
            for (int c = 0; c < 3; ++c) queue.settings().ambient[c] = 1.0f;
            queue.settings().ambientPass = 1;
        };
    }
    // Image and models are let go while the renderer still exists, the reverse of the order in
    // SetUp(). GoogleTest also calls this after a SetUp() that failed fatally, so the objects may
    // never have been loaded.
    void TearDown() override {
        decalImage_.release();
        enemy_.unload();
        wall_.unload();
        render_.reset();
        FrameTest::TearDown();
    }

    // Writes the scene to 3DN bytes and loads it back, so the model passes through the real
    // loader. The caller supplies the byte vector, a fixture member that lives on after the local
    // MemFile is gone. The return type is void because ASSERT_TRUE needs it.
    void load(Tolm::Object& object, std::vector<uint8_t>& bytes, const Scene3DN& scene) {
        bytes = Loader::Writer3DN::toBytes(scene);
        Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "model.3dn");
        ASSERT_TRUE(object.load(&file, 0, nullptr));
        ASSERT_TRUE(object.isReady());
    }

    // One frame from the origin looking down -z: the wall, the enemies when asked for and the
    // decals.
    std::vector<uint32_t> frame(bool enemies, const Decals& decals, const char* picture) {
        queue_->reset();
        queue_->lockBuffers();
        queue_->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        queue_->addEffect(&ambient_);
        const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
        const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(kFov, float(kWidth) / kHeight, 1.0f, 100.0f);
        Tolm::sceneCamera().set(view, projection, {1.0f, 100.0f});
        Tolm::SimpleScene_Internal::SimpleFrame::begin(&arena_, queue_);
        const Tolm::Matrix34 identity;
        // With the identity matrix the wall's model coordinates are world coordinates, which is
        // why the kWall corners can serve directly as the hit triangle.
        wall_.draw(&identity, 0.0f, nullptr, 1.0f, 1, 1, 1, 1, nullptr, 0);
        if (enemies) {
            for (int i = 0; i < 2; ++i) {
                // The fourth number of each row is the translation. The left enemy's feet come to
                // (-3, -2, -6); its body then spans y -2 to 0 and z -7 to -5, in front of the wall
                // at -10.
                const Tolm::Matrix34 world(1, 0, 0, kEnemyX[i], 0, 1, 0, kFeetY, 0, 0, 1, kEnemyZ);
                controllers_[i].draw(world, type_.partNodes, 0, {0, 0, 0}, 0.0f);
            }
        }
        // A decal stores indices for its material and image, so this has to be the list it was
        // placed with.
        decals.draw(materials_);
        Tolm::SimpleScene_Internal::SimpleFrame::end();
        const std::vector<uint32_t> pixels = drawFrame();
        savePicture(picture, pixels, kWidth, kHeight);
        return pixels;
    }

    // The pixel a world point lands on, as RGB.
    static uint32_t at(const std::vector<uint32_t>& pixels, const Vec3& p) {
        // Repeats the projection of frame() by hand, so both must keep the same field of view and
        // aspect. The point has to lie ahead of the camera, with z below 0. For (-1, 3, -10) the
        // height is 3 / 10 = 0.3, which lands 0.35 of the way down the picture, as rows count from
        // the top. A point outside the picture is clamped to the border.
        const float ndcX = p.x / (-p.z * std::tan(kFov / 2) * float(kWidth) / kHeight);
        const float ndcY = p.y / (-p.z * std::tan(kFov / 2));
        const int x = std::clamp(static_cast<int>((ndcX + 1.0f) * 0.5f * kWidth), 0, kWidth - 1);
        const int y = std::clamp(static_cast<int>((1.0f - ndcY) * 0.5f * kHeight), 0, kHeight - 1);
        return pixels[static_cast<size_t>(y * kWidth + x)] & 0xFFFFFFu;
    }
    static int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

    // 90 degrees, so the tangent of the half angle is 1 and the view reaches as far up and down as
    // the depth: 10 units each way at the wall.
    static constexpr float kFov = 1.5707964f;
    static constexpr float kEnemyX[2] = {-3.0f, 3.0f};
    static constexpr float kFeetY = -2.0f;
    static constexpr float kEnemyZ = -6.0f;

    std::unique_ptr<DeviceRender> render_;
    std::vector<uint8_t> enemyBytes_, wallBytes_;
    Tolm::Object enemy_, wall_;
    Tolm::Image decalImage_;
    std::vector<CollisionMaterial> materials_;
    CollisionWorld world_;
    ModelEventRegistry events_;
    EnemyType type_;
    AnimController controllers_[2];
    Tolm::SceneArena arena_;
    HookEffect ambient_;
};

// The frame with the wall alone is the reference; the second frame is compared with it at chosen
// points, so the test needs no stored picture and no exact colours.
TEST_F(CombatFrameTest, BothBodiesOneHeadAndTheDecalShow) {
    // A shot into the wall's upper-left triangle, the hit frame's z along the wall's normal.
    const Vec3 hitPoint{-1, 3, -10};
    const Tolm::Matrix34 hit(1, 0, 0, hitPoint.x, 0, 1, 0, hitPoint.y, 0, 0, 1, hitPoint.z);
    Decals decals;
    const Tolm::TuningValues tuning = Tolm::parseTweaks({"tuning", "15:3"});
    // The square of side 3 spans x -2.5 to 0.5 and y 1.5 to 4.5. Its lower right corner is nearest
    // to the diagonal, which passes x 0.5 at y 0.33, so the whole square lies in the upper-left
    // triangle. The decal is never aged here and is drawn at full alpha.
    ASSERT_TRUE(decals.place(materials_, tuning, hit, 3.0f, 0, kWallA, kWallC, kWallD));
    EXPECT_FALSE(decals.place(materials_, tuning, hit, 3.0f, 0, kWallA, kWallB, kWallC))
        << "the other triangle of the wall does not hold it";

    const std::vector<uint32_t> wallOnly = frame(false, Decals(), "Combat_wall");
    const std::vector<uint32_t> shown = frame(true, decals, "Combat_enemies_and_decal");

    // This point must stay clear of the enemies. It is seen at 5 / 10 = 0.5 below the centre,
    // while the right enemy's front lower edge is at 2 / 5 = 0.4, so the line of sight passes just
    // under its feet.
    const uint32_t wall = at(wallOnly, {6, -5, -10});
    EXPECT_EQ(at(shown, {6, -5, -10}), wall) << "open wall keeps its colour";
    EXPECT_GT(channel(wall, 0), channel(wall, 16)) << "the wall is blue";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "left enemy, head shown" : "right enemy, head hidden");
        // Both points are centres of front faces: the body's at z -5, the head's at -5.5. With the
        // right head hidden, the line through its point goes on to the wall at about (5.5, 1.1),
        // away from the decal.
        const Vec3 body{kEnemyX[i], kFeetY + 1.0f, kEnemyZ + 1.0f};
        const Vec3 head{kEnemyX[i], kFeetY + 2.6f, kEnemyZ + 0.5f};
        const uint32_t bodyPixel = at(shown, body);
        EXPECT_GT(channel(bodyPixel, 16), channel(bodyPixel, 8) + 40) << "a red body";
        EXPECT_NE(bodyPixel, at(wallOnly, body));
        const uint32_t headPixel = at(shown, head);
        if (i == 0) {
            EXPECT_GT(channel(headPixel, 8), channel(headPixel, 16) + 40) << "a green head";
        } else {
            EXPECT_EQ(headPixel, at(wallOnly, head)) << "the wall shows where the head would be";
        }
    }
    // The left enemy does not cover the hit point, which is seen at 0.3 above the centre, while
    // the top of the head reaches 1.1 / 5.5 = 0.2.
    const uint32_t decal = at(shown, {hitPoint.x, hitPoint.y, hitPoint.z});
    const uint32_t bare = at(wallOnly, {hitPoint.x, hitPoint.y, hitPoint.z});
    EXPECT_EQ(bare, wall);
    EXPECT_GT(channel(decal, 16), channel(bare, 16) + 60) << "the decal adds its yellow to the wall";
    EXPECT_GT(channel(decal, 8), channel(bare, 8) + 60);
}

}  // namespace
}  // namespace Tolm_render::Test
