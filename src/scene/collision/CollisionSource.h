#pragma once
// What the collision side reads of a model: each node's vertex positions, its parts' triangle
// indices and its animated transform. The 3D object answers these; tests give small meshes.
#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"

namespace Tolm {

class CollisionSource {
public:
    virtual ~CollisionSource() = default;

    virtual int getNodeVertexCount(int node) const = 0;
    // Fills out with getNodeVertexCount(node) positions in the node's local space.
    virtual void getNodeVertices(int node, Vec3* out) const = 0;
    virtual int getNodePartCount(int node) const = 0;
    virtual int getPartIndexCount(int node, int part) const = 0;
    // Fills out with getPartIndexCount(node, part) vertex indices, three per triangle.
    virtual void getPartIndices(int node, int part, int* out) const = 0;
    // The node's local-to-model transform at an animation time (in frames).
    virtual Matrix34 getNodeTransform(int node, float time) const = 0;
};

}  // namespace Tolm
