/*
 * Builds the GLSL text placed around a program's body, and maps vertex elements and samplers to
 * the locations and units that text uses. One attribute table feeds both the layout lines and the
 * location lookup. The body's main is renamed to tolm_main, and the real main that calls it stands
 * before the body in the vertex stage and after it in the pixel stage. Units 0..15 are pixel
 * samplers and 16..19 vertex samplers in both unit lookups.
 */
#include "platform/gpu/ShaderPrelude.h"

#include <cstdlib>
#include <cstring>

namespace Tolm::Gpu {

namespace {

struct AttributeName {
    DeclUsage usage;
    uint8_t usageIndex;
    const char* name;
};

// One fixed location per (usage, usage index); the location is the index in this table.
const AttributeName kAttributes[] = {
    {DeclUsage::Position, 0, "inPosition"},         {DeclUsage::BlendWeight, 0, "inBlendWeight"},
    {DeclUsage::Normal, 0, "inNormal"},             {DeclUsage::Color, 0, "inColor0"},
    {DeclUsage::Tangent, 0, "inTangent"},           {DeclUsage::Binormal, 0, "inBinormal"},
    {DeclUsage::Color, 1, "inColor1"},              {DeclUsage::BlendIndices, 0, "inBlendIndices"},
    {DeclUsage::TexCoord, 0, "inTexCoord0"},        {DeclUsage::TexCoord, 1, "inTexCoord1"},
    {DeclUsage::TexCoord, 2, "inTexCoord2"},        {DeclUsage::TexCoord, 3, "inTexCoord3"},
    {DeclUsage::TexCoord, 4, "inTexCoord4"},        {DeclUsage::TexCoord, 5, "inTexCoord5"},
    {DeclUsage::TexCoord, 6, "inTexCoord6"},        {DeclUsage::TexCoord, 7, "inTexCoord7"},
};

// Declares each index once per type: prefix vs with count 4 gives 16 uniforms, vs2d0 to
// vs2dshadow3. samplerUnitOfName parses these names, so a change to the type words must be made
// there too.
std::string samplerDeclarations(const char* prefix, uint32_t count) {
    std::string text;
    const char* types[][2] = {
        {"sampler2D", "2d"}, {"samplerCube", "cube"}, {"sampler3D", "3d"}, {"sampler2DShadow", "2dshadow"}};
    for (auto& type : types) {
        for (uint32_t i = 0; i < count; ++i) {
            text += std::string("uniform ") + type[0] + " " + prefix + type[1] + std::to_string(i) + ";\n";
        }
    }
    return text;
}

std::string buildVertexPrelude() {
    std::string text =
        "#version 330 core\n"
        "#define TOLM_VERTEX 1\n"
        "uniform vec4 vc[" + std::to_string(kVertexConstantCount) + "];\n";
    for (size_t i = 0; i < std::size(kAttributes); ++i) {
        text += "layout(location = " + std::to_string(i) + ") in vec4 " + kAttributes[i].name + ";\n";
    }
    text += samplerDeclarations("vs", kVertexSamplerCount);
    // Clip space is 2 units wide, so half a pixel is 1 / width: with width 200 and w = 1, x = -1
    // becomes -0.995, the centre of the first pixel. The shift is scaled by w to survive the
    // perspective divide. The define follows the real main, which would otherwise be renamed as
    // well.
    text +=
        // x, y: one pixel of the viewport in clip units / 2 (1 / width, 1 / height).
        "uniform vec2 tolm_pixelShift;\n"
        // The device's clip space to GL's: pixel centres on integers become GL's half-integer
        // centres (+half a pixel right and down), y turns so that the top row is stored
        // first, and z from 0..w becomes -w..w.
        "vec4 tolmTargetPosition(vec4 p) {\n"
        "    return vec4(p.x + p.w * tolm_pixelShift.x, -p.y + p.w * tolm_pixelShift.y, 2.0 * p.z - p.w, p.w);\n"
        "}\n"
        // Passes that draw the same mesh again at depth EQUAL need bit-identical positions
        // from different programs.
        "invariant gl_Position;\n"
        "void tolm_main();\n"
        "void main() {\n"
        "    tolm_main();\n"
        "    gl_Position = tolmTargetPosition(gl_Position);\n"
        "}\n"
        "#define main tolm_main\n"
        "#line 1\n";
    return text;
}

std::string buildPixelPrelude() {
    std::string text =
        "#version 330 core\n"
        "#define TOLM_PIXEL 1\n"
        "uniform vec4 pc[" + std::to_string(kPixelConstantCount) + "];\n";
    text += samplerDeclarations("s", kPixelSamplerCount);
    // Alpha is rounded to a byte before the compare: 0.5 becomes 128, so with reference 128
    // function 7 passes and function 5 fails.
    text +=
        "layout(location = 0) out vec4 outColor0;\n"
        "layout(location = 1) out vec4 outColor1;\n"
        "layout(location = 2) out vec4 outColor2;\n"
        "layout(location = 3) out vec4 outColor3;\n"
        // x: compare function (1 never .. 8 always), y: reference 0..255.
        "uniform ivec2 tolm_alphaTest;\n"
        "vec2 tolmPixelPos() { return gl_FragCoord.xy - vec2(0.5); }\n"
        "bool tolmAlphaPasses(float alpha) {\n"
        "    int a = int(floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5));\n"
        "    int r = tolm_alphaTest.y;\n"
        "    switch (tolm_alphaTest.x) {\n"
        "    case 1: return false;\n"
        "    case 2: return a < r;\n"
        "    case 3: return a == r;\n"
        "    case 4: return a <= r;\n"
        "    case 5: return a > r;\n"
        "    case 6: return a != r;\n"
        "    case 7: return a >= r;\n"
        "    default: return true;\n"
        "    }\n"
        "}\n"
        "#define main tolm_main\n"
        "#line 1\n";
    return text;
}

// The undef gives the last function the name GL starts from. The leading newline keeps the
// directive on its own line when the body ends without one.
std::string buildPixelEpilogue() {
    // After the body, so that the body's own defines reach it.
    return "\n#undef main\n"
           "void main() {\n"
           "    tolm_main();\n"
           "#ifndef TOLM_NO_ALPHA_TEST\n"
           "    if (!tolmAlphaPasses(outColor0.a)) discard;\n"
           "#endif\n"
           "}\n";
}

}  // namespace

const std::string& vertexPrelude() {
    static const std::string text = buildVertexPrelude();
    return text;
}

const std::string& pixelPrelude() {
    static const std::string text = buildPixelPrelude();
    return text;
}

const std::string& pixelEpilogue() {
    static const std::string text = buildPixelEpilogue();
    return text;
}

// Returns the matching row's index: (Color, 1) gives 6 and (TexCoord, 3) gives 11, while
// (BlendWeight, 1) has no row and gives -1.
int attributeLocation(DeclUsage usage, uint8_t usageIndex) {
    for (size_t i = 0; i < std::size(kAttributes); ++i) {
        if (kAttributes[i].usage == usage && kAttributes[i].usageIndex == usageIndex) return int(i);
    }
    return -1;
}

// "vs3d2" sets base 16, matches 3d and returns 18; "vs2d4" is past the vertex count and returns
// -1. Names that differ only in type share a unit.
int samplerUnitOfName(const char* name) {
    int base = 0;
    uint32_t count = kPixelSamplerCount;
    if (std::strncmp(name, "vs", 2) == 0) {
        name += 2;
        base = kPixelSamplerCount;
        count = kVertexSamplerCount;
    } else if (name[0] == 's') {
        name += 1;
    } else {
        return -1;
    }
    // 2dshadow has to be tried before 2d, which would also match "s2dshadow4" and then find an s
    // where a digit is due.
    for (const char* type : {"2dshadow", "2d", "cube", "3d"}) {
        size_t n = std::strlen(type);
        if (std::strncmp(name, type, n) != 0) continue;
        const char* digits = name + n;
        // strtol accepts leading spaces and signs, so the first character is checked here.
        if (*digits < '0' || *digits > '9') return -1;
        char* end = nullptr;
        long index = std::strtol(digits, &end, 10);
        if (*end != '\0' || index < 0 || uint32_t(index) >= count) return -1;
        return base + int(index);
    }
    return -1;
}

// Index 258 gives 16 + 258 - 257 = 17, the unit of vs2d1; the gap 16..256 gives -1.
int samplerUnit(uint32_t sampler) {
    if (sampler < kPixelSamplerCount) return int(sampler);
    if (sampler >= kVertexSampler0 && sampler < kVertexSampler0 + kVertexSamplerCount) {
        return int(kPixelSamplerCount + sampler - kVertexSampler0);
    }
    return -1;
}

}  // namespace Tolm::Gpu
