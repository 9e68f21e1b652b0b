/*
 * Turns a float into define text through std::to_chars, which ignores the locale.
 */
#include "render/shaders/ShaderDefine.h"

#include <charconv>

namespace Tolm_render {

std::string formatFloatFixed(float number) {
    // The longest finite float needs 47 characters: sign, 39 digits, point and 6 decimals.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(number),
                                      std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return "0.000000";
    return std::string(buffer, result.ptr);
}

ShaderDefine::ShaderDefine(std::string defineName, float number)
    : name(std::move(defineName)), value(formatFloatFixed(number)) {}

}  // namespace Tolm_render
