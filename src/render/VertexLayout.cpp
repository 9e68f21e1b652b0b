/*
 * Decides how a mesh's vertex elements are stored and packs its skinning values. layoutMeshStreams
 * gets each present usage's type from meshElementType and its size from declTypeSize, then hands
 * out offsets; the pack functions write the byte forms chosen there for weights and indices.
 */
#include "render/VertexLayout.h"

#include <algorithm>

namespace Tolm_render {

int32_t declTypeSize(int32_t type) {
    switch (type) {
        case kDeclFloat1: return 4;
        case kDeclFloat2: return 8;
        case kDeclFloat3: return 12;
        case kDeclFloat4: return 16;
        case kDeclUByte4:
        case kDeclUByte4N:
        case kDeclDec3N:
        case kDeclFloat16x2:
        case kDeclCustom4: return 4;
        case kDeclFloat16x4: return 8;
        default: return 0;
    }
}

int32_t elementListStride(const VertexElement* list) {
    int32_t stride = 0;
    for (; list && list->usage != kUsageEnd; ++list) stride += declTypeSize(list->type);
    return stride;
}

int32_t meshElementType(int32_t usage, bool float16x2Supported) {
    switch (usage) {
        case kUsagePosition:
        case kUsageNormal:
        case kUsageTangent: return kDeclFloat3;
        case kUsageBlendWeights:
        case kUsageColor: return kDeclUByte4N;
        case kUsageBlendIndices: return kDeclUByte4;
        case kUsageTexCoord0:
        case kUsageTexCoord1:
        case kUsageTexCoord2:
        case kUsageTexCoord3: return float16x2Supported ? kDeclFloat16x2 : kDeclFloat2;
        // Not 0, because 0 is the valid type kDeclFloat1.
        default: return -1;
    }
}

MeshStreamLayout layoutMeshStreams(uint32_t presentUsages, bool float16x2Supported) {
    int32_t total = 0;
    for (int32_t usage = 0; usage < kUsageCount; ++usage)
        if ((presentUsages >> usage & 1u) && meshElementType(usage, float16x2Supported) >= 0)
            total += declTypeSize(meshElementType(usage, float16x2Supported));
    // Position, normal, colour and one half-float coordinate make 12 + 12 + 4 + 4 = 32 and stay
    // together; a tangent in place of the colour makes 40 and splits.
    const bool split = total > 32;
    auto streamOf = [split](int32_t usage) {
        if (!split) return 0;
        return usage == kUsagePosition || usage == kUsageBlendWeights || usage == kUsageBlendIndices ? 0 : 1;
    };
    std::vector<StreamElement> streams[2];
    int32_t strides[2] = {0, 0};
    for (int32_t usage = 0; usage < kUsageCount; ++usage) {
        const int32_t type = meshElementType(usage, float16x2Supported);
        if (!(presentUsages >> usage & 1u) || type < 0) continue;
        const int s = streamOf(usage);
        // The stride so far is the new element's offset, so it is read before it grows: in the
        // 40-byte case stream 1 gets normal at 0, tangent at 12 and the coordinate at 24.
        streams[s].push_back({usage, type, strides[s]});
        strides[s] += declTypeSize(type);
    }
    MeshStreamLayout layout;
    for (int s = 0; s < 2; ++s) {
        if (streams[s].empty()) continue;
        // Filled streams move to the front, so a split mesh without position or skinning has its
        // other elements in stream 0.
        layout.streams[layout.streamCount] = std::move(streams[s]);
        layout.strides[layout.streamCount] = strides[s];
        ++layout.streamCount;
    }
    return layout;
}

namespace {

// The negated comparison also turns NaN into 0.
uint8_t toByte(float value) {
    // Clamp in float first: converting an out-of-range float to an integer is undefined.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<uint8_t>(value);
}

}  // namespace

void packBlendWeights(const float weights[4], uint8_t out[4]) {
    out[1] = toByte(weights[1] * 255.0f);
    out[2] = toByte(weights[2] * 255.0f);
    out[3] = toByte(weights[3] * 255.0f);
    // Byte 0 absorbs what truncation drops from the others, which keeps the sum at 255: 0.5, 0.25,
    // 0.25, 0 becomes 129, 63, 63, 0.
    out[0] = static_cast<uint8_t>(std::max(0, 255 - out[1] - out[2] - out[3]));
}

void packBlendIndices(const float indices[4], uint8_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = toByte(indices[i]);
}

}  // namespace Tolm_render
