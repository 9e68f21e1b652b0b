#pragma once
// The light pass of the frame: accumulates every sun, spot and point light of the queue's
// light list into the "Light" buffer, after the depth and normal pass. Suns are full-screen
// passes split by cascade with the stencil buffer (every pixel gets exactly one pass of each
// sun); spot lights draw through their pyramid with a stencil pre-pass that keeps them to the
// pixels whose scene point lies inside it; point lights through their icosahedron. Each
// shadowed light or cascade renders its shadow map right before it is drawn, except where the
// map is kept: a sun cascade's map is drawn only when its surface does not already hold what
// it would be drawn from, a point light's cube face only when the view reaches it and its
// atlas cell does not.
//
// Device thread only, inside the frame.
#include <cstdint>
#include <vector>

#include "engine/math/Frustum.h"
#include "engine/math/Vector.h"
#include "render/lights/ShadowMaps.h"
#include "render/pipeline/ScreenQuads.h"

namespace Tolm_render {

class LightList;
class ShaderProgram;
struct FrameTargets;
struct PointLightRecord;
struct RenderCamera;
struct SpotLightRecord;
struct SunLightRecord;
struct SunLightView;

namespace LightPass {

// Draws all lights; the buffer ends bound with the frame's depth-stencil surface, holding
// this frame's light (cleared when no light wrote it).
void drawLights(ShadowMapTargets* pass, FrameTargets& targets, const ViewRect& viewport, LightList& lights);

void drawSunLight(ShadowMapTargets& pass, FrameTargets& targets, const SunLightRecord& record, const ViewRect& viewport);
void drawSpotLight(ShadowMapTargets& pass, FrameTargets& targets, const SpotLightRecord& record,
                   const ViewRect& viewport);
void drawPointLight(ShadowMapTargets& pass, FrameTargets& targets, const PointLightRecord& record,
                    const ViewRect& viewport);

// "LightAtt" of a spot: (ci, co, -co / (ci - co), 1 / (ci - co)) with ci and co the cosines of
// half the inner and outer angles; ci - co is held at 1e-4 or more, so equal cones (or an
// inner cone wider than the outer) give a hard edge at the outer cone, not a division by 0.
void spotAttenuation(float innerAngle, float outerAngle, float out[4]);

// The camera-inside test of a spot: the point at the camera's near distance along each plane
// normal of the spot's view-projection (near, far, left, right, top, bottom) lies on the inner
// side of every plane.
[[nodiscard]] bool cameraInsideSpot(const Tolm::Matrix44& spotViewProjection, const Tolm::Vec3& cameraPosition,
                                    float cameraNear);

// Whether any pixel seen through the view may read the cube face (a shadow view of a point
// light of that range): the face's pyramid, out to the range, meets the view's frustum.
// Conservative: a face it rejects is read by no pixel of the view.
[[nodiscard]] bool cubeFaceReachesView(const Tolm::Frustum& view, const Tolm::Frustum& face, float range);

// The pixels of the viewport that a point light's sphere (centre, range) covers, widened by a
// margin: the light adds exactly nothing beyond its range, so its pass can be cut to them.
// False (every pixel) when the camera is inside or near the sphere, the sphere reaches behind
// the camera, or the projection is not a plain perspective one.
[[nodiscard]] bool pointLightRect(const RenderCamera& camera, const Tolm::Vec3& centre, float range,
                                  const ViewRect& viewport, ScreenRect& out);

// The point-light atlas cell of face f (0..5): column f / 2, row f mod 2, S2 texels square.
[[nodiscard]] ScreenRect atlasCell(int face, int32_t size);

}  // namespace LightPass

}  // namespace Tolm_render
