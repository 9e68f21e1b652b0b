#pragma once
// The engine's fixed shader programs: file, entry points, the variant define names (bit 0
// first) and the parameter names in binding-index order. The device context builds its
// program descriptors from these records, and the database build step makes a program for
// every variant of each, so both sides build the same keys.
#include <span>

namespace Tolm_render {

struct BuiltinProgram {
    const char* file;
    const char* vertexEntry;
    const char* pixelEntry;
    // Entries of variants whose zPassBit is set (0: the set has none).
    const char* zPassVertexEntry;
    const char* zPassPixelEntry;
    unsigned zPassBit;
    std::span<const char* const> defineNames;  // variant count = 2 ^ size
    std::span<const char* const> paramNames;
};

// Fill, depth reload, depth-normal downsample, geometry, line, fat line, depth/normal pass,
// alpha accumulation, copy, deferred resolve, 3D quads, object id, 2D quads, and the two HDR
// conversions.
std::span<const BuiltinProgram> builtinPrograms();

// The record of a file and pixel entry; null when there is none.
const BuiltinProgram* findBuiltinProgram(const char* file, const char* pixelEntry);

}  // namespace Tolm_render
