#pragma once
// The XDN model file: the magic, then tagged records until the end tag. All values are
// little-endian memory images (int32, float32); element numbers start at 1, 0 is null.
#include <cstdint>

namespace Loader::Xdn {

constexpr std::uint32_t kMagic = 0x000E3DEE;

enum Tag : std::int32_t {
    kSceneInfo = 0x2EFA5301,
    kTexture = 0x1EFA5302,
    kMaterial = 0x1EFA5303,
    kMesh = 0x2EFA5304,
    kAnimation = 0x2EFA5305,
    kGroup = 0x3EFA5305,
    kLight = 0x1EFA5306,
    kObject = 0x1EFA5307,
    kNode = 0x1EFA5308,
    kEffect = 0x1EFA5309,
    kBone = 0x1EFA530A,
    kLayer = 0x1EFA5310,
    kEnd = 0x1EFA53FF,
};

// Bits of a mesh record's stream mask; the streams follow in bit order.
enum Stream : std::int32_t {
    kPositions = 1 << 0,
    kNormals = 1 << 1,
    kTangents = 1 << 2,
    kUv0 = 1 << 3,  // uv1 .. uv3 are the next three bits
    kColors = 1 << 7,
    kBoneIndices = 1 << 8,
    kBoneWeights = 1 << 9,
};

}  // namespace Loader::Xdn
