#pragma once
// The engine's fixed shader programs: file, entry points, the variant define names (bit 0
// first) and the parameter names in binding-index order. The device context builds its
// program descriptors from these records, and the database build step makes a program for
// every variant of each, so both sides build the same keys.
#include <span>
#include <string>

#include "render/shaders/ShaderDefine.h"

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
    // Sets that pick their entries by variant instead of by defines: entry v of each table
    // (variantTableSize entries; the variant count is then that size).
    const char* const* vertexEntryTable = nullptr;
    const char* const* pixelEntryTable = nullptr;
    int variantTableSize = 0;
    // Sets whose defines carry values: fills the defines of a variant (variantTableSize
    // variants), in place of the define names.
    void (*valuedDefines)(unsigned variant, ShaderDefineList& defines) = nullptr;
};

// What one variant of a record asks the database for, before the renderer-wide defines and
// "_PC" are appended. The engine's program objects and the database build step both build
// their keys from this, so the two cannot drift apart.
struct BuiltinVariantRequest {
    const char* file;
    const char* vertexEntry;
    const char* pixelEntry;
    ShaderDefineList defines;
};

// The number of variants of a record: the entry or valued-define table size when it has one,
// else 2 ^ (define names).
[[nodiscard]] int builtinVariantCount(const BuiltinProgram& program);
// The request of a variant in 0 .. builtinVariantCount - 1: entries by the table or the
// depth-pass bit, and the define names of the variant's set bits (bit 0 first) with empty
// values, or the valued defines.
[[nodiscard]] BuiltinVariantRequest builtinVariantRequest(const BuiltinProgram& program, unsigned variant);

// Fill, depth reload, depth-normal downsample, geometry, line, fat line, depth/normal pass,
// alpha accumulation, copy, deferred resolve, 3D quads, object id, 2D quads, and the two HDR
// conversions.
std::span<const BuiltinProgram> builtinPrograms();

// The record of a file and pixel entry; null when there is none.
const BuiltinProgram* findBuiltinProgram(const char* file, const char* pixelEntry);

}  // namespace Tolm_render
