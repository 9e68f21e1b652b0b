/*
 * Keeps a constant table of shader program records and answers how many variants a record has,
 * which entries and defines one variant asks for, and which record matches a file and pixel entry.
 * Each row points at the name arrays above it. A variant number is read as a bit mask over the
 * define names, unless the record brings an entry table or a function that fills in the defines.
 * The table is static, so the spans and pointers handed out stay valid for the whole run.
 */
#include "render/shaders/BuiltinPrograms.h"

#include <cstring>

namespace Tolm_render {

namespace {

constexpr const char* kNoDefines[] = {"_"};  // placeholder, never used (spans below take 0 of it)

// In this and the other parameter arrays a name's position is its binding index, so a name
// inserted in the middle shifts the index of those after it.
constexpr const char* kFillParams[] = {"FillColor"};
constexpr const char* kZReloadParams[] = {"SrcDepth", "ZInfo", "ScreenSize"};
constexpr const char* kDownZNParams[] = {"TexZ", "TexN", "ZInfo", "ScreenSize", "ViewMatrix", "AOInfo"};
constexpr const char* kGeomParams[] = {"WVPMatrix"};
constexpr const char* kLineParams[] = {"WorldViewProjMatrix"};
constexpr const char* kFatLineParams[] = {"WorldViewProjMatrix", "ViewMatrix", "ProjMatrix"};
// Shared by the ZPass, APass and ObjectID rows: moving a name changes the meaning of that bit in
// all three. Ten names make 1 << 10 = 1024 variants for each row, and one more would double that.
constexpr const char* kMeshDefines[] = {"_TANGENT",          "_COLOR",           "_ANIM",       "_DRAW_ALPHATEST",
                                        "_TEXSPECULARPOWER", "_TEXNORMALHEIGHT", "_PLANTVERTEXDEFORM", "_UVDeform",
                                        "_DRAW_DECAL",       "_MatUV"};
constexpr const char* kZPassParams[] = {"WorldMatrix",     "BonesMatrix",        "BonesTexture",     "BonesTextureOffset",
                                        "AlphaTestRef",    "TexDiffuse",         "TexNormalHeight",  "TexSpecularPower",
                                        "MatParams",       "TexNormalFit",       "ViewMatrix",       "WorldViewProjMatrix",
                                        "CameraPos",       "NearFarZRange",      "Time",             "VertexDeformParams",
                                        "UVDeform",        "MatUV"};
// Indices do not carry over between mesh passes: TexDiffuse is 4 here but 5 in kZPassParams, and
// ViewMatrix is 5 here but 10 there.
constexpr const char* kAPassParams[] = {"WorldMatrix", "BonesMatrix",         "BonesTexture", "BonesTextureOffset",
                                        "TexDiffuse",  "ViewMatrix",          "WorldViewProjMatrix", "Time",
                                        "VertexDeformParams", "UVDeform",     "MatUV"};
constexpr const char* kCopyParams[] = {"TexSrc", "Color"};
constexpr const char* kDeferredDefines[] = {"_AMBMAP", "_FOGMAP", "_DISTANCE_FOG"};
constexpr const char* kDeferredParams[] = {"NearFarZRange", "ProjMatrix", "ViewMatrix",   "TexLightBuffer", "TexNormal",
                                           "TexHDRConfig",  "TexFog",     "VFogColor",    "VFogParams",     "TexDepth",
                                           "ScreenSize",    "TexAmbientMap", "AmbientParams", "TexDiffuse"};
// Bit 3, value 8, is the zPassBit of the tolm_quad3d.fx row. The "__null" entry holds that place
// so that _BILLBOARD stays at 16 and _PARTICLEPASS at 32; it is not empty, so it is also emitted
// as a define when the bit is set.
constexpr const char* kQuad3DDefines[] = {"_TEX1", "_USE_LIGHTING", "_DRAW_ALPHATEST", "__null", "_BILLBOARD", "_PARTICLEPASS"};
constexpr const char* kQuad3DParams[] = {"Tex0",           "Tex1",     "WorldViewProjMatrix", "CameraPos",    "ViewMatrix",
                                         "NearFarZRange",  "TexLightBuffer", "TexDepth",      "TexHDRConfig", "TexFog",
                                         "TexAmbientMap",  "VFogColor", "VFogParams",         "ScreenSize",   "AmbientParams"};
constexpr const char* kObjectIDParams[] = {"WorldMatrix", "BonesMatrix", "BonesTexture", "BonesTextureOffset",
                                           "AlphaTestRef", "TexDiffuse", "ObjectID",     "ViewMatrix",
                                           "WorldViewProjMatrix", "Time", "VertexDeformParams"};
constexpr const char* kQuad2DDefines[] = {"_Tex1", "_DUDV"};
constexpr const char* kQuad2DParams[] = {"Tex0", "Tex1", "TexScreenCopy"};
constexpr const char* kHdrParams[] = {"TexSrc", "TexHDRConfig"};

// A span of size 0 gives 1 << 0 = 1 variant, numbered 0, with no defines.
constexpr std::span<const char* const> none{kNoDefines, 0};

// The two HDROps.fx rows share their file and vertex entry and differ only in the pixel entry, so
// a file name alone does not identify a row.
const BuiltinProgram kPrograms[] = {
    {"Utils/Fill.fx", "VShader", "PShader", nullptr, nullptr, 0, none, kFillParams},
    {"Utils/ZReload.fx", "VShader", "PShader", nullptr, nullptr, 0, none, kZReloadParams},
    {"Utils/DownZN.fx", "VShader", "PShader", nullptr, nullptr, 0, none, kDownZNParams},
    {"Utils/Geom.fx", "VShader", "PShader", nullptr, nullptr, 0, none, kGeomParams},
    {"Utils/Line.fx", "VShader", "PShader", nullptr, nullptr, 0, none, kLineParams},
    {"Utils/FatLine.fx", "VShader", "PShader", nullptr, nullptr, 0, none, kFatLineParams},
    {"ZPass.fx", "VShader", "PShader", nullptr, nullptr, 0, kMeshDefines, kZPassParams},
    {"APass.fx", "VShader", "PShader", nullptr, nullptr, 0, kMeshDefines, kAPassParams},
    {"Utils/Copy.fx", "VShader", "PShader", nullptr, nullptr, 0, none, kCopyParams},
    {"SimpleDeferred.fx", "VShader", "PShader", nullptr, nullptr, 0, kDeferredDefines, kDeferredParams},
    {"tolm_quad3d.fx", "VShader", "PShader", "VShaderZPass", "PShaderZPass", 8, kQuad3DDefines, kQuad3DParams},
    {"ObjectID.fx", "VShader", "PShader", nullptr, nullptr, 0, kMeshDefines, kObjectIDParams},
    {"tolm_2d.fx", "VShader", "PShader", nullptr, nullptr, 0, kQuad2DDefines, kQuad2DParams},
    {"Effects/HDROps.fx", "VShader", "PShaderLDRToHDR", nullptr, nullptr, 0, none, kHdrParams},
    {"Effects/HDROps.fx", "VShader", "PShaderHDRToLDR", nullptr, nullptr, 0, none, kHdrParams},
};

}  // namespace

std::span<const BuiltinProgram> builtinPrograms() { return kPrograms; }

// The table size has to be tested first: a record with tables or valued defines can have an empty
// name list, which would count as one variant. The shift is done on an int, so a record must stay
// below 31 define names.
int builtinVariantCount(const BuiltinProgram& program) {
    if (program.variantTableSize > 0) return program.variantTableSize;
    return 1 << program.defineNames.size();
}

// Expects a variant below builtinVariantCount, since the entry tables are indexed without a check.
// Entries are chosen first and defines second, independently: variant 9 of tolm_quad3d.fx takes
// the ZPass entries through bit 3 and still gets the defines _TEX1 and __null.
BuiltinVariantRequest builtinVariantRequest(const BuiltinProgram& program, unsigned variant) {
    BuiltinVariantRequest request{program.file, program.vertexEntry, program.pixelEntry, {}};
    // Only the vertex table is tested, so a record that sets it must set the pixel table too, with
    // as many entries. The tables take precedence over zPassBit.
    if (program.vertexEntryTable != nullptr) {
        request.vertexEntry = program.vertexEntryTable[variant];
        request.pixelEntry = program.pixelEntryTable[variant];
    } else if (program.zPassBit != 0 && (variant & program.zPassBit) != 0) {
        request.vertexEntry = program.zPassVertexEntry;
        request.pixelEntry = program.zPassPixelEntry;
    }
    // Returns before the name loop, so a record with valued defines gets nothing from its define
    // names.
    if (program.valuedDefines != nullptr) {
        program.valuedDefines(variant, request.defines);
        return request;
    }
    // The limit of 32 keeps the shift within the width of a 32-bit unsigned. A null or empty name
    // uses up its bit, and still doubles the variant count, without adding a define.
    for (std::size_t bit = 0; bit < program.defineNames.size() && bit < 32; ++bit) {
        const char* name = program.defineNames[bit];
        if ((variant & (1u << bit)) != 0 && name != nullptr && name[0] != '\0') request.defines.emplace_back(name, "");
    }
    return request;
}

// Compares whole strings, case included, and returns the first match. Only the table in this file
// is searched, so effect records are not found here. Neither argument may be null, because strcmp
// reads both.
const BuiltinProgram* findBuiltinProgram(const char* file, const char* pixelEntry) {
    for (const BuiltinProgram& program : kPrograms) {
        if (std::strcmp(program.file, file) == 0 && std::strcmp(program.pixelEntry, pixelEntry) == 0) return &program;
    }
    return nullptr;
}

}  // namespace Tolm_render
