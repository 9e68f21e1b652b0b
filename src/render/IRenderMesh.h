#pragma once
// The mesh interface: a mesh on the device, read back by collision and tools. Meshes are
// destroyed through deferredRelease.
#include <cstdint>

#include "render/RenderResource.h"

namespace Tolm_render {

class IRenderMesh : public IRenderResource<IRenderMesh> {
public:
    // Vertex count of stream 0, number of parts, and the OR of (1 << usage code) over every
    // element of every stream.
    virtual void getInfo(int32_t& vertexCount, int32_t& partCount, uint32_t& usageMask) const = 0;
    // Per vertex: three floats for position, normal and tangent stored as FLOAT3, the colour's
    // four bytes as one int32, two floats for texture coordinates 0 stored as FLOAT2; nothing
    // for anything else (half-float coordinates included).
    virtual void readStream(int32_t usage, float* destination) = 0;
    // Index count of the part / 3; 0 for a part that does not exist.
    virtual int32_t getPartTriangleCount(int32_t part) const = 0;
    // The part's indices widened to 32 bits, or cut to their low 16 bits; nothing for a part
    // that does not exist.
    virtual void readIndices(int32_t part, int32_t* destination) = 0;
    virtual void readIndices16(int32_t part, int16_t* destination) = 0;
};

}  // namespace Tolm_render
