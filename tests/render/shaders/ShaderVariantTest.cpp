// The device context's program sets with variants: each variant is found in the built shader
// database under the key the database build step stored for it, and releasing a set forgets
// every program it published.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render/DX9Context.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/ShaderDatabase.h"
#include "render/shaders/ShaderKey.h"
#include "render/shaders/ShaderProgram.h"

using namespace Tolm_render;
namespace fs = std::filesystem;

namespace {

// The folder comes from TOLM_BIN when that is set, or else from the compile-time TOLM_RUN_DIR.
// "run" is placed beside the last path component of TOLM_BIN: "/b/bin" gives "/b/run", but
// "/b/bin/" gives "/b/bin/run", since parent_path() then strips just the empty last component.
fs::path runFolder() {
    const char* bin = std::getenv("TOLM_BIN");
    return bin != nullptr ? fs::path(bin).parent_path() / "run" : fs::path(TOLM_RUN_DIR);
}

struct VariantSetCase {
    const char* name;
    // A pointer to member lets one test body pick its program set out of any context's
    // descriptions.
    std::unique_ptr<ShaderVariantDesc> BuiltinProgramDescs::*member;
    const char* file;
    int variantCount;
    // The bits of this index select the entries of highDefines, so the two must be changed
    // together. For SimpleDeferred, 5 is binary 101: bits 0 and 2 are set and give its two names,
    // while bit 1 is clear and has no name in the list.
    int highVariant;
    const char* highVertexEntry;
    const char* highPixelEntry;
    std::vector<const char*> highDefines;  // the define names of the high variant, in order
    std::vector<const char*> params;
};

// The position of a name is its bit in the variant index, so ten names make 1024 variants and 1023
// sets every one of them. ObjectID's 0x309 has bits 0, 3, 8 and 9 set, which are _TANGENT,
// _DRAW_ALPHATEST, _DRAW_DECAL and _MatUV here. Reordering this list would break that match.
const std::vector<const char*> kMeshDefines = {"_TANGENT",         "_COLOR",        "_ANIM",     "_DRAW_ALPHATEST",
                                               "_TEXSPECULARPOWER", "_TEXNORMALHEIGHT", "_PLANTVERTEXDEFORM",
                                               "_UVDeform",        "_DRAW_DECAL",   "_MatUV"};

// Each row pairs a set with its shader file, its size, one variant with several bits set and the
// names of its shader parameters. Variant 0 needs no columns because it has the same entries and
// no defines in each set.
const VariantSetCase kCases[] = {
    {"ZPass", &BuiltinProgramDescs::zPass, "ZPass.fx", 1024, 1023, "VShader", "PShader", kMeshDefines,
     {"WorldMatrix", "BonesMatrix", "BonesTexture", "BonesTextureOffset", "AlphaTestRef", "TexDiffuse",
      "TexNormalHeight", "TexSpecularPower", "MatParams", "TexNormalFit", "ViewMatrix", "WorldViewProjMatrix",
      "CameraPos", "NearFarZRange", "Time", "VertexDeformParams", "UVDeform", "MatUV"}},
    {"APass", &BuiltinProgramDescs::aPass, "APass.fx", 1024, 1023, "VShader", "PShader", kMeshDefines,
     {"WorldMatrix", "BonesMatrix", "BonesTexture", "BonesTextureOffset", "TexDiffuse", "ViewMatrix",
      "WorldViewProjMatrix", "Time", "VertexDeformParams", "UVDeform", "MatUV"}},
    {"SimpleDeferred", &BuiltinProgramDescs::simpleDeferred, "SimpleDeferred.fx", 8, 5, "VShader", "PShader",
     {"_AMBMAP", "_DISTANCE_FOG"},
     {"NearFarZRange", "ProjMatrix", "ViewMatrix", "TexLightBuffer", "TexNormal", "TexHDRConfig", "TexFog",
      "VFogColor", "VFogParams", "TexDepth", "ScreenSize", "TexAmbientMap", "AmbientParams", "TexDiffuse"}},
    // Bit 3 selects the depth-pass entries.
    {"Quad3D", &BuiltinProgramDescs::quad3D, "tolm_quad3d.fx", 64, 25, "VShaderZPass", "PShaderZPass",
     {"_TEX1", "__null", "_BILLBOARD"},
     {"Tex0", "Tex1", "WorldViewProjMatrix", "CameraPos", "ViewMatrix", "NearFarZRange", "TexLightBuffer",
      "TexDepth", "TexHDRConfig", "TexFog", "TexAmbientMap", "VFogColor", "VFogParams", "ScreenSize",
      "AmbientParams"}},
    {"ObjectID", &BuiltinProgramDescs::objectId, "ObjectID.fx", 1024, 0x309, "VShader", "PShader",
     {"_TANGENT", "_DRAW_ALPHATEST", "_DRAW_DECAL", "_MatUV"},
     {"WorldMatrix", "BonesMatrix", "BonesTexture", "BonesTextureOffset", "AlphaTestRef", "TexDiffuse", "ObjectID",
      "ViewMatrix", "WorldViewProjMatrix", "Time", "VertexDeformParams"}},
    {"Quad2D", &BuiltinProgramDescs::quad2D, "tolm_2d.fx", 4, 3, "VShader", "PShader", {"_Tex1", "_DUDV"},
     {"Tex0", "Tex1", "TexScreenCopy"}},
};

// The full define list of a request: the variant's names, the renderer-wide defines, "_PC".
ShaderDefineList requestDefines(const std::vector<const char*>& names) {
    // The variant's names carry an empty value, whereas "_PC" has the value "1". Variant 0 passes
    // no names, so its list holds just the shared defines.
    ShaderDefineList defines;
    for (const char* name : names) defines.emplace_back(name, "");
    addGlobalDefines(defines);
    defines.emplace_back("_PC", "1");
    return defines;
}

class ShaderVariantSets : public ::testing::TestWithParam<VariantSetCase> {
protected:
    void SetUp() override {
        const fs::path run = runFolder();
        // A failed ASSERT here leaves SetUp at once, and the test body is then skipped, but
        // TearDown still runs.
        ASSERT_TRUE(fs::exists(run / "shaders.cache")) << "no shader database in " << run << "; build target shader-cache";
        previous_ = fs::current_path();
        // The working folder belongs to the whole process, so it is saved first and put back in
        // TearDown.
        fs::current_path(run);
        setGlobalShaderSettings({true, 3, 1.0f});  // what the database was built for
        // The database object is shared by the tests of a process. Without this, a key missed by
        // an earlier test would fail the check for an empty miss list at the end of this one.
        ShaderDatabase::instance().clearMissedKeys();
    }
    void TearDown() override {
        // previous_ is still empty when SetUp stopped before changing folder, and then there is
        // nothing to restore.
        if (!previous_.empty()) fs::current_path(previous_);
    }

    fs::path previous_;
};

}  // namespace

TEST_P(ShaderVariantSets, VariantsAreFoundUnderTheStoredKeysAndReleasedTogether) {
    const VariantSetCase& set = GetParam();
    DX9Context context;
    // The parentheses are needed: .* binds more loosely than a call, so without them get() would
    // be applied to set.member itself.
    ShaderVariantDesc* desc = (context.programs().*set.member).get();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->variantCount(), set.variantCount);

    // linkBindingNames works in storage supplied by the caller, one node per name. The vector is
    // declared in the test body so that it lives as long as bindings is used.
    std::vector<ShaderBindingName> nodes(set.params.size());
    const ShaderBindingName* bindings = linkBindingNames(set.params.data(), static_cast<int>(set.params.size()), nodes.data());
    struct Expected {
        int variant;
        const char* vertexEntry;
        const char* pixelEntry;
        std::vector<const char*> defines;
    };
    // Both ends are tried: no bit set, then the row's high variant with its own entries and
    // defines.
    const Expected expected[] = {{0, "VShader", "PShader", {}},
                                 {set.highVariant, set.highVertexEntry, set.highPixelEntry, set.highDefines}};
    for (const Expected& variant : expected) {
        SCOPED_TRACE(variant.variant);
        const ShaderDefineList defines = requestDefines(variant.defines);
        const std::string key = makeShaderKey(set.file, variant.vertexEntry, variant.pixelEntry, defines, bindings);

        // The return value of the lookup is dropped; these pointers start as null, so a non-null
        // value afterwards shows that the lookup filled them.
        VertexShaderObject* vertex = nullptr;
        PixelShaderObject* pixel = nullptr;
        const ShaderParamTable* table = nullptr;
        (void)ShaderDatabase::instance().lookup(set.file, variant.vertexEntry, variant.pixelEntry, defines, bindings,
                                                &vertex, &pixel, &table);
        ASSERT_NE(vertex, nullptr) << "database lacks " << printableShaderKey(key);
        ASSERT_NE(pixel, nullptr);
        ASSERT_NE(table, nullptr);

        ShaderProgram* program = desc->get(variant.variant);
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->isReady());
        // Comparing addresses proves that the variant's own request reached the same database
        // entry as the direct lookup above. Equal contents under another key would not pass.
        EXPECT_EQ(program->vertexShader(), vertex);
        EXPECT_EQ(program->pixelShader(), pixel);
        EXPECT_EQ(program->bindings(), table);
        EXPECT_EQ(desc->published(variant.variant), program);
        EXPECT_EQ(desc->get(variant.variant), program) << "a built variant is returned again, not requested anew";
    }
    // The message calls front() on the list, which is evaluated just when the check fails, and so
    // when the list has an element.
    EXPECT_TRUE(ShaderDatabase::instance().missedKeys().empty())
        << "missed: " << ShaderDatabase::instance().missedKeys().front();

    // The pointer is taken before the release, because published() gives null afterwards. The
    // checks below still read through it, so releaseAll() has to empty the program object without
    // destroying it.
    ShaderProgram* high = desc->published(set.highVariant);
    desc->releaseAll();
    for (const Expected& variant : expected) EXPECT_EQ(desc->published(variant.variant), nullptr);
    EXPECT_EQ(high->vertexShader(), nullptr);
    EXPECT_EQ(high->pixelShader(), nullptr);
    EXPECT_FALSE(high->isReady());
}

// The row's name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Sets, ShaderVariantSets, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VariantSetCase>& info) { return std::string(info.param.name); });

// Quad2D has four variants, 0 to 3, so -1 and 4 are the nearest indices outside on either side. No
// database folder is set up, since these requests must end before a shader is needed.
TEST(ShaderVariantDesc, VariantOutsideTheSetGivesNoProgram) {
    DX9Context context;
    ShaderVariantDesc* quads = context.programs().quad2D.get();
    ASSERT_NE(quads, nullptr);
    EXPECT_EQ(quads->get(-1), nullptr);
    EXPECT_EQ(quads->get(4), nullptr);
    EXPECT_EQ(quads->published(4), nullptr);
}
