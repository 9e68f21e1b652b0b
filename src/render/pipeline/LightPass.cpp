#include "render/pipeline/LightPass.h"

#include <algorithm>
#include <cmath>

#include "render/DX9Context.h"
#include "render/RenderTarget.h"
#include "render/lights/LightVolumes.h"
#include "render/lights/ShadowViewKey.h"
#include "render/pipeline/FramePipeline.h"
#include "render/pipeline/FrameTargets.h"
#include "render/programs/EffectPrograms.h"
#include "render/queue/LightList.h"
#include "render/queue/QueueRecords.h"

namespace Tolm_render::LightPass {

namespace Gpu = Tolm::Gpu;

namespace {

// Binding indices the three light programs share.
enum CommonBinding : int { kCameraPos = 0, kViewMatrix, kProjMatrix, kNearFarZRange, kScreenSize, kLightColor };

// Where each program keeps its other parameters.
struct LightBindings {
    int texDepth, texNormal, texHdrConfig;
    int texShadowMap, lightMatrix, shadowMapSize, shadowNearFar, texRot, pcfKernel;
};
constexpr LightBindings kSunBindings{7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr LightBindings kSpotBindings{9, 10, 11, 12, 13, 14, 15, 16, 17};
constexpr LightBindings kPointBindings{7, 8, 9, 10, -1, 13, 14, 16, 17};
enum SunBinding : int { kSunLightDir = 6 };
enum SpotBinding : int { kSpotLightDir = 6, kSpotPosAndRange = 7, kSpotAtt = 8 };
enum PointBinding : int { kPointPosAndRange = 6, kPointCubeIndirect = 11, kPointShadowProj = 15 };

// Variant bits of the light programs.
enum LightVariantBits : int { kNoShadows = 1, kHwShadows = 2, kPcf = 4, kWorldProj = 8, kSunTransformed = 16,
                              kSpotNoAttenuation = 16 };

// The sun bias of the non-hardware depth comparison, by cascade, and the kernel scale.
constexpr float kCascadeBias[kMaxSunCascades] = {0.05f, 0.1f, 0.2f, 0.6f};
constexpr float kCascadeFilterDivisor[kMaxSunCascades] = {1.0f, 2.0f, 4.0f, 4.0f};

// What every draw of the pass reads: the targets and the camera of the frame; set by each
// draw operation (device thread only).
struct PassFrame {
    ShadowMapTargets* pass = nullptr;
    FrameTargets* targets = nullptr;
    FramePipeline* pipeline = nullptr;
};
PassFrame frame;

// False when the pass cannot draw (no pipeline, queue or light buffer).
bool beginDraw(ShadowMapTargets& pass, FrameTargets& targets) {
    frame = {&pass, &targets, pass.pipeline()};
    return dx9Context != nullptr && targets.light != nullptr && frame.pipeline != nullptr &&
           frame.pipeline->queue() != nullptr;
}

std::vector<Tolm::Vec3>& volumeScratch() {
    static std::vector<Tolm::Vec3> positions;
    positions.clear();
    return positions;
}

Gpu::BaseTexture* textureOf(RenderTarget* target) { return target != nullptr ? target->texture() : nullptr; }

int32_t lightBufferMode() { return frame.pipeline != nullptr ? frame.pipeline->config().lightBufferMode : 0; }

void bindLightBuffer(const ViewRect& viewport) {
    dx9Context->setRenderTargets(frame.targets->depth != nullptr ? frame.targets->depth->surface() : nullptr,
                                 frame.targets->light->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->setViewport({viewport.x0, viewport.y0, viewport.x1, viewport.y1}, 0.0f, 1.0f);
}

void clearLightBuffer() {
    dx9Context->clear(true, false, false, lightBufferMode() == kLightBufferLuv8888 ? 0xFFFFFFFFu : 0u, 1.0f, 0);
    frame.pass->lightBufferWritten = true;
}

void lightBlend() {
    // Light adds up, except in the LUV buffer, which multiplies.
    if (lightBufferMode() == kLightBufferLuv8888) {
        dx9Context->setBlend({true, 0, 6, 0, 8, 0});
    } else {
        dx9Context->setBlend({true, 0, 1, 1, 1, 1});
    }
}

// a > 0: the draw covers every pixel it will write alone (no blending needed while nothing was
// written), a > 1 also marks the buffer written; a <= 0 clears an unwritten buffer first.
void setLightBlend(int a) {
    bool& written = frame.pass->lightBufferWritten;
    if (!written && a > 0) {
        dx9Context->setBlend(BlendState{});
        if (a > 1) written = true;
        return;
    }
    if (!written) clearLightBuffer();
    lightBlend();
}

void stencilOff() {
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                           Gpu::StencilOp::Keep, 0xFF);
}

void setStencil(uint32_t function, uint32_t reference, uint32_t depthFail, uint32_t pass) {
    dx9Context->setStencil(true, function, reference, 0xFF, Gpu::StencilOp::Keep, depthFail, pass, 0xFF);
}

void writeCommonConstants(const ShaderProgram& program, const LightBindings& b) {
    const RenderCamera& camera = frame.pipeline->queue()->camera();
    const Tolm::Vec3& p = camera.frustum.position;
    const float position[4] = {p.x, p.y, p.z, 1.0f};
    const float n = camera.frustum.zNear, f = camera.frustum.zFar;
    const float range[4] = {n, f, n * f, n - f};
    const auto w = static_cast<float>(frame.pipeline->width()), h = static_cast<float>(frame.pipeline->height());
    const float screen[4] = {w, h, 1.0f / w, 1.0f / h};
    program.setConstants(kCameraPos, position, 1);
    program.setConstants(kViewMatrix, camera.view.data(), 3);
    program.setConstants(kProjMatrix, camera.depthProjection.data(), 4);
    program.setConstants(kNearFarZRange, range, 1);
    program.setConstants(kScreenSize, screen, 1);
    program.setTexture(b.texDepth, frame.pipeline->depthTexture(), false, kFilterPoint, kAddressClamp);
    program.setTexture(b.texNormal, textureOf(frame.targets->normal), false, kFilterPoint, kAddressClamp);
    if (frame.targets->hdrConfig != nullptr) {
        program.setTexture(b.texHdrConfig, textureOf(frame.targets->hdrConfig), false, kFilterPoint, kAddressClamp);
    }
}

void writeShadowRange(const ShaderProgram& program, int binding, const RenderCamera& camera) {
    const float n = camera.frustum.zNear, f = camera.frustum.zFar;
    const float range[4] = {n, f, n * f, n - f};
    program.setConstants(binding, range, 1);
}

// The shadow texture, the rotation texture and the kernel of a shadowed light.
void writeShadowSampling(const ShaderProgram& program, const LightBindings& b, const ShadowSurface* map, float filter) {
    Gpu::BaseTexture* texture = map != nullptr && map->surface != nullptr ? map->surface->texture() : nullptr;
    program.setTexture(b.texShadowMap, frame.pass->hardware() ? texture : nullptr, false, kFilterLinear, kAddressClamp);
    program.setTexture(b.texRot, dx9Context->defaultTextures().shadowRotation, false, kFilterPoint, kAddressWrap);
    if (map != nullptr) bindPcfKernel(program, b.pcfKernel, b.shadowMapSize, *map, filter);
}

void unbindRotation(const ShaderProgram* program, const LightBindings& b) {
    if (program != nullptr) program->setTexture(b.texRot, nullptr, false, kFilterPoint, kAddressWrap);
}

// map: the surface holding the view's cascade (unused for the unshadowed view).
ShaderProgram* bindSunProgram(const SunLightView& view, bool transformed, const ShadowSurface* map) {
    const bool shadowed = (view.flags & kLightShadowed) != 0;
    const bool hardware = frame.pass->hardware();
    const int variant = (shadowed ? 0 : kNoShadows) | (hardware ? kHwShadows : 0) | (view.filterSize != 0.0f ? kPcf : 0) |
                        ((view.flags & kLightWorldProjection) != 0 ? kWorldProj : 0) | (transformed ? kSunTransformed : 0);
    ShaderProgram* program = applyReadyVariant(SunLightProgramSet, variant);
    if (program == nullptr) return nullptr;
    const float color[4] = {view.color[0], view.color[1], view.color[2], view.luminance};
    const float direction[4] = {view.direction.x, view.direction.y, view.direction.z, 1.0f};
    program->setConstants(kLightColor, color, 1);
    program->setConstants(kSunLightDir, direction, 1);
    if (shadowed) {
        const float width = map != nullptr ? static_cast<float>(map->width) : 1.0f;
        const float height = map != nullptr ? static_cast<float>(map->height) : 1.0f;
        const int index = std::clamp(view.viewIndex, 0, kMaxSunCascades - 1);
        const float bias = hardware ? 0.0f : -kCascadeBias[index] / view.camera.frustum.zFar;
        // Light clip space to shadow-map texels: x and y to 0..1 with the texel-centre offset, v
        // downwards.
        Tolm::Matrix44 toTexture;
        toTexture.m[0][0] = 0.5f;
        toTexture.m[0][3] = 0.5f + 0.5f / width;
        toTexture.m[1][1] = -0.5f;
        toTexture.m[1][3] = 0.5f + 0.5f / height;
        toTexture.m[2][3] = bias;
        const Tolm::Matrix44 lightMatrix = toTexture * view.camera.depthViewProjection;
        program->setConstants(kSunBindings.lightMatrix, lightMatrix.data(), 4);
        writeShadowRange(*program, kSunBindings.shadowNearFar, view.camera);
        writeShadowSampling(*program, kSunBindings, map, view.filterSize / kCascadeFilterDivisor[index]);
    }
    writeCommonConstants(*program, kSunBindings);
    return program;
}

ShaderProgram* bindSpotProgram(const SpotLightRecord& record, bool shadowed) {
    const bool hardware = frame.pass->hardware();
    const int variant = (shadowed ? 0 : kNoShadows) | (hardware ? kHwShadows : 0) | (record.filterSize != 0.0f ? kPcf : 0) |
                        ((record.flags & kLightWorldProjection) != 0 ? kWorldProj : 0) |
                        ((record.flags & kLightNoSpotAttenuation) != 0 ? kSpotNoAttenuation : 0);
    ShaderProgram* program = applyReadyVariant(SpotLightProgramSet, variant);
    if (program == nullptr) return nullptr;
    const float color[4] = {record.color[0], record.color[1], record.color[2], record.luminance};
    const float direction[4] = {record.direction.x, record.direction.y, record.direction.z, 1.0f};
    const float position[4] = {record.position.x, record.position.y, record.position.z, 1.0f / record.range};
    float attenuation[4];
    spotAttenuation(record.innerCone, record.outerCone, attenuation);
    program->setConstants(kLightColor, color, 1);
    program->setConstants(kSpotLightDir, direction, 1);
    program->setConstants(kSpotPosAndRange, position, 1);
    program->setConstants(kSpotAtt, attenuation, 1);
    if (shadowed) {
        const RenderCamera& camera = record.view.camera;
        program->setConstants(kSpotBindings.lightMatrix, camera.depthViewProjection.data(), 4);
        writeShadowRange(*program, kSpotBindings.shadowNearFar, camera);
        writeShadowSampling(*program, kSpotBindings, frame.pass->entry(record.view.target), record.filterSize);
    }
    writeCommonConstants(*program, kSpotBindings);
    return program;
}

ShaderProgram* bindPointProgram(const PointLightRecord& record, bool shadowed) {
    const int variant = (shadowed ? 0 : kNoShadows) | (frame.pass->hardware() ? kHwShadows : 0) |
                        (record.filterSize != 0.0f ? kPcf : 0);
    ShaderProgram* program = applyReadyVariant(PointLightProgramSet, variant);
    if (program == nullptr) return nullptr;
    const float color[4] = {record.color[0], record.color[1], record.color[2], record.luminance};
    const float position[4] = {record.position.x, record.position.y, record.position.z, 1.0f / record.range};
    program->setConstants(kLightColor, color, 1);
    program->setConstants(kPointPosAndRange, position, 1);
    writeCommonConstants(*program, kPointBindings);
    if (shadowed) {
        const RenderCamera& face0 = record.faces[0].camera;
        writeShadowRange(*program, kPointBindings.shadowNearFar, face0);
        writeShadowSampling(*program, kPointBindings, frame.pass->entry(ShadowMapEntry::Atlas), record.filterSize);
        program->setTexture(kPointCubeIndirect, dx9Context->defaultTextures().cubeIndirect, false, kFilterLinear,
                            kAddressClamp);
        program->setConstants(kPointShadowProj, face0.depthProjection.data(), 4);
    }
    return program;
}

// The stencil reference of the next volume; when the counter wrapped into the sun's values,
// stale tags of earlier volumes could match, so the stencil is cleared and counting restarts.
uint8_t takeStencilReference() {
    bool restarted = false;
    const uint8_t reference = frame.pipeline->takeStencilReference(restarted);
    if (restarted) dx9Context->clear(false, false, true, 0, 1.0f, 0);
    return reference;
}

template <class Bind>
void drawLightVolume(Bind bindProgram, const LightBindings& bindings, const std::vector<Tolm::Vec3>& volume, bool inside,
                     bool prePass) {
    const uint8_t reference = takeStencilReference();
    dx9Context->setDepthWrite(false);
    const bool stencilled = !inside && prePass;
    if (stencilled) {
        dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
        dx9Context->setColorWriteMask(0);
        setStencil(Gpu::Cmp::Always, reference, Gpu::StencilOp::Replace, Gpu::StencilOp::Keep);
        dx9Context->setCullMode(kCullCounterClockwise);
        ShaderProgram* geometry = dx9Context->programs().geometry ? dx9Context->programs().geometry->get() : nullptr;
        if (geometry != nullptr && geometry->isReady()) {
            geometry->apply();
            geometry->setConstants(0, frame.pipeline->queue()->camera().depthViewProjection.data(), 4);
            drawPositionList(volume);
        }
    }
    if (inside) {
        dx9Context->setDepthTest(true, Gpu::Cmp::GreaterEqual);
        stencilOff();
        dx9Context->setCullMode(kCullCounterClockwise);
    } else {
        dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
        if (stencilled) {
            setStencil(Gpu::Cmp::Equal, reference, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep);
        } else {
            stencilOff();
        }
        dx9Context->setCullMode(kCullClockwise);
    }
    dx9Context->setColorWriteMask(15);
    const ShaderProgram* program = bindProgram();
    if (program != nullptr) drawPositionList(volume);
    unbindRotation(program, bindings);
    dx9Context->setCullMode(kCullClockwise);
    dx9Context->setBlend(BlendState{});
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
    stencilOff();
}

void openScene() {
    if (!dx9Context->sceneOpen()) {
        (void)dx9Context->device()->beginScene();
        dx9Context->setSceneOpen(true);
    }
}

void closeScene() {
    if (dx9Context->sceneOpen()) {
        (void)dx9Context->device()->endScene();
        dx9Context->setSceneOpen(false);
    }
}

// A quad over the whole frame with texture coordinates offset by half a pixel.
void drawSunQuad(float depth) {
    const auto w = static_cast<float>(frame.pipeline->width()), h = static_cast<float>(frame.pipeline->height());
    const float uvMin[2] = {0.5f / w, 0.5f / h};
    const float uvMax[2] = {1.0f + 0.5f / w, 1.0f + 0.5f / h};
    drawFullScreenQuad(depth, uvMin, uvMax);
}

void drawCascadeBox(const SunCascade& cascade) {
    std::vector<Tolm::Vec3>& box = volumeScratch();
    buildLightBox(box, cascade.boxMin, cascade.boxMax, Tolm::invertRigidTransform(cascade.lightView));
    drawPositionList(box);
}

// One shadow view drawn into its cell of a kept surface, unless keeping is on and the cell
// already holds what the view would be drawn from; draw(casters) draws it and says whether
// every caster was drawn. True when it drew.
template <class Draw>
bool drawUnlessKept(ShadowMapTargets& pass, KeptShadowCells& cells, int index, bool keeping, const QueuedLight& light,
                    int viewIndex, const RenderCamera& camera, const ScreenRect& cell, int directionFlag, Draw draw) {
    static ShadowCasterBuckets casters;
    static std::vector<uint32_t> key;
    gatherShadowCasters(light, viewIndex, casters);
    const bool named = keeping && shadowViewKey(casters, camera, cell, directionFlag, shadowTime(pass), key);
    if (named && cells.holds(index, key)) return false;
    const bool whole = draw(casters);
    if (named && whole) {
        cells.keep(index, key);
    } else {
        cells.forget(index);
    }
    return true;
}

// The cube faces of a point light this frame reads that do not hold what they would be drawn
// from. A face whose pyramid misses the view is read by no pixel and keeps whatever it holds;
// its key then no longer matches and it is drawn once the view reaches it again.
void drawPointShadow(ShadowMapTargets& pass, const PointLightRecord& record) {
    const int32_t size = pass.secondSize();
    KeptShadowCells& cells = pass.atlasCells();
    if (!pass.keepPointFaces) {
        cells.forgetAll();
        for (int f = 0; f < kPointLightFaces; ++f) {
            const ScreenRect cell = atlasCell(f, size);
            renderShadowView(pass, *record.light, record.faces[f].camera, ShadowMapEntry::Atlas, f, 0, &cell);
            ++pass.pointFacesDrawn;
        }
        return;
    }
    const Tolm::Frustum& view = frame.pipeline->queue()->camera().frustum;
    bool drawn = false;
    for (int f = 0; f < kPointLightFaces; ++f) {
        const RenderCamera& camera = record.faces[f].camera;
        if (!cubeFaceReachesView(view, camera.frustum, record.range)) continue;
        const ScreenRect cell = atlasCell(f, size);
        if (drawUnlessKept(pass, cells, f, true, *record.light, f, camera, cell, 0, [&](const ShadowCasterBuckets& c) {
                return drawShadowCasters(pass, c, camera, ShadowMapEntry::Atlas, 0, &cell);
            })) {
            drawn = true;
            ++pass.pointFacesDrawn;
        }
    }
    if (!drawn) leaveShadowState();
}

// Cascade k's map of a sun, into the cascade's own surface, unless the surface already holds
// what it would be drawn from. The surface it is in.
const ShadowSurface* drawCascadeMap(ShadowMapTargets& pass, const SunLightRecord& record, int k) {
    const ShadowSurface* into = pass.cascadeSurface(k);
    if (into == nullptr || into->surface == nullptr) return into;
    const RenderCamera& camera = record.views[k].camera;
    const ScreenRect whole{0, 0, into->width, into->height};
    if (drawUnlessKept(pass, pass.cascadeCells(), k, pass.keepSunCascades, *record.light, k, camera, whole,
                       kShadowDirectional, [&](const ShadowCasterBuckets& c) {
                           return drawShadowCasters(pass, c, camera, *into, kShadowDirectional, nullptr);
                       })) {
        ++pass.cascadeMapsDrawn;
    } else {
        leaveShadowState();
    }
    return into;
}

}  // namespace

bool cubeFaceReachesView(const Tolm::Frustum& view, const Tolm::Frustum& face, float range) {
    // The face is read for the directions whose major axis is its own, and only by pixels
    // within range of the light: the pyramid from the light out to range along the face's
    // axis and as wide, padded by a hundredth.
    const float reach = 1.01f * range;
    const Tolm::Vec3 forward = face.forward * reach, side = face.left * reach, up = face.up * reach;
    const Tolm::Vec3 corners[5] = {face.position, face.position + forward + side + up, face.position + forward + side - up,
                                   face.position + forward - side + up, face.position + forward - side - up};
    const float tolerance = 0.01f * range;
    for (int p = 0; p < Tolm::Frustum::kPlaneCount; ++p) {
        // Pixels lie between the side planes and beyond the near one; the far plane is left
        // out, a clear depth standing on it.
        if (p == Tolm::Frustum::kFar) continue;
        const Tolm::Plane& plane = view.planes[p];
        const float length = plane.normal.length();
        if (!(length > 0.0f)) continue;
        bool anyInside = false;
        for (const Tolm::Vec3& corner : corners) {
            if (plane.distanceTo(corner) / length >= -tolerance) {
                anyInside = true;
                break;
            }
        }
        if (!anyInside) return false;
    }
    return true;
}

void spotAttenuation(float innerAngle, float outerAngle, float out[4]) {
    const float ci = std::cos(innerAngle * 0.5f);
    const float co = std::cos(outerAngle * 0.5f);
    const float span = std::max(ci - co, 1e-4f);
    out[0] = ci;
    out[1] = co;
    out[2] = -co / span;
    out[3] = 1.0f / span;
}

bool cameraInsideSpot(const Tolm::Matrix44& spotViewProjection, const Tolm::Vec3& cameraPosition, float cameraNear) {
    const Tolm::Plane planes[6] = {spotViewProjection.nearPlane(), spotViewProjection.farPlane(),
                                   spotViewProjection.leftPlane(), spotViewProjection.rightPlane(),
                                   spotViewProjection.topPlane(),  spotViewProjection.bottomPlane()};
    for (const Tolm::Plane& plane : planes) {
        const Tolm::Vec3 p = cameraPosition + plane.normal * cameraNear;
        if (plane.distanceTo(p) < 0.0f) return false;
    }
    return true;
}

namespace {

// The slopes (lateral / depth) of the two lines through the eye tangent to a circle of radius r
// around (lateral, depth); false unless both lines lie in front of the eye.
bool tangentSlopes(double lateral, double depth, double r, double& low, double& high) {
    const double distance2 = lateral * lateral + depth * depth;
    if (distance2 <= r * r) return false;
    const double centre = std::atan2(lateral, depth), half = std::asin(r / std::sqrt(distance2));
    const double limit = 1.5;  // a little under a right angle: steeper lines are no bound
    if (centre - half <= -limit || centre + half >= limit) return false;
    low = std::tan(centre - half);
    high = std::tan(centre + half);
    return true;
}

}  // namespace

bool pointLightRect(const RenderCamera& camera, const Tolm::Vec3& centre, float range, const ViewRect& viewport,
                    ScreenRect& out) {
    const Tolm::Vec4 r0 = camera.projection.row(0), r1 = camera.projection.row(1), r3 = camera.projection.row(3);
    // A plain perspective: w = s * z, x and y read only their own axis, z and no offset.
    const float s = r3.z;
    if (std::abs(s) != 1.0f || r3.x != 0.0f || r3.y != 0.0f || r3.w != 0.0f || r0.y != 0.0f || r0.w != 0.0f ||
        r1.x != 0.0f || r1.w != 0.0f || r0.x == 0.0f || r1.y == 0.0f)
        return false;
    const Tolm::Vec3 v = camera.view.transformPoint(centre);
    const double depth = double(s) * v.z;
    // Widened so that pixels the shader's rounding still lights at the very range stay inside.
    const double radius = double(range) * 1.01 + 1e-3;
    if (depth - radius <= double(camera.frustum.zNear)) return false;
    double xLow, xHigh, yLow, yHigh;
    if (!tangentSlopes(v.x, depth, radius, xLow, xHigh) || !tangentSlopes(v.y, depth, radius, yLow, yHigh)) return false;
    // Normalised device coordinates of the slopes: x = r0.x * slope + r0.z * s.
    double ax = r0.x * xLow + r0.z * s, bx = r0.x * xHigh + r0.z * s;
    double ay = r1.y * yLow + r1.z * s, by = r1.y * yHigh + r1.z * s;
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    const double w = viewport.x1 - viewport.x0, h = viewport.y1 - viewport.y0;
    if (w <= 0.0 || h <= 0.0) return false;
    // Pixels from the top-left corner; a pixel of margin each side for rasterisation rules.
    const double left = std::floor(viewport.x0 + (ax * 0.5 + 0.5) * w) - 1.0;
    const double right = std::ceil(viewport.x0 + (bx * 0.5 + 0.5) * w) + 1.0;
    const double top = std::floor(viewport.y0 + (0.5 - by * 0.5) * h) - 1.0;
    const double bottom = std::ceil(viewport.y0 + (0.5 - ay * 0.5) * h) + 1.0;
    out.x0 = int32_t(std::clamp(left, double(viewport.x0), double(viewport.x1)));
    out.x1 = int32_t(std::clamp(right, double(viewport.x0), double(viewport.x1)));
    out.y0 = int32_t(std::clamp(top, double(viewport.y0), double(viewport.y1)));
    out.y1 = int32_t(std::clamp(bottom, double(viewport.y0), double(viewport.y1)));
    return true;
}

ScreenRect atlasCell(int face, int32_t size) {
    const int32_t c = face / 2, r = face % 2;
    return {c * size, r * size, (c + 1) * size, (r + 1) * size};
}

void drawSunLight(ShadowMapTargets& pass, FrameTargets& targets, const SunLightRecord& record, const ViewRect& viewport) {
    if (!beginDraw(pass, targets)) return;
    const int count = pass.shadowsDrawn() ? record.cascadeCount : 0;
    bindLightBuffer(viewport);
    if (count == 0) {
        dx9Context->setColorWriteMask(15);
        dx9Context->setDepthBias(0.0f, 0.0f);
        stencilOff();
        ShaderProgram* program = bindSunProgram(record.unshadowed, true, nullptr);
        setLightBlend(2);
        dx9Context->setCullMode(kCullNone);
        dx9Context->setDepthTest(false, Gpu::Cmp::LessEqual);
        if (program != nullptr) drawSunQuad(0.5f);
        unbindRotation(program, kSunBindings);
    } else {
        // A shadowed sun claims pixels with stencil 1 cascade by cascade; an earlier sun's
        // claims would hide pixels from this one's cascades.
        dx9Context->clear(false, false, true, 0, 1.0f, 0);
        dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
        dx9Context->setDepthWrite(false);
        dx9Context->setColorWriteMask(15);
        setStencil(Gpu::Cmp::Always, 1, Gpu::StencilOp::Keep, Gpu::StencilOp::Replace);
        ShaderProgram* program = bindSunProgram(record.unshadowed, false, nullptr);
        dx9Context->setCullMode(kCullCounterClockwise);
        setLightBlend(1);
        if (program != nullptr) drawCascadeBox(record.cascades[count - 1]);
        unbindRotation(program, kSunBindings);

        for (int k = count - 1; k >= 1; --k) {
            const SunLightView& view = record.views[k];
            const ShadowSurface* map = drawCascadeMap(pass, record, k);
            bindLightBuffer(viewport);
            if (pass.lightBufferWritten) {
                lightBlend();
            } else {
                dx9Context->setBlend(BlendState{});
            }
            dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
            dx9Context->setDepthWrite(false);
            dx9Context->setColorWriteMask(15);
            // The back faces of a box cover each pixel once, so the draw that lights a pixel can
            // claim it too: a second draw with the same tests would claim exactly those pixels.
            const bool claimNow = pass.claimInTheLightDraw;
            setStencil(Gpu::Cmp::NotEqual, 1, Gpu::StencilOp::Keep,
                       claimNow ? Gpu::StencilOp::Replace : Gpu::StencilOp::Keep);
            program = bindSunProgram(view, false, map);
            dx9Context->setCullMode(kCullCounterClockwise);
            if (program != nullptr) drawCascadeBox(record.cascades[k - 1]);
            if (!claimNow) {
                dx9Context->setColorWriteMask(0);
                setStencil(Gpu::Cmp::NotEqual, 1, Gpu::StencilOp::Keep, Gpu::StencilOp::Replace);
                if (program != nullptr) drawCascadeBox(record.cascades[k - 1]);
            }
            unbindRotation(program, kSunBindings);
        }

        const SunLightView& nearest = record.views[0];
        const ShadowSurface* map = drawCascadeMap(pass, record, 0);
        bindLightBuffer(viewport);
        setLightBlend(2);
        dx9Context->setDepthWrite(false);
        dx9Context->setColorWriteMask(15);
        setStencil(Gpu::Cmp::NotEqual, 1, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep);
        program = bindSunProgram(nearest, true, map);
        dx9Context->setCullMode(kCullNone);
        dx9Context->setDepthTest(false, Gpu::Cmp::LessEqual);
        if (program != nullptr) {
            // The quad stands at cascade 0's far distance (as a depth-buffer value, so that it
            // is not clipped); the depth test is off, so only the stencil limits it.
            const RenderCamera& camera = frame.pipeline->queue()->camera();
            const float n = camera.frustum.zNear, f = camera.frustum.zFar;
            const float z = std::max(record.cascades[0].farDistance, n);
            drawSunQuad(std::clamp((n * f / z - f) / (n - f), 0.0f, 1.0f));
        }
        unbindRotation(program, kSunBindings);
    }
    stencilOff();
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
    dx9Context->setDepthWrite(false);
    dx9Context->setColorWriteMask(15);
    dx9Context->setCullMode(kCullNone);
}

void drawSpotLight(ShadowMapTargets& pass, FrameTargets& targets, const SpotLightRecord& record,
                   const ViewRect& viewport) {
    if (!beginDraw(pass, targets)) return;
    const bool shadowed = (record.flags & kLightShadowed) != 0 && pass.shadowsDrawn();
    const RenderCamera& camera = record.view.camera;
    if (shadowed) renderShadowView(pass, *record.light, camera, record.view.target, record.viewIndex, 0, nullptr);
    const RenderCamera& frameCamera = frame.pipeline->queue()->camera();
    const bool inside = cameraInsideSpot(camera.viewProjection, frameCamera.frustum.position, frameCamera.frustum.zNear);
    std::vector<Tolm::Vec3>& pyramid = volumeScratch();
    buildSpotPyramid(pyramid, camera.view, camera.projection);
    bindLightBuffer(viewport);
    if (!pass.lightBufferWritten) clearLightBuffer();
    lightBlend();
    openScene();
    drawLightVolume([&] { return bindSpotProgram(record, shadowed); }, kSpotBindings, pyramid, inside, true);
    closeScene();
}

void drawPointLight(ShadowMapTargets& pass, FrameTargets& targets, const PointLightRecord& record,
                    const ViewRect& viewport) {
    if (!beginDraw(pass, targets)) return;
    const bool shadowed = (record.flags & kLightShadowed) != 0 && pass.shadowsDrawn();
    if (shadowed) drawPointShadow(pass, record);
    const Tolm::Vec3 d = frame.pipeline->queue()->camera().frustum.position - record.position;
    const bool inside = Tolm::dot(d, d) < 4.0f * record.range * record.range;
    std::vector<Tolm::Vec3>& volume = volumeScratch();
    buildIcosahedron(volume, record.position, record.range);
    bindLightBuffer(viewport);
    setLightBlend(0);
    // The light adds nothing beyond its range (the falloff reaches exactly 0 there); in the LUV
    // buffer, which multiplies, its zero would darken, so there every pixel of the volume stays.
    ScreenRect reach;
    const bool cut = pass.cutPointLights && lightBufferMode() != kLightBufferLuv8888 &&
                     pointLightRect(frame.pipeline->queue()->camera(), record.position, record.range, viewport, reach);
    Gpu::Device* device = dx9Context->device();
    if (cut) {
        device->setScissorRect({reach.x0, reach.y0, reach.x1, reach.y1});
        device->setRenderState(Gpu::RenderState::ScissorTestEnable, 1);
    }
    openScene();
    drawLightVolume([&] { return bindPointProgram(record, shadowed); }, kPointBindings, volume, inside, false);
    closeScene();
    if (cut) device->setRenderState(Gpu::RenderState::ScissorTestEnable, 0);
}

void drawLights(ShadowMapTargets* pass, FrameTargets& targets, const ViewRect& viewport, LightList& lights) {
    if (pass == nullptr || !beginDraw(*pass, targets)) return;
    forgetShadowView();
    pass->lightBufferWritten = false;
    pass->pointFacesDrawn = 0;
    pass->cascadeMapsDrawn = 0;
    for (const SunLightRecord& record : lights.suns()) drawSunLight(*pass, targets, record, viewport);
    for (const SpotLightRecord& record : lights.spots()) drawSpotLight(*pass, targets, record, viewport);
    for (const PointLightRecord& record : lights.points()) drawPointLight(*pass, targets, record, viewport);
    if (!pass->lightBufferWritten) {
        dx9Context->setRenderTargets(targets.depth != nullptr ? targets.depth->surface() : nullptr,
                                     targets.light->surface(), nullptr, nullptr, nullptr, false);
        clearLightBuffer();
    }
    frame = {};
}

}  // namespace Tolm_render::LightPass
