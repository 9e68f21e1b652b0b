#pragma once
// Vertex layouts of render meshes: engine usage codes, Direct3D declaration types and their
// sizes, element lists, the split of a mesh's elements into one or two streams, and the
// per-vertex conversions a mesh build runs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tolm_render {

// Engine vertex usage codes: one slot each in a vertex declaration. 5, 6 and 12 to 15 are not
// used by meshes.
enum VertexUsage : int32_t {
    kUsagePosition = 0,
    kUsageBlendWeights = 1,
    kUsageNormal = 2,
    kUsageColor = 3,
    kUsageTangent = 4,
    kUsageBlendIndices = 7,
    kUsageTexCoord0 = 8,
    kUsageTexCoord1 = 9,
    kUsageTexCoord2 = 10,
    kUsageTexCoord3 = 11,
    kUsageCount = 16,
    kUsageEnd = 255,  // ends an element list
};

// Direct3D vertex declaration types (their Direct3D numbers).
enum DeclType : int32_t {
    kDeclFloat1 = 0,
    kDeclFloat2 = 1,
    kDeclFloat3 = 2,
    kDeclFloat4 = 3,
    kDeclD3DColor = 4,
    kDeclUByte4 = 5,
    kDeclShort2 = 6,
    kDeclShort4 = 7,
    kDeclUByte4N = 8,
    kDeclDec3N = 14,
    kDeclFloat16x2 = 15,
    kDeclFloat16x4 = 16,
    kDeclUnused = 17,
    kDeclCustom4 = 128,  // a 4-byte element of the engine's own
};

// Bytes of one element of a declaration type: FLOAT1 4, FLOAT2 8, FLOAT3 12, FLOAT4 16, UBYTE4,
// UBYTE4N, DEC3N, FLOAT16_2 and type 128 4, FLOAT16_4 8; every other type (D3DCOLOR too) 0.
int32_t declTypeSize(int32_t type);

// One entry of an element list; lists end with usage kUsageEnd.
struct VertexElement {
    int32_t usage;
    int32_t type;
};

// Sum of the element sizes of a list ended by kUsageEnd (null: 0).
int32_t elementListStride(const VertexElement* list);

// An element placed in a stream.
struct StreamElement {
    int32_t usage;
    int32_t type;
    int32_t offset;
};

// The streams a mesh build makes: each stream's elements in usage-code order at running offsets.
struct MeshStreamLayout {
    std::vector<StreamElement> streams[2];
    int32_t strides[2] = {0, 0};
    int32_t streamCount = 0;
};

// The stored type of each usage code a mesh may have (texture coordinates as FLOAT16_2 when the
// device takes it, else FLOAT2); -1 for codes meshes do not use.
int32_t meshElementType(int32_t usage, bool float16x2Supported);

// Splits the present usage codes (bit n = code n) into streams: when the present elements add
// up to more than 32 bytes, stream 0 takes position and skinning (0, 1, 7) and stream 1 the
// rest; else one stream takes everything. A stream with no element is left out.
MeshStreamLayout layoutMeshStreams(uint32_t presentUsages, bool float16x2Supported);

// Vertex counts above this get 32-bit indices; up to it 16-bit ones.
constexpr int32_t kMax16BitIndexedVertices = 65529;
inline int32_t meshIndexSize(int32_t vertexCount) { return vertexCount > kMax16BitIndexedVertices ? 4 : 2; }

// Packs four blend weights into bytes: bytes 1 to 3 are w1..w3 times 255, truncated and
// clamped to 0..255; byte 0 takes what is left of 255 (w0 itself is not read), at least 0 so
// that weights summing past 1 cannot wrap into a large byte.
void packBlendWeights(const float weights[4], uint8_t out[4]);
// Packs four blend indices into bytes, each truncated and clamped to 0..255.
void packBlendIndices(const float indices[4], uint8_t out[4]);

}  // namespace Tolm_render
