/*
 * Converts register bindings to and from four-byte records and supplies the shared fallback table.
 */
#include "render/shaders/ShaderParam.h"

namespace Tolm_render {

const ShaderParamTable& defaultBindingTable() {
    // Built once on first use and never changed, so callers may keep its address.
    static const ShaderParamTable table{std::vector<ShaderParam>(128)};
    return table;
}

std::vector<std::uint8_t> encodeShaderParams(const std::vector<ShaderParam>& params) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(params.size() * 4);
    for (const ShaderParam& param : params) {
        // As an unsigned value, -1 becomes 0xFFFF and is stored as FF FF, and the shift below
        // brings in no sign bits.
        const auto vs = static_cast<std::uint16_t>(param.vertexRegister);
        const auto ps = static_cast<std::uint16_t>(param.pixelRegister);
        bytes.push_back(static_cast<std::uint8_t>(vs & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(vs >> 8));
        bytes.push_back(static_cast<std::uint8_t>(ps & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(ps >> 8));
    }
    return bytes;
}

ShaderParamTable decodeShaderParams(const std::uint8_t* bytes, std::size_t size) {
    ShaderParamTable table;
    // Integer division drops a partial record: 10 bytes give 2 bindings.
    table.params.resize(size / 4);
    for (std::size_t i = 0; i < table.params.size(); ++i) {
        const std::uint8_t* record = bytes + i * 4;
        // The cast back to int16 restores the sign, so FF FF reads as -1 again.
        table.params[i].vertexRegister = static_cast<std::int16_t>(record[0] | (record[1] << 8));
        table.params[i].pixelRegister = static_cast<std::int16_t>(record[2] | (record[3] << 8));
    }
    return table;
}

}  // namespace Tolm_render
