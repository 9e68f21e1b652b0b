/*
 * Checks how a material description, a list of text properties and typed parameter values, becomes
 * a draw class, flags, bound values and shader defines. Small shader declarations are written once
 * for the suite to a temporary folder, and the shared ShaderDeclMap is pointed at it before a
 * material is read. The fixture tests pass a MaterialDesc to readDesc, which finds the declaration
 * named by the "shader" property, then question the Material or write it back with getDesc. Blend
 * names and vertex layouts are checked without that folder, and a last test reads materials on
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <thread>

#include "render/VertexLayout.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialTextureLoader.h"
#include "render/shaders/FakeTexture.h"
#include "render/shaders/LogCapture.h"
#include "render/shaders/NamePool.h"
#include "render/shaders/ShaderDeclMap.h"

using namespace Tolm_render;
namespace fs = std::filesystem;

namespace {

// Declarations under a temporary engine folder, registered with the engine's registry.
class MaterialTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test runs going on at the same time out of each other's folder;
        // what an earlier run with the same id left behind is removed first.
        root_ = fs::temp_directory_path() / ("tolm-materials-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Materials");
        auto write = [](const char* name, const char* body) {
            // The temporary stream is closed at the end of the statement, so the text is on disk
            // before a material asks for it.
            std::ofstream(root_ / "Materials" / name) << "/*SHADER_DECL\n" << body << "SHADER_DECL_END\n*/\n";
        };
        write("plain.fx",
              "texture TexDiffuse template\ngamma_coded\ntexture TexNormalHeight template\n"
              "float4 MatParams\ndefault = 1 0.5 0.25 0.3\ntexture TexSky template\n");
        write("needs.fx", "texture TexMask\n");
        write("deferred.fx", "float4 Tint\nshader_property Deferred 1\n");
        write("ambientbox.fx", "shader_property DuDv 1\nshader_property AmbientBox 1\n");
        write("glow.fx", "texture TexGlow template\nset_shader_property GlowPass 1\n");
        // The root is joined with a trailing slash, and the declarations lie in "Materials" below
        // it.
        ShaderDeclMap::instance().setRoot(root_.string() + "/");
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // Properties stay a list of pairs, not a map, so they reach readDesc in the order the test
    // wrote them.
    static MaterialDesc desc(std::vector<std::pair<std::string, std::string>> properties,
                             std::vector<MaterialParam> params = {}) {
        MaterialDesc d;
        d.properties = std::move(properties);
        d.params = std::move(params);
        return d;
    }
    static MaterialParam texture(const char* name, IRenderTexture* value, int32_t flags = 0) {
        MaterialParam p;
        // Names are interned because declarations hold interned names too, so a value and its
        // declared parameter can be matched.
        p.name = internName(name);
        p.type = MaterialParam::kTexture;
        p.texture.texture = value;
        p.texture.flags = flags;
        return p;
    }
    // Unlike texture(), this leaves the type at MaterialParam's default, which makes the value a
    // float4.
    static MaterialParam vector(const char* name, float x, float y, float z, float w) {
        MaterialParam p;
        p.name = internName(name);
        p.vector[0] = x, p.vector[1] = y, p.vector[2] = z, p.vector[3] = w;
        return p;
    }

    static fs::path root_;
    // Tests hand out plain pointers to these textures. As fixture members they outlive the
    // materials, which are locals of the test body.
    FakeTexture diffuse_{"d.dds", 1024};
    FakeTexture sky_{"sky.dds", 1024, kTextureCube};
};

fs::path MaterialTest::root_;

// Joins each define to "name=value", so a whole list is compared in order and printed readably on
// failure. A define without a value keeps the "=", as in "_TANGENT=".
std::vector<std::string> names(const ShaderDefineList& defines) {
    std::vector<std::string> out;
    for (const ShaderDefine& define : defines) out.push_back(define.name + "=" + define.value);
    return out;
}

}  // namespace

TEST_F(MaterialTest, ClassFromBlendAlphaTestDepthWriteAndDecal) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> keys;
        int drawClass;
    };
    // Each row adds to or replaces part of the decision. Blending picks additive or alpha; an
    // unknown factor falls back to solid. "zwrite" matters together with alpha blending and alone
    // stays solid. "alphatest" yields to additive blending, and "decal" wins over both.
    const Case cases[] = {
        {{{"blend", "ADD SRC_ALPHA ONE"}}, kClassAdditive},
        {{{"blend", "ADD ONE ONE_MINUS_SRC_ALPHA"}}, kClassAlpha},
        {{{"blend", "add one one_minus_src_alpha one one"}}, kClassAlpha},
        {{{"blend", "ADD ZERO SRC_COLOR"}}, kClassSolid},
        {{{"blend", "ADD ONE NONSENSE"}}, kClassSolid},
        {{{"zwrite", "0.5"}}, kClassSolid},
        {{{"blend", "ADD ONE ONE_MINUS_SRC_ALPHA"}, {"zwrite", "0.5"}}, kClassAlphaZ},
        {{{"alphatest", "0.25"}}, kClassAlphaTest},
        {{{"blend", "ADD ONE ONE"}, {"alphatest", "0.25"}}, kClassAdditive},
        {{{"blend", "ADD ONE ONE"}, {"decal", "1"}, {"alphatest", "0.25"}}, kClassDecal},
    };
    for (const Case& c : cases) {
        auto keys = c.keys;
        // The shader goes in front, so keys[1] in the messages below is the first key of the row.
        keys.insert(keys.begin(), {"shader", "plain.fx"});
        Material material;
        ASSERT_TRUE(material.readDesc(desc(keys))) << keys[1].second;
        EXPECT_EQ(material.drawClass(), c.drawClass) << keys[1].first << " " << keys[1].second;
    }
    Material alphaZ;
    ASSERT_TRUE(alphaZ.readDesc(desc({{"shader", "plain.fx"}, {"blend", "ADD ONE ONE_MINUS_SRC_ALPHA"}, {"zwrite", "0.5"}})));
    // The number given for "zwrite" becomes the alpha reference.
    EXPECT_FLOAT_EQ(alphaZ.alphaReference(), 0.5f);

    Material deferred;  // a "Deferred" property forces alpha testing
    // ADD ONE ONE alone would give the additive class, as in the table above.
    ASSERT_TRUE(deferred.readDesc(desc({{"shader", "deferred.fx"}, {"blend", "ADD ONE ONE"}})));
    EXPECT_EQ(deferred.drawClass(), kClassAlphaTest);
    EXPECT_EQ(deferred.flags(), kMaterialDeferred);
    Material box;  // "AmbientBox" comes after "DuDv" and wins
    // The decal key would give kClassDecal, but the property overrides it, and the flags hold
    // AmbientBox without a trace of DuDv.
    ASSERT_TRUE(box.readDesc(desc({{"shader", "ambientbox.fx"}, {"decal", "1"}})));
    EXPECT_EQ(box.drawClass(), kClassSolid);
    EXPECT_EQ(box.flags(), kMaterialAmbientBox);
}

TEST_F(MaterialTest, ValuesBindToDeclaredParametersAndDefaults) {
    // Two values without a declared parameter come first: removing the first moves the second
    // into its place, and that one must be examined too.
    Material material;
    // Six values go in and two survive. "Unknown", "Missing" and "TexNull" are not declared in
    // plain.fx, and TexNormalHeight is declared as a texture but given a float4.
    ASSERT_TRUE(material.readDesc(desc({{"shader", "PLAIN.FX"}, {"name", "wall"}, {"twosided", "0"}},
                                       {vector("Unknown", 1, 2, 3, 4), texture("Missing", &diffuse_),
                                        texture("TexDiffuse", &diffuse_), vector("TexNormalHeight", 1, 1, 1, 1),
                                        texture("TexSky", &sky_, kMaterialTextureCube), texture("TexNull", nullptr)})));
    EXPECT_EQ(material.name(), "wall");
    ASSERT_EQ(material.valueCount(), 3);  // TexDiffuse, TexSky, and MatParams from its default
    // Bits follow the order of declaration: TexDiffuse 0, TexNormalHeight 1, MatParams 2, TexSky
    // 3. Without the normal map that gives 1 + 4 + 8 = 0b1101.
    EXPECT_EQ(material.presentMask(), 0b1101u);
    EXPECT_EQ(material.cubeMask(), 0b1000u);
    // The presence of "twosided" counts, not its value: "0" sets the flag as well, and getDesc
    // below writes it back as "1".
    EXPECT_EQ(material.flags(), kMaterialTwoSided);
    EXPECT_FLOAT_EQ(material.matParams()[1], 0.5f);
    EXPECT_EQ(material.featureFlags().programBits, 0u);  // no normal map: the float4 was dropped

    // 0x23 has three bits set, which give the first three defines. Present textures add one define
    // each and a cube texture a second; MatParams, a float4, adds none.
    EXPECT_EQ(names(material.variantDefines(0x23)),
              (std::vector<std::string>{"_TANGENT=", "_COLOR=", "_DISTANCE_FOG=", "_TexDiffuse=", "_TexSky=",
                                        "_TexSky_CUBE=", "_TWOSIDED=", "_DRAW_SOLID=1"}));

    MaterialDesc back;
    material.getDesc(back);
    EXPECT_EQ(back.params.size(), 3u);
    // The shader comes back lower-cased although it was asked for as PLAIN.FX.
    EXPECT_EQ(back.properties, (std::vector<std::pair<std::string, std::string>>{{"shader", "plain.fx"}, {"twosided", "1"}}));
    // A null destination asks for the count alone.
    EXPECT_EQ(material.getParams(nullptr), 3);
}

TEST_F(MaterialTest, ExtraDefinesPassesAndAllowedVariants) {
    Material glow;
    // A key starting with "#" becomes a define without the "#", placed ahead of the others.
    ASSERT_TRUE(glow.readDesc(desc({{"shader", "glow.fx"}, {"#FOO", "2"}, {"alphatest", "0.5"}},
                                   {texture("TexGlow", &diffuse_)})));
    EXPECT_EQ(glow.flags(), kMaterialGlowPass);
    EXPECT_EQ(names(glow.variantDefines(0x44)),
              (std::vector<std::string>{"FOO=2", "_ANIM=", "_GLOWPASS=1.000000", "_TexGlow=", "_DRAW_ALPHATEST=1"}));
    EXPECT_EQ(glow.featureFlags().programBits, 0x8u);
    EXPECT_EQ(glow.featureFlags().shadowBits, 4u);
    EXPECT_TRUE(materialVariantAllowed(glow.flags(), 0x40));
    EXPECT_FALSE(materialVariantAllowed(glow.flags(), 0x80));
    // 0xC0 combines the allowed 0x40 with the refused 0x80 and is refused as a whole.
    EXPECT_FALSE(materialVariantAllowed(glow.flags(), 0xC0));
    EXPECT_EQ(std::string(materialVertexEntry(0xC3)), "VShaderZPass");

    Material noGlow;  // the property belongs to a template parameter that is not present
    // A template texture may lack a value, so reading succeeds, unlike needs.fx in the next test.
    ASSERT_TRUE(noGlow.readDesc(desc({{"shader", "glow.fx"}})));
    EXPECT_EQ(noGlow.flags(), 0u);
    EXPECT_EQ(names(noGlow.variantDefines(0)), (std::vector<std::string>{"_DRAW_SOLID=1"}));
}

TEST_F(MaterialTest, FailedDescriptionsLeaveAnInvalidMaterial) {
    const MaterialDesc cases[] = {
        desc({{"shader", "absent.fx"}}),
        desc({{"name", "no shader"}}),
        desc({{"shader", "needs.fx"}}),  // a non-template texture without value
    };
    for (const MaterialDesc& d : cases) {
        Material material;
        LogCapture log;
        EXPECT_FALSE(material.readDesc(d));
        EXPECT_FALSE(material.isValid());
        MaterialDesc back;
        // Filled beforehand to show that getDesc replaces the old properties instead of adding to
        // them.
        back.properties.emplace_back("junk", "1");
        material.getDesc(back);
        EXPECT_EQ(back.properties, (std::vector<std::pair<std::string, std::string>>{{"shader", "error.fx"}}));
    }
    // Both textures are templates; the difference is the gamma_coded line, which applies to
    // TexDiffuse, declared just above it.
    EXPECT_EQ(paramTextureFlags(desc({{"shader", "plain.fx"}}), "TexDiffuse"), 8);
    EXPECT_EQ(paramTextureFlags(desc({{"shader", "plain.fx"}}), "TexNormalHeight"), 0);
}

TEST(BlendNames, ParseCaseInsensitiveAndLeaveUnknownAlone) {
    int32_t value = 42;
    EXPECT_TRUE(parseBlendFactor("one_minus_dst_alpha", value));
    EXPECT_EQ(value, 9);
    // An unknown name returns false and keeps the 9 stored by the call before.
    EXPECT_FALSE(parseBlendFactor("INV_SRC_ALPHA", value));
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(parseBlendOp("RevSubtract", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(parseBlendOp("", value));
}

TEST(MeshStreamFlags, TangentColourAndSkinningElements) {
    const VertexElement plain[] = {{kUsagePosition, kDeclFloat3}, {kUsageTexCoord0, kDeclFloat2}, {kUsageEnd, 0}};
    const VertexElement full[] = {{kUsagePosition, kDeclFloat3}, {kUsageTangent, kDeclFloat3}, {kUsageColor, kDeclFloat4},
                                  {kUsageBlendIndices, kDeclFloat4}, {kUsageEnd, 0}, {kUsageColor, kDeclFloat4}};
    const MeshStreamFlags none = meshStreamFlags(plain);
    EXPECT_EQ(none.variantBits, 0);
    const MeshStreamFlags all = meshStreamFlags(full);
    // Tangent, colour and blend indices together fill the three low bits, 1 + 2 + 4 = 7; position
    // and texture coordinates add nothing.
    EXPECT_EQ(all.variantBits, 7);
    EXPECT_EQ(all.streamWordA, 3);
    EXPECT_EQ(all.streamWordB, 7);
    const VertexElement colourOnly[] = {{kUsageColor, kDeclFloat4}, {kUsageEnd, 0}};
    EXPECT_EQ(meshStreamFlags(colourOnly).streamWordB, 2);
}

TEST_F(MaterialTest, MaterialsMadeOnSeveralThreadsShareOneDeclaration) {
    // The loader and main threads make materials at once: the registry and the name pool
    // are shared between them.
    constexpr int kThreads = 4;
    const ShaderDecl* seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes its own element of seen, and the main thread reads them after the
        // joins, so the array needs no lock.
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < 20; ++i) {
                Material material;
                MaterialDesc d;
                // The two spellings differ in case alone and must lead to the same declaration.
                d.properties = {{"shader", i % 2 == 0 ? "Glow.fx" : "glow.FX"}};
                // glow.fx declares no such parameter; the value is there to make the threads
                // intern a name at the same time.
                d.params.push_back(vector("TexGlowTint", 1, 1, 1, 1));
                if (material.readDesc(d)) seen[t] = material.decl();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
    // Needed beside the comparison above: if all reads failed, four null pointers would compare
    // equal.
    EXPECT_NE(seen[0], nullptr);
}
