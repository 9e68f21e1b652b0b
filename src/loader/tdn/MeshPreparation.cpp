#include <algorithm>

#include "loader/Records.h"
#include "loader/tdn/Conversion3DN.h"
#include "loader/tdn/FileMatrix.h"

namespace Loader {

namespace {

// Meshes whose largest side is below this are stored in the unit cube and decoded.
constexpr float kUnitCubeLimit = 20.0f;
// Meshes whose largest side is below this are flagged as small.
constexpr float kSmallLimit = 1000.0f;

}  // namespace

MeshPreparation prepareMeshes(Scene3DN& model) {
    MeshPreparation out;
    out.flags.assign(model.meshes.size(), 0);
    out.decode.assign(model.meshes.size(), Tolm::Matrix34());
    for (size_t k = 1; k < model.meshes.size(); ++k) {
        const Scene3DN::Mesh& mesh = model.meshes[k];
        if (mesh.skinned != 0 || mesh.triangleBuffer == 0)
            continue;
        const Scene3DN::TriangleBuffer& tb = model.triangleBuffers[static_cast<size_t>(mesh.triangleBuffer)];
        if (tb.vertexBuffer < 0)
            continue;
        Scene3DN::VertexBuffer& vb = model.vertexBuffers[static_cast<size_t>(tb.vertexBuffer)];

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
        // NaN; such a mesh keeps its positions.
        if (side < kUnitCubeLimit && side > 0.0f) {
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
