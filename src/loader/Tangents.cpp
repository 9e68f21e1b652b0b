/*
 * Computes vertex tangents from the way texture coordinates run across a mesh's triangles. The
 * first pass solves each usable triangle and adds its tangent to its three corners, in one of two
 * tallies depending on whether the mapping is mirrored there. The second pass takes the tally with
 * more triangles, normalises it and packs the choice into x. The checks for required streams come
 * before the first write.
 */
#include "loader/Tangents.h"

#include <vector>

namespace Loader {

bool triangleTangent(const Tolm::Vec3& p0, const Tolm::Vec2& uv0, const Tolm::Vec3& p1, const Tolm::Vec2& uv1,
                     const Tolm::Vec3& p2, const Tolm::Vec2& uv2, Tolm::Vec3& tangent, Tolm::Vec3& binormal) {
    const Tolm::Vec3 e1 = p1 - p0;
    const Tolm::Vec3 e2 = p2 - p0;
    const float du1 = uv1.x - uv0.x;
    const float dv1 = uv1.y - uv0.y;
    const float du2 = uv2.x - uv0.x;
    const float dv2 = uv2.y - uv0.y;
    // Twice the signed area in texture space. Mirrored mappings make it negative, so the test
    // below squares it, rejecting |det| under 1e-5.
    const float det = du1 * dv2 - du2 * dv1;
    if (det * det < 1e-10f) {
        tangent = {0.01f, 0.0f, 0.0f};
        binormal = {0.0f, 0.01f, 0.0f};
        return false;
    }
    const float r = 1.0f / det;
    // Solves e1 = du1 * tangent + dv1 * binormal, and likewise for e2. With uv corners (0, 0), (1,
    // 0), (0, 1) and e1 = (2, 0, 0), det is 1 and the tangent is (2, 0, 0), the position change
    // per unit of u.
    tangent = (e1 * dv2 - e2 * dv1) * r;
    binormal = (e2 * du1 - e1 * du2) * r;
    return true;
}

namespace {

// One vertex's tallies. Both sums are kept because the majority is known only after the last
// triangle.
struct Handedness {
    int positive = 0;
    int negative = 0;
    Tolm::Vec3 positiveSum;
    Tolm::Vec3 negativeSum;
};

}  // namespace

bool generateTangents(MeshData& mesh) {
    if (mesh.vertexCount <= 0)
        return true;
    if (!mesh.positions || !mesh.uv[0] || !mesh.tangents)
        return false;

    const int vertexCount = mesh.vertexCount;
    std::vector<Handedness> sums(static_cast<size_t>(vertexCount));
    for (int p = 0; p < mesh.partCount && mesh.parts; ++p) {
        const MeshPart& part = mesh.parts[p];
        if (!part.indices)
            continue;
        for (int j = 0; j + 2 < part.count; j += 3) {
            const int corner[3] = {part.indices[j], part.indices[j + 1], part.indices[j + 2]};
            if (corner[0] < 0 || corner[0] >= vertexCount || corner[1] < 0 || corner[1] >= vertexCount ||
                corner[2] < 0 || corner[2] >= vertexCount)
                continue;
            Tolm::Vec3 t;
            Tolm::Vec3 b;
            if (!triangleTangent(mesh.positions[corner[0]], mesh.uv[0][corner[0]], mesh.positions[corner[1]],
                                 mesh.uv[0][corner[1]], mesh.positions[corner[2]], mesh.uv[0][corner[2]], t, b))
                continue;
            const Tolm::Vec3 axis = Tolm::cross(t, b);
            for (int v : corner) {
                Handedness& h = sums[static_cast<size_t>(v)];
                // Without normals there is no front side to compare with: every corner counts
                // as mirrored, which keeps the result defined instead of reading null.
                if (mesh.normals && Tolm::dot(mesh.normals[v], axis) > 0.0f) {
                    h.positiveSum += t;
                    ++h.positive;
                } else {
                    h.negativeSum += t;
                    ++h.negative;
                }
            }
        }
    }

    for (int v = 0; v < vertexCount; ++v) {
        const Handedness& h = sums[static_cast<size_t>(v)];
        Tolm::Vec3 tangent;
        if (h.positive == 0 && h.negative == 0) {
            tangent = {0.0f, 0.0f, 0.0f};
        } else if (h.positive > h.negative) {
            tangent = h.positiveSum;
            tangent.normalize();
            // A unit vector's x lands in 0.01 .. 0.99 here and in -0.99 .. -0.01 in the branch
            // below, so its sign alone tells the handedness: 0.6 becomes 0.794 or -0.206.
            tangent.x = tangent.x * 0.49f + 0.5f;
        } else {
            tangent = h.negativeSum;
            tangent.normalize();
            tangent.x = tangent.x * 0.49f - 0.5f;
        }
        mesh.tangents[v] = tangent;
    }
    return true;
}

}  // namespace Loader
