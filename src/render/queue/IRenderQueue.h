#pragma once
// What one frame asks the device to draw, as the engine, the scene, the 2D layer and the game
// fill it. The operations keep this slot order; RenderQueue is the one implementation.
//
// Threads: one thread fills a queue between lockBuffers and unlockBuffers; lockBuffers,
// unlockBuffers and reset run on the device thread once the engine has handed the queue over.
#include <cstdint>

#include "engine/math/Frustum.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"
#include "loader/LightDesc.h"
#include "render/materials/MaterialDesc.h"
#include "render/queue/QueueRecords.h"

namespace Tolm_render {

class IRenderTexture;
class Material;
class RenderEffect;
class RenderMesh;

class IRenderQueue {
public:
    virtual ~IRenderQueue() = default;
    // Frame operations (device thread).
    virtual void lockBuffers() {}
    virtual void unlockBuffers() {}
    virtual void reset() = 0;

    virtual void setFlags(const uint16_t* flags) = 0;
    // The third pointer is ignored.
    virtual void setCamera(const Tolm::Matrix34* view, const Tolm::Matrix44* projection, const void* unused) = 0;
    // {left, top, right, bottom}.
    virtual void setViewport(const int32_t* rect) = 0;
    // Returns the packed ARGB colour it stores.
    virtual uint32_t setClearColor(float r, float g, float b, float a) = 0;
    // The new item's index; -1 (nothing added) when a <= 0.001.
    virtual int32_t addMesh(const Tolm::Matrix34* world, RenderMesh* mesh, int32_t part, Material* material,
                            const MaterialParamList* parameters, float r, float g, float b, float a,
                            const BonePalette* bones, uint16_t flags) = 0;
    // texCoords[i] = {u0, v0, u1, v1} and colors[i] = RGBA of corner i. Returns 0.
    virtual int32_t addQuad3D(const Tolm::Vec3 corners[4], const float texCoords[4][4], const float colors[4][4],
                              IRenderTexture* texture, IRenderTexture* texture2, int32_t blendMode,
                              int32_t quadFlags) = 0;
    virtual void addAxisBillboard(IRenderTexture*, int32_t /*blendMode*/, int32_t /*quadFlags*/,
                                  const AxisBillboardDesc*) {}
    virtual void addBillboard(IRenderTexture*, int32_t /*blendMode*/, int32_t /*quadFlags*/, const BillboardDesc*) {}
    virtual void addWorldQuad(IRenderTexture*, int32_t /*blendMode*/, int32_t /*quadFlags*/, const WorldQuadDesc*) {}
    // Returns 0.
    virtual int32_t addLine(Tolm::Vec3 a, Tolm::Vec3 b, Tolm::Vec4 colorA, Tolm::Vec4 colorB, int32_t flags) = 0;
    // Writes the light's shadow views (room for six) and their count; returns the light id
    // (counted from 1 in each frame).
    virtual int32_t addShadowLight(const Tolm::LightDesc* light, Tolm::Frustum* views, int32_t* viewCount) = 0;
    virtual void emptyHook(int32_t, int32_t, int32_t) = 0;
    // Ignored for an id outside 1 .. light count and for NoShadowCast materials.
    virtual void addShadowCaster(int32_t lightId, const Tolm::Matrix34* world, RenderMesh* mesh, int32_t part,
                                 Material* material, const MaterialParamList* parameters, float r, float g, float b,
                                 float a, const BonePalette* bones, uint16_t flags, uint32_t viewMask) = 0;
    // corners[i] = {x, y} in 0..1 screen units. Drawn with the material and its override list.
    virtual void addQuad2D(const float corners[4][2], float z, const float texCoords[4][4], const float colors[4][4],
                           Material* material, const MaterialParamList* overrides) = 0;
    virtual void addQuad2DEx(const float corners[4][2], float z, const float texCoords[4][4],
                             const float colors[4][4], const void* first, const void* second, int32_t flags) = 0;
    virtual void addEffect(RenderEffect*) {}
    virtual void setTime(float) {}
};

}  // namespace Tolm_render
