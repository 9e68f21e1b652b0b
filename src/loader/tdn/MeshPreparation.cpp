#include <algorithm>
#include <cmath>
#include <vector>

#include "loader/Records.h"
#include "loader/tdn/Conversion3DN.h"
#include "loader/tdn/FileMatrix.h"

namespace Loader {

namespace {

// Meshes whose largest side is below this are stored in the unit cube and decoded.
constexpr float kUnitCubeLimit = 20.0f;
// Meshes whose largest side is below this are flagged as small.
constexpr float kSmallLimit = 1000.0f;

// The vertex buffer a mesh draws from, or -1.
int32_t vertexBufferOf(const Scene3DN& model, const Scene3DN::Mesh& mesh) {
    if (mesh.triangleBuffer == 0)
        return -1;
    return model.triangleBuffers[static_cast<size_t>(mesh.triangleBuffer)].vertexBuffer;
}

// Two meshes may share baked vertices only when baking treats them alike: neither is baked
// (skinned), or both are baked with the same bind matrix.
bool bakedAlike(const Scene3DN::Mesh& a, const Scene3DN::Mesh& b) {
    if ((a.skinned != 0) != (b.skinned != 0))
        return false;
    return a.skinned != 0 || a.inverseBind == b.inverseBind;
}

// Gives every mesh that shares a vertex buffer with an earlier mesh baked differently its own
// copy of its triangle buffer and vertex buffer, taken before anything is baked. Meshes baked
// alike keep sharing, and meshes baked like an earlier copy share that copy.
void separateDifferentlyBakedMeshes(Scene3DN& model) {
    struct Copy {
        int32_t from = 0;  // the triangle buffer copied
        int32_t mesh = 0;  // the mesh it was copied for
        int32_t copy = 0;  // the new triangle buffer
    };
    std::vector<int32_t> owner(model.vertexBuffers.size(), 0);  // first mesh using each buffer
    std::vector<Copy> copies;
    for (size_t k = 1; k < model.meshes.size(); ++k) {
        const int32_t vb = vertexBufferOf(model, model.meshes[k]);
        if (vb < 0)
            continue;
        int32_t& first = owner[static_cast<size_t>(vb)];
        if (first == 0) {
            first = static_cast<int32_t>(k);
            continue;
        }
        if (bakedAlike(model.meshes[static_cast<size_t>(first)], model.meshes[k]))
            continue;
        const int32_t tb = model.meshes[k].triangleBuffer;
        const auto alike = std::find_if(copies.begin(), copies.end(), [&](const Copy& c) {
            return c.from == tb && bakedAlike(model.meshes[static_cast<size_t>(c.mesh)], model.meshes[k]);
        });
        if (alike != copies.end()) {
            model.meshes[k].triangleBuffer = alike->copy;
            continue;
        }
        model.vertexBuffers.push_back(model.vertexBuffers[static_cast<size_t>(vb)]);
        Scene3DN::TriangleBuffer triangles = model.triangleBuffers[static_cast<size_t>(tb)];
        triangles.vertexBuffer = static_cast<int32_t>(model.vertexBuffers.size() - 1);
        model.triangleBuffers.push_back(std::move(triangles));
        const auto copy = static_cast<int32_t>(model.triangleBuffers.size() - 1);
        owner.push_back(static_cast<int32_t>(k));
        copies.push_back({tb, static_cast<int32_t>(k), copy});
        model.meshes[k].triangleBuffer = copy;
    }
}

}  // namespace

MeshPreparation prepareMeshes(Scene3DN& model) {
    separateDifferentlyBakedMeshes(model);
    MeshPreparation out;
    out.flags.assign(model.meshes.size(), 0);
    out.decode.assign(model.meshes.size(), Tolm::Matrix34());
    // A vertex buffer is baked once, by the first mesh using it; the meshes after it share
    // its result.
    std::vector<int32_t> bakedBy(model.vertexBuffers.size(), 0);
    for (size_t k = 1; k < model.meshes.size(); ++k) {
        const Scene3DN::Mesh& mesh = model.meshes[k];
        if (mesh.skinned != 0)
            continue;
        const int32_t vbIndex = vertexBufferOf(model, mesh);
        if (vbIndex < 0)
            continue;
        int32_t& baker = bakedBy[static_cast<size_t>(vbIndex)];
        if (baker != 0) {
            out.flags[k] = out.flags[static_cast<size_t>(baker)];
            out.decode[k] = out.decode[static_cast<size_t>(baker)];
            continue;
        }
        baker = static_cast<int32_t>(k);
        const Scene3DN::TriangleBuffer& tb = model.triangleBuffers[static_cast<size_t>(mesh.triangleBuffer)];
        Scene3DN::VertexBuffer& vb = model.vertexBuffers[static_cast<size_t>(vbIndex)];

        const Tolm::Matrix34 bind = affineColumnForm(mesh.inverseBind);
        Tolm::transformPoints(bind, vb.positions.data(), static_cast<int>(vb.positions.size()));
        Tolm::transformNormals(bind, vb.normals.data(), static_cast<int>(vb.normals.size()));

        const bool hasMaterial = std::any_of(tb.materials.begin(), tb.materials.end(), [](int32_t m) { return m != 0; });
        if (vb.positions.empty() || !hasMaterial)
            continue;
        Tolm::Vec3 lo = vb.positions.front();
        Tolm::Vec3 hi = lo;
        for (const Tolm::Vec3& p : vb.positions) {
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
        }
        const Tolm::Vec3 centre = (lo + hi) * 0.5f;
        const float side = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        // A box without extent (a single point) would divide by zero and fill the mesh with
        // NaN, and one so small that 2 / side overflows would multiply its flat axes' zeros by
        // infinity; such a mesh keeps its positions.
        if (side < kUnitCubeLimit && side > 0.0f && std::isfinite(2.0f / side)) {
            const float toCube = 2.0f / side;
            for (Tolm::Vec3& p : vb.positions)
                p = (p - centre) * toCube;
            const float half = side / 2.0f;
            out.decode[k] = Tolm::Matrix34(half, 0, 0, centre.x, 0, half, 0, centre.y, 0, 0, half, centre.z);
            out.flags[k] |= MeshInfo::kScaledToUnitCube;
        }
        if (side < kSmallLimit)
            out.flags[k] |= MeshInfo::kSmallExtent;
    }
    return out;
}

}  // namespace Loader
