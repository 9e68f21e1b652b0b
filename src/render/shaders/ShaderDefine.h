#pragma once
// One preprocessor define of a shader request: a name and its value text.
#include <string>
#include <vector>

namespace Tolm_render {

struct ShaderDefine {
    std::string name;
    std::string value;

    ShaderDefine() = default;
    ShaderDefine(std::string defineName, std::string defineValue)
        : name(std::move(defineName)), value(std::move(defineValue)) {}
    // The value is the number printed as "%f" would print it in the "C" locale ("32.000000"),
    // whatever locale the process runs in.
    ShaderDefine(std::string defineName, float number);
};

using ShaderDefineList = std::vector<ShaderDefine>;

// "%f" of a float with a point as decimal separator, independent of the process locale.
std::string formatFloatFixed(float number);

}  // namespace Tolm_render
