// Model bytes (3DN, XDN or compressed XDN, with or without a material head) loaded into a 3D
// object on the null renderer with query geometry kept; then every query runs on every node
// (and on the indices just outside), every node is sampled and every palette computed at a
// few times, and the object is drawn into a frame whose end culls and collects it, beside a
// shadowed light, as the game's objects would. Every mesh node also becomes a collision model
// placed in a world octree, moved at those times and probed with fixed rays and spheres, as
// the collision set-up would.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "CollisionChecks.h"
#include "CountingQueue.h"
#include "engine/core/Log.h"
#include "engine/files/MemFile.h"
#include "engine/math/Frustum.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "nullrender/NullRender.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/SimpleScene.h"
#include "scene/collision/CollisionInstance.h"
#include "scene/collision/CollisionModel.h"
#include "scene/object/Object.h"

namespace {

using namespace FuzzCollision;

void collide(Tolm::Object& object, int nodeCount, std::span<const float> times) {
    const Tolm::ObjectCollisionSource source(object);
    Tolm::OctreeNode root({-1000, -1000, -100}, {1000, 1000, 100});
    std::vector<std::unique_ptr<Tolm::CollisionModel>> models;
    for (int node = 0; node < nodeCount; ++node) {
        auto model = std::make_unique<Tolm::CollisionModel>(&root, &source, node);
        if (model->colliders.empty()) continue;  // no triangles: not a mesh node
        const bool checkable = finite(object.getNodeVertices(node));
        for (const Tolm::CollisionModel::Item& item : model->colliders) {
            if (checkable) checkAgainstBruteForce(*item.geometry);
            for (const Tolm::Sphere& sphere : kSpheres) {
                Tolm::Collider::Hit hit;
                if (item.geometry->sphereContact(sphere, hit)) checkTriangle(*item.geometry, hit.triangle);
            }
        }
        models.push_back(std::move(model));
    }

    // Each model placed twice: at the origin and moved across the root's middle.
    std::vector<std::unique_ptr<Tolm::CollisionInstance>> instances;
    for (size_t i = 0; i < 2 * models.size(); ++i) {
        instances.push_back(std::make_unique<Tolm::CollisionInstance>(&root, models[i / 2].get()));
        if (i % 2 == 1) instances.back()->world.setTranslation({40.0f, -25.0f, 5.0f});
        instances.back()->update();
    }
    for (float t : times) {
        for (auto& instance : instances) {
            instance->time = t;
            instance->update();
        }
        sendRays(root);
        for (const auto& instance : instances)
            for (const Tolm::CollisionInstance::Item& item : instance->entries) aimRays(root, *item.entry);
    }
    while (!instances.empty()) {
        instances.pop_back();
        sendRays(root);
    }
}

// The object drawn into a frame as the game's objects are, blended and placed, beside a
// shadowed omni light; the frame's end culls every draw against the scene camera and collects
// the light's shadow casters.
void collectIntoFrame(Tolm::Object& object, int nodeCount) {
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, -30, 10}, {0, 0, 0}, {0, 0, 1});
    const Tolm::Matrix44 projection = Tolm::perspectiveDegrees(60.0f, 16.0f / 9.0f, 0.5f, 1000.0f);
    Tolm::sceneCamera().set(view, projection, {0.5f, 1000.0f});
    Tolm::Frustum frustum;
    frustum.set(view, projection, 0.0f);
    FuzzFrame::CountingQueue queue(frustum);

    static Tolm::SceneArena arena;
    Tolm::SimpleScene_Internal::SimpleFrame::begin(&arena, &queue);
    const Tolm::Object::Source blend[1] = {{&object, 3.0f, 0.5f}};
    const Tolm::Matrix34 world;
    object.drawBlended(&world, 2.0f, nullptr, 1.0f, 1, 1, 1, 1, nullptr, 0, 0, blend, 1);
    object.drawAt(1, 2, 3, 10, 20, 30, 0.5f, "1", 1.0f, 1, 1, 1, 1, nullptr, 0);
    const float white[4] = {1, 1, 1, 1};
    Tolm::addOmniLight({4, -4, 4}, white, true, 25.0f);
    const int instances = Tolm::SimpleScene_Internal::SimpleFrame::instanceCount();
    Tolm::SimpleScene_Internal::SimpleFrame::end();

    // At most one draw per part of every placed instance, and as many shadow casts per light.
    int parts = 0;
    for (int node = 0; node < nodeCount; ++node) parts += object.getNodePartCount(node);
    if (queue.draws > instances * parts) __builtin_trap();
    if (queue.casters > queue.lights * instances * parts) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tolm::engineLog->levelOff[3] = true;  // triangles dropped from collision models are common here
    static Tolm_render::NullRender* render = new Tolm_render::NullRender();
    (void)render;
    std::vector<std::uint8_t> bytes(data, data + size);
    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "fuzz.model");
    Tolm::Object object;
    if (!object.load(&file, Tolm::Object::kKeepQueryGeometry, nullptr) || !object.isReady()) return 0;

    const float times[] = {0.0f, 2.5f, 1000.25f, -3.0f, std::numeric_limits<float>::quiet_NaN()};
    float sum = object.fps() + object.frameCount();
    const int nodeCount = static_cast<int>(object.scene()->nodes.size());
    for (int layer = -1; layer <= object.getLayerCount(); ++layer) sum += static_cast<float>(object.getLayerName(layer)[0]);
    for (int node = -1; node <= nodeCount; ++node) {
        Tolm::Object::NodeInfo info;
        object.getNodeInfo(node, &info);
        if (info.name && object.findNode(info.name) < 0) __builtin_trap();
        const int vertexCount = object.getNodeVertexCount(node);
        if (static_cast<int>(object.getNodeVertices(node).size()) != vertexCount) __builtin_trap();
        for (int part = -1; part <= object.getNodePartCount(node); ++part) {
            Tolm::Object::PartInfo partInfo;
            object.getPartInfo(node, part, &partInfo);
            (void)object.getPartMaterialName(node, part);
            for (std::int32_t index : object.getPartIndices(node, part)) {
                if (index < 0 || index >= vertexCount) __builtin_trap();
            }
            sum += static_cast<float>(object.getPartIndexCount(node, part));
        }
        std::vector<Tolm::Vec3> vertices;
        std::vector<std::array<std::int32_t, 3>> triangles;
        object.appendNodeGeometry(node, vertices, triangles, true);
        sum += Tolm::nodeExtent(object, node).x;
        for (float t : times) sum += object.getNodeTransform(node, t).m[0][3];
        if (info.name) {
            Tolm::Matrix44 camera;
            float fov = 0.0f;
            object.getCameraFromNode(1.0f, info.name, &camera, &fov, 1.5f);
            Tolm::Vec3 centre;
            float radius = 0.0f;
            if (Tolm::nodeBoundingSphere(object, info.name, 1.0f, &centre, &radius)) sum += radius;
            sum += fov + camera.m[0][3];
        }
    }

    Tolm::SimpleScene& scene = *object.scene();
    const Tolm::BlendSource sources[2] = {{&scene, 7.5f, 0.25f}, {&scene, 40.0f, 0.5f}};
    for (float t : times) {
        for (Tolm::BoneSet* skeleton : scene.skeletons) {
            std::vector<Tolm::Matrix34> palette(skeleton->bones.size());
            skeleton->computePalette(t, sources, 2, palette.data());
            for (const Tolm::Matrix34& m : palette) sum += m.m[2][3];
        }
    }

    collide(object, nodeCount, times);

    collectIntoFrame(object, nodeCount);

    [[maybe_unused]] static volatile float sink;
    sink = sum;
    return 0;
}
