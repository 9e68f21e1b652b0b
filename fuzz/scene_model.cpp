// Model bytes (3DN, XDN or compressed XDN) built into a scene on the null renderer with query
// geometry kept; then every node is sampled and every palette computed at a few times, and
// every query copy inflated, as the game's objects and collision set-up would.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/files/MemFile.h"
#include "nullrender/NullRender.h"
#include "scene/SimpleScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Tolm_render::NullRender* render = new Tolm_render::NullRender();
    (void)render;
    std::vector<std::uint8_t> bytes(data, data + size);
    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "fuzz.model");
    Tolm::SimpleScene scene;
    (void)scene.load(&file, nullptr, nullptr, Tolm::SimpleScene::kKeepQueryGeometry | Tolm::SimpleScene::kReportTextures);

    const float times[] = {0.0f, 2.5f, 1000.25f, -3.0f, std::numeric_limits<float>::quiet_NaN()};
    const Tolm::BlendSource sources[2] = {{&scene, 7.5f, 0.25f}, {&scene, 40.0f, 0.5f}};
    float sum = 0.0f;
    for (float t : times) {
        for (Tolm::SimpleScene_Internal::SimpleNode* node : scene.nodes) sum += node->getTransform(t).m[0][3];
        for (Tolm::BoneSet* skeleton : scene.skeletons) {
            std::vector<Tolm::Matrix34> palette(skeleton->bones.size());
            skeleton->computePalette(t, sources, 2, palette.data());
            for (const Tolm::Matrix34& m : palette) sum += m.m[2][3];
        }
    }
    for (Tolm::SimpleScene_Internal::SimpleNode* node : scene.nodes) {
        if (node->getType() != Tolm::SimpleScene_Internal::kObjectNode) continue;
        auto* object = static_cast<Tolm::SimpleScene_Internal::SimpleObject*>(node);
        if (object->skeleton && object->mesh) sum += object->skeleton->boneTransform(object->mesh->rootBone, 1.0f, nullptr, 0).m[0][0];
    }
    for (Tolm::SceneMesh* mesh : scene.meshes) {
        const Tolm::QueryGeometry* geometry = mesh->queryGeometry;
        if (!geometry) continue;
        std::vector<Tolm::Vec3> positions(static_cast<std::size_t>(geometry->vertexCount));
        if (!geometry->readPositions(positions.data())) __builtin_trap();
        for (std::size_t p = 0; p < geometry->parts.size(); ++p) {
            std::vector<std::int32_t> indices(static_cast<std::size_t>(geometry->parts[p].indexCount));
            if (!geometry->readIndices(static_cast<std::int32_t>(p), indices.data())) __builtin_trap();
            for (std::int32_t index : indices) {
                if (index < 0 || index >= geometry->vertexCount) __builtin_trap();
            }
        }
    }
    [[maybe_unused]] static volatile float sink;
    sink = sum;
    return 0;
}
