// Feeds arbitrary bytes to the 3DN reader and, when they parse, through every preparation
// step and tangent generation, as the loader would before reporting.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/MemFile.h"
#include "loader/Tangents.h"
#include "loader/tdn/Conversion3DN.h"
#include "loader/tdn/Scene3DN.h"

namespace {

void tangentsOf(const Loader::Scene3DN& model) {
    for (const Loader::Scene3DN::TriangleBuffer& tb : model.triangleBuffers) {
        if (tb.vertexBuffer < 0)
            continue;
        const Loader::Scene3DN::VertexBuffer& vb = model.vertexBuffers[static_cast<size_t>(tb.vertexBuffer)];
        if (vb.channel(0).empty())
            continue;
        std::vector<Tolm::Vec2> uv;
        for (const Tolm::Vec3& t : vb.channel(0))
            uv.push_back({t.x, 1.0f - t.y});
        std::vector<Loader::MeshPart> parts;
        for (const std::vector<Loader::Triangle>& list : tb.lists)
            parts.push_back({list.empty() ? nullptr : list.front().data(), static_cast<int32_t>(3 * list.size())});
        std::vector<Tolm::Vec3> tangents(vb.positions.size());
        Loader::MeshData mesh;
        mesh.positions = vb.positions.data();
        mesh.normals = vb.normals.empty() ? nullptr : vb.normals.data();
        mesh.uv[0] = uv.data();
        mesh.tangents = tangents.data();
        mesh.vertexCount = vb.vertexCount();
        mesh.parts = parts.data();
        mesh.partCount = static_cast<int32_t>(parts.size());
        (void)Loader::generateTangents(mesh);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "fuzz.3DN");
    Loader::Scene3DN model;
    if (!model.load(file))
        return 0;
    Loader::weldVertices(model);
    Loader::splitNodes(model);
    Loader::makeNamesUnique(model);
    Loader::cleanFirstFrames(model);
    (void)Loader::prepareMeshes(model);
    Loader::rebuildKeyTracks(model);
    Loader::thinKeyTracks(model);
    (void)Loader::buildBoneGroups(model);
    tangentsOf(model);
    return 0;
}
