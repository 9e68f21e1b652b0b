#pragma once
// Tangent generation for meshes that arrive without tangents.
#include "engine/math/Vector.h"
#include "loader/Records.h"

namespace Loader {

// The texture-space axes of one triangle from its corners' positions and texture
// coordinates, neither normalised. For a degenerate mapping (det² < 1e-10) gives
// tangent (0.01, 0, 0), binormal (0, 0.01, 0) and returns false.
bool triangleTangent(const Tolm::Vec3& p0, const Tolm::Vec2& uv0, const Tolm::Vec3& p1, const Tolm::Vec2& uv1,
                     const Tolm::Vec3& p2, const Tolm::Vec2& uv2, Tolm::Vec3& tangent, Tolm::Vec3& binormal);

// Fills mesh.tangents (sized to vertexCount by the caller) from the positions, normals, uv[0]
// and parts. Each tangent is the normalised sum over the vertex's triangles of the majority
// handedness, with the handedness packed into x: x * 0.49 + 0.5 when right-handed,
// x * 0.49 - 0.5 otherwise (a tie counts as left-handed). A vertex no usable triangle touches
// gets (0, 0, 0). Triangles with an index outside 0 .. vertexCount - 1 are skipped; without
// normals every triangle counts as left-handed. Returns false only when the mesh lacks
// positions, uv[0] or the tangent stream (nothing is written then).
bool generateTangents(MeshData& mesh);

}  // namespace Loader
