#pragma once
// Closed meshes around lights, built per light and per frame as position lists (every three
// positions one triangle) for the light pass to draw from user memory. Each volume is wound
// so that, with cull mode 0, a viewer outside it sees its outward faces (counter-clockwise on
// the screen), and with cull mode 1 a viewer inside sees the far side: either way every
// covered pixel is drawn exactly once.
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Plane.h"
#include "engine/math/Vector.h"

namespace Tolm_render {

// The pyramid of a perspective camera, apex at the camera and base at its far distance:
// 6 triangles, 18 positions.
void buildSpotPyramid(std::vector<Tolm::Vec3>& positions, const Tolm::Matrix34& view, const Tolm::Matrix44& projection);

// An icosahedron around centre whose corners lie about 1.902 radius away and whose faces
// about 1.512 radius away, so it holds the sphere of that radius: 20 triangles, 60
// positions. Radius 0 gives 60 positions at the centre, which draw nothing.
void buildIcosahedron(std::vector<Tolm::Vec3>& positions, const Tolm::Vec3& centre, float radius);

// The box from boxMin to boxMax in light space, each corner taken to the world by
// lightToWorld: 12 triangles, 36 positions.
void buildLightBox(std::vector<Tolm::Vec3>& positions, const Tolm::Vec3& boxMin, const Tolm::Vec3& boxMax,
                   const Tolm::Matrix34& lightToWorld);

// Appends the clip planes of a view-projection (normals inward): near (when asked), far,
// left, right, top, bottom.
void collectFrustumPlanes(std::vector<Tolm::Plane>& planes, const Tolm::Matrix44& viewProjection, bool withNear);

}  // namespace Tolm_render
