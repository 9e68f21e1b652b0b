#pragma once
// Where one program parameter lives in each stage: a float4 constant register, or for a
// texture the sampler index; -1 when the stage does not use it.
#include <cstdint>
#include <vector>

namespace Tolm_render {

struct ShaderParam {
    std::int16_t vertexRegister = -1;
    std::int16_t pixelRegister = -1;
};

// A program's bindings, indexed by binding index. An index past the end reads as {-1, -1},
// so a parameter blob shorter than the caller's name list never overruns.
struct ShaderParamTable {
    std::vector<ShaderParam> params;

    [[nodiscard]] ShaderParam at(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= params.size()) return ShaderParam{};
        return params[static_cast<std::size_t>(index)];
    }
    [[nodiscard]] int count() const { return static_cast<int>(params.size()); }
};

// The 128 all-unused bindings a program falls back to when the database has none for it.
const ShaderParamTable& defaultBindingTable();

// Encodes and decodes parameter blobs: little-endian {int16 vertex, int16 pixel} per binding.
// Decoding ignores a trailing partial record.
std::vector<std::uint8_t> encodeShaderParams(const std::vector<ShaderParam>& params);
ShaderParamTable decodeShaderParams(const std::uint8_t* bytes, std::size_t size);

}  // namespace Tolm_render
