#pragma once
// One material shader's parameter declaration: the SHADER_DECL comment block that opens each
// file under the engine's "shaders/Materials/". Lines, each decided by its first token:
//   texture <name> [template]      a texture parameter (type 2)
//   float4 <name> [template]       a float4 parameter (type 1)
//   gamma_coded                    the last parameter is read as sRGB
//   ed_name = <text>, ed_type = <text>, ed_x|ed_y|ed_z|ed_w = <name> <min> <max>
//   default = <a> <b> <c> <d>      default of the last float4 parameter
//   set_shader_property <name> <value>   property of the last parameter
//   shader_property <name> <value>       property of the whole shader
//   SHADER_DECL_END                end of the block
// Any other keyword, a parameter modifier before the first parameter, or more than 64
// parameters (materials track parameters in 64-bit masks) fail the whole file, with a log
// line naming the file and line.
#include <cstdint>
#include <string>
#include <vector>

namespace Tolm_render {

struct ShaderProperty {
    std::string name;
    float value = 0.0f;
};

struct ShaderDeclParam {
    enum : int { kFloat4 = 1, kTexture = 2 };
    enum : std::uint8_t { kTemplate = 1, kGammaCoded = 2 };

    int type = kFloat4;
    const char* name = nullptr;  // interned: equal names are equal pointers
    std::uint8_t flags = 0;
    std::vector<ShaderProperty> properties;

    [[nodiscard]] bool isTemplate() const { return (flags & kTemplate) != 0; }
};

struct ShaderDeclEditorInfo {
    std::string name;
    std::string type = "xyzw";
    std::string componentNames[4] = {"x", "y", "z", "w"};
    float ranges[4][2] = {{-1000, 1000}, {-1000, 1000}, {-1000, 1000}, {-1000, 1000}};
    float defaultValue[4] = {0, 0, 0, 0};
};

class ShaderDecl {
public:
    static constexpr int kMaxParams = 64;

    // Parses the declaration at the start of the text; the file name names it (and its log
    // lines) until the registry renames it. False when the block is not valid.
    [[nodiscard]] bool parse(const std::string& text, const std::string& fileName);

    // Index of the parameter with this interned name (compared by pointer); -1 when absent.
    [[nodiscard]] int findParam(const char* internedName) const;

    // The declaration's own property of that name, else the property of that name of the
    // first parameter k whose bit is set in presentMask; null when neither exists.
    [[nodiscard]] const ShaderProperty* findProperty(const char* name, std::uint64_t presentMask) const;

    std::string fileName;
    std::vector<ShaderDeclParam> params;
    std::vector<ShaderDeclEditorInfo> editorInfo;
    std::vector<ShaderProperty> properties;
};

}  // namespace Tolm_render
