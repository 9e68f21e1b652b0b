#pragma once
// Ray tests. Distances are factors of the direction vector (in units of its length).
#include "engine/math/Aabb.h"
#include "engine/math/Vector.h"

namespace Tolm {

// Slab test: the factor t at which the ray enters the box (0 when the origin is inside),
// or -1 when it misses the box within [0, maxDistance]. A direction component within
// +-0.000001 counts as parallel to that slab: the ray then misses unless the origin lies
// between the slab's faces.
float rayAabb(const Vec3& origin, const Vec3& direction, const Aabb& box, float maxDistance);

// Two-sided ray / triangle test (a hit from either face). On a hit writes the hit point and
// t and returns true; hits behind the origin (t < 0) count too. Triangles whose edge
// determinant with the ray is below 0.0001 (edge-on or degenerate) are never hit, nor is any
// triangle when a coordinate of the ray or a corner is not a number.
bool rayTriangle(float originX, float originY, float originZ, float directionX, float directionY, float directionZ,
                 const Vec3& a, const Vec3& b, const Vec3& c, Vec3& hitPoint, float& t);

}  // namespace Tolm
