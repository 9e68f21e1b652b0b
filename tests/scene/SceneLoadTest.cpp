/*
 * Checks which loader is chosen from a model's bytes and what scene a load then builds. toXdn runs
 * the 3DN sample through its loader into an XdnWriter, so one model can be tried as 3DN, plain XDN
 * and compressed XDN. The later tests load the 3DN form and inspect its nodes, materials and
 * meshes. NullRender takes the place of a real renderer, and its Null objects keep what they were
 * created from, which lets the tests see what reached the device. It is declared ahead of the
 * scene in each test, so it is there for the load and outlives the scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Fixture3DN.h"
#include "XdnTestSupport.h"
#include "engine/files/CompressedFile.h"
#include "engine/files/MemFile.h"
#include "loader/ChooseLoader.h"
#include "loader/tdn/Loader3DN.h"
#include "loader/xdn/LoaderXDN.h"
#include "loader/xdn/XdnWriter.h"
#include "nullrender/NullRender.h"
#include "scene/SimpleScene.h"

namespace {

using Tolm::SimpleScene_Internal::SimpleNode;

std::vector<std::uint8_t> toXdn(std::vector<std::uint8_t> model3dn, bool compressed) {
    Tolm::MemFile in(model3dn.data(), static_cast<std::int32_t>(model3dn.size()), Tolm::kFileRead, "sample.3dn");
    Loader::ModelLoader chosen = Loader::chooseModelLoader(&in, 1, true, nullptr);
    XdnTest::GrowingFile out;
    std::unique_ptr<Tolm::CompressedFile> packer;
    if (compressed) packer.reset(Tolm::CompressedFile::create(&out, 5));
    // The cast gives both branches of the conditional a common type, IFile*. The writer sends its
    // output either through the packer, which passes it on to out, or straight to out.
    Loader::XdnWriter writer(compressed ? static_cast<Tolm::IFile*>(packer.get()) : &out);
    EXPECT_TRUE(chosen.loader->load(&writer));
    EXPECT_TRUE(writer.finish());
    if (packer) {
        // The order matters: the writer finishes first because its last output still goes through
        // the packer, and only then can the packer complete the stream. Both must be done before
        // out.bytes is copied for the return, since the destructors run after that copy.
        EXPECT_TRUE(packer->finish());
    }
    return out.bytes;
}

struct ChoiceCase {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool xdn;
    bool compressed;
    bool loads;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure instead
// of dumping the raw bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class LoaderChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LoaderChoiceTest, FirstFourBytesChooseTheLoader) {
    ChoiceCase c = GetParam();
    Tolm::MemFile file(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), Tolm::kFileRead, "model");
    Loader::ModelLoader chosen = Loader::chooseModelLoader(&file, 1, true, nullptr);
    ASSERT_NE(chosen.loader, nullptr);
    EXPECT_EQ(dynamic_cast<Loader::LoaderXDN*>(chosen.loader.get()) != nullptr, c.xdn);
    EXPECT_EQ(dynamic_cast<Loader::Loader3DN*>(chosen.loader.get()) != nullptr, !c.xdn);
    // Content is set only for compressed input, where the loader cannot read the file's bytes
    // directly.
    EXPECT_EQ(chosen.content != nullptr, c.compressed);
    // The loader and its content were made on top of file, so they are released before the scene
    // reads the same file.
    chosen = {};

    Tolm_render::NullRender render;
    Tolm::SimpleScene scene;
    // Choosing a loader may have moved the read position, and the scene has to see the model from
    // its first byte.
    file.seek(0);
    EXPECT_EQ(scene.load(&file, nullptr, nullptr, Tolm::SimpleScene::kReportTextures), c.loads);
    if (c.loads) {
        EXPECT_EQ(scene.name, "model");
        EXPECT_EQ(scene.layerNames.size(), 2u);
    }
}

// GoogleTest evaluates these values while it registers the tests, so toXdn runs before any test
// body and has no NullRender to rely on. The case names become part of the test names and may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    SceneLoad, LoaderChoiceTest,
    ::testing::Values(ChoiceCase{"Xdn", toXdn(XdnTest::sampleFile3DN(), false), true, false, true},
                      ChoiceCase{"CompressedXdn", toXdn(XdnTest::sampleFile3DN(), true), true, true, true},
                      ChoiceCase{"Model3DN", XdnTest::sampleFile3DN(), false, false, true},
                      // Too short for any header: the 3DN reader gets it and fails.
                      ChoiceCase{"TwoBytes", {0xEE, 0x3D}, false, false, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

SimpleNode* findNode(Tolm::SimpleScene& scene, const std::string& name) {
    for (SimpleNode* node : scene.nodes) {
        if (node->name == name) return node;
    }
    return nullptr;
}

TEST(SceneLoad, SampleModelBuildsEveryKindOfNode) {
    Tolm_render::NullRender render;
    std::vector<std::uint8_t> bytes = XdnTest::sampleFile3DN();
    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "sample.3dn");
    Tolm::SimpleScene scene;
    // kKeepQueryGeometry is what the queryGeometry checks further down depend on.
    ASSERT_TRUE(scene.load(&file, nullptr, nullptr, Tolm::SimpleScene::kKeepQueryGeometry | Tolm::SimpleScene::kReportTextures));

    EXPECT_EQ(scene.framesPerSecond, 30.0f);
    EXPECT_EQ(scene.frameCount, 4.0f);
    EXPECT_EQ(scene.layerNames, (std::vector<std::string>{"body", "props"}));
    ASSERT_EQ(scene.textures.size(), 1u);
    EXPECT_EQ(scene.textures[0]->name, "crate.png");

    // The wood material: its diffuse texture made from the texture record, animated UVs.
    ASSERT_EQ(scene.materials.size(), 2u);
    const Tolm::SceneMaterial& wood = *scene.materials[0];
    EXPECT_EQ(wood.name, "wood");
    EXPECT_EQ(wood.textureTransformKeys.size(), 4u);
    const auto& desc = static_cast<Tolm_render::NullMaterial*>(wood.material)->desc;
    EXPECT_EQ(desc.properties.front(), (std::pair<std::string, std::string>{"shader", "mat_Common.fx"}));
    ASSERT_FALSE(desc.params.empty());
    auto* diffuse = static_cast<Tolm_render::NullTexture*>(desc.params[0].texture.texture);
    ASSERT_NE(diffuse, nullptr);
    // The image bytes from the texture record must reach the renderer unaltered.
    EXPECT_EQ(diffuse->fileBytes, scene.textures[0]->bytes);

    // Parent before child whatever the file's order; the moving node's keys.
    SimpleNode* moving = findNode(scene, "moving");
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(moving->parent, nullptr);
    EXPECT_EQ(moving->parent->name, "parent");
    EXPECT_EQ(moving->layer, 1);
    EXPECT_EQ(moving->getTransform(2.0f).translation(), (Tolm::Vec3{2, 2, 0}));

    auto* camera = static_cast<Tolm::SimpleScene_Internal::SimpleCamera*>(findNode(scene, "Camera002"));
    // The static_cast above does no run-time check, so the type is asserted before any camera
    // member is read. The lamp, fog and box below follow the same pattern with their own type
    // numbers.
    ASSERT_EQ(camera->getType(), 2);
    EXPECT_EQ(camera->zFar, 1000.0f);
    EXPECT_FLOAT_EQ(camera->fieldOfView(0.5f), 65.0f);

    auto* lamp = static_cast<Tolm::SimpleScene_Internal::SimpleLight*>(findNode(scene, "lamp"));
    ASSERT_EQ(lamp->getType(), 4);
    EXPECT_EQ(lamp->light.intensity, 1.0f);
    EXPECT_EQ(lamp->colourKeys.size(), 3u);

    // "NULL" is the literal name of this node in the sample; a failed search would return nullptr,
    // which the next line rules out.
    auto* fog = static_cast<Tolm::SimpleScene_Internal::SimpleEffect*>(findNode(scene, "NULL"));
    ASSERT_NE(fog, nullptr);
    ASSERT_EQ(fog->getType(), 5);

    // The box: one mesh, two parts with their materials, decode from the unit cube.
    auto* box = static_cast<Tolm::SimpleScene_Internal::SimpleObject*>(findNode(scene, "box"));
    ASSERT_EQ(box->getType(), 1);
    ASSERT_EQ(box->partMaterials.size(), 2u);
    EXPECT_EQ(box->partMaterials[0], scene.materials[0]);
    const Tolm::SceneMesh& mesh = *box->mesh;
    auto* device = static_cast<Tolm_render::NullMesh*>(mesh.renderMesh);
    EXPECT_EQ(device->vertexCount, 4);
    EXPECT_EQ(device->tangents.size(), 4u);
    ASSERT_NE(mesh.queryGeometry, nullptr);
    // readPositions and readIndices take a bare pointer without a size, so the buffers must
    // already be large enough: 4 vertices, and 6 indices for part 0.
    std::vector<Tolm::Vec3> positions(4);
    ASSERT_TRUE(mesh.queryGeometry->readPositions(positions.data()));
    // Compared without a tolerance: the copy kept for queries must give exactly the vertices that
    // the device mesh received.
    EXPECT_EQ(positions, device->positions);
    std::vector<std::int32_t> indices(6);
    ASSERT_TRUE(mesh.queryGeometry->readIndices(0, indices.data()));
    EXPECT_EQ(indices, device->parts[0]);

    // The skinned strip: one skeleton of two bones, its root bone inside it.
    auto* skin = static_cast<Tolm::SimpleScene_Internal::SimpleObject*>(findNode(scene, "skin"));
    ASSERT_EQ(scene.skeletons.size(), 1u);
    ASSERT_EQ(skin->skeleton, scene.skeletons[0]);
    EXPECT_EQ(skin->skeleton->bones.size(), 2u);
    EXPECT_EQ(skin->skeleton->bones[0]->name, "hips");
    EXPECT_TRUE(skin->mesh->skinned);
    EXPECT_GE(skin->mesh->rootBone, 0);
    EXPECT_LT(skin->mesh->rootBone, 2);
}

// Shaders are fetched after loading only when asked and when the renderer preloads them.
TEST(SceneLoad, MaterialsPrepareOnlyWhenAskedAndPreloading) {
    Tolm_render::NullRender render;
    std::vector<std::uint8_t> bytes = XdnTest::sampleFile3DN();
    for (const bool preload : {false, true}) {
        for (const std::uint32_t flags : {0u, static_cast<std::uint32_t>(Tolm::SimpleScene::kPrepareMaterials)}) {
            render.params.preloadShaders = preload;
            // File and scene are new for each of the four combinations, so reading starts at the
            // first byte and the request counts belong to this load alone.
            Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "sample.3dn");
            Tolm::SimpleScene scene;
            ASSERT_TRUE(scene.load(&file, nullptr, nullptr, flags));
            // Only preload true together with kPrepareMaterials gives 1; the other three
            // combinations give 0, so neither setting is enough by itself.
            const int expected = preload && flags != 0 ? 1 : 0;
            for (Tolm::SceneMaterial* entry : scene.materials) {
                EXPECT_EQ(static_cast<Tolm_render::NullMaterial*>(entry->material)->programRequests, expected);
            }
        }
    }
}

}  // namespace
