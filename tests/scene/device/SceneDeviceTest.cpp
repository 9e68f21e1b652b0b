// Scenes built through the renderer: the sample 3DN model with a real PNG in its texture record,
// a material file naming a missing texture, and a scene loaded on a second thread while the
// renderer draws frames (run the last under ThreadSanitizer).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Fixture3DN.h"
#include "RenderFixture.h"
#include "engine/files/MemFile.h"
#include "engine/math/Matrix44.h"
#include "loader/tdn/Writer3DN.h"
#include "render/CreateRender.h"
#include "render/DeferredRelease.h"
#include "render/IRenderMesh.h"
#include "render/IRenderTexture.h"
#include "render/RenderTexture.h"
#include "render/RenderWindow.h"
#include "render/image/PngFile.h"
#include "render/materials/Material.h"
#include "render/materials/TextureMap.h"
#include "render/queue/RenderQueue.h"
#include "render/shaders/NamePool.h"
#include "scene/MaterialFile.h"
#include "scene/SimpleScene.h"

namespace Tolm_render::Test {

namespace {

using Tolm::SimpleScene_Internal::SimpleNode;

// The engine folder of the run folder, where the build puts the default textures and the
// material shaders; the scene names its missing-texture picture relative to it. The renderer
// makes its own device context on the fixture's window, in place of the fixture's.
class SceneDeviceTest : public RenderTest {
protected:
    void SetUp() override {
        ASSERT_EQ(::chdir(TOLM_RUN_DIR), 0);
        RenderTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before its device context is used.
        if (HasFatalFailure()) return;
        // The fixture's context goes first and both pointers are cleared, so nothing from it is
        // left in use when createRender() makes the renderer's own.
        dx9Context->shutdown();
        delete dx9Context;
        dx9Context = nullptr;
        device_ = nullptr;
        render_ = createRender(params_);
        ASSERT_NE(render_, nullptr);
        // Called on the test's main thread, the one that later draws the frames, and before a test
        // can start a loader thread.
        render_->takeDeviceThread();
    }
    // GoogleTest runs this even when SetUp stopped early, hence the null check. The renderer is
    // shut down before it is deleted, and the global pointer to it is cleared before the base
    // fixture takes down the rest.
    void TearDown() override {
        if (render_ != nullptr) {
            render_->shutdown();
            delete render_;
            setRender(nullptr);
        }
        RenderTest::TearDown();
    }
    void prepareParams(Tolm::RenderParams& params) override { params.name = "Engine"; }

    // The sample model with the render tests' 8 x 8 PNG as its texture file.
    std::vector<uint8_t> sampleModel() {
        png_ = readFixture("quad.png");
        Loader::Scene3DN model = XdnTest::sampleModel3DN();
        model.files[0].data = png_;
        return Loader::Writer3DN::toBytes(model);
    }

    // Filled by sampleModel() and kept so that a test can decode the same bytes and work out which
    // pixel to expect; it is empty until that call.
    std::vector<uint8_t> png_;
    IRender* render_ = nullptr;
};

// The first node with the name wins, and null means there is none. Callers cast the result with
// static_cast, so the name they pass must belong to a node of that kind.
SimpleNode* findNode(Tolm::SimpleScene& scene, const std::string& name) {
    for (SimpleNode* node : scene.nodes) {
        if (node->name == name) return node;
    }
    return nullptr;
}

// Reads the material's description afresh on each call, so a change to the material shows only in
// a new call, not in a result already held.
const MaterialParam* findParam(Material* material, const char* name) {
    MaterialDesc desc;
    material->getDesc(desc);
    // Static because the returned pointer refers to an element of this vector. The next call
    // overwrites it, so use one result before asking for another, and call this from one thread
    // only.
    static std::vector<MaterialParam> params;
    params = desc.params;
    return findMaterialParam(params, renderNamePool().intern(name));
}

TEST_F(SceneDeviceTest, SampleModelBuildsThroughTheRenderer) {
    std::vector<uint8_t> bytes = sampleModel();
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "sample.3dn");
    Tolm::SimpleScene scene;
    ASSERT_TRUE(scene.load(&file, nullptr, nullptr, Tolm::SimpleScene::kKeepQueryGeometry | Tolm::SimpleScene::kReportTextures));

    EXPECT_EQ(scene.layerNames, (std::vector<std::string>{"body", "props"}));
    // A static_cast of null stays null, so the check after the cast still catches a missing node.
    auto* box = static_cast<Tolm::SimpleScene_Internal::SimpleObject*>(findNode(scene, "box"));
    ASSERT_NE(box, nullptr);
    int32_t vertices = 0, parts = 0;
    uint32_t usage = 0;
    box->mesh->renderMesh->getInfo(vertices, parts, usage);
    EXPECT_EQ(vertices, 4);
    EXPECT_EQ(parts, 2);

    // The wood material reads its shader and keeps its diffuse texture, made from the PNG.
    Material* wood = box->partMaterials.at(0)->material;
    ASSERT_NE(wood, nullptr);
    EXPECT_TRUE(wood->isValid());
    const MaterialParam* diffuse = findParam(wood, "TexDiffuse");
    ASSERT_NE(diffuse, nullptr);
    IRenderTexture* texture = diffuse->texture.texture;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getWidth(), 8);
    EXPECT_EQ(texture->getHeight(), 8);
    // The expected colour comes from decoding the PNG separately from the scene load. Pixel (5, 2)
    // starts at byte (2 * 8 + 5) * 4 = 84, and as its x and y differ, swapped coordinates would
    // read another place.
    Image decoded;
    ASSERT_TRUE(readPng(png_.data(), png_.size(), decoded));
    const uint8_t* pixel = decoded.bytes.data() + (2 * 8 + 5) * 4;  // B, G, R, A of (5, 2)
    // Packs the bytes as A, R, G, B from the top down. X8R8G8B8 carries no alpha, so it counts as
    // opaque: B 0x10, G 0x20, R 0x30 would give 0xFF302010.
    const uint32_t expected = uint32_t{decoded.format == Tolm::Gpu::Format::X8R8G8B8 ? 0xFFu : pixel[3]} << 24 |
                              uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
    EXPECT_EQ(texture->getPixel(5, 2), expected);

    auto* lamp = static_cast<Tolm::SimpleScene_Internal::SimpleLight*>(findNode(scene, "lamp"));
    EXPECT_EQ(lamp->light.intensity, 1.0f);
    ASSERT_EQ(scene.skeletons.size(), 1u);
    auto* skin = static_cast<Tolm::SimpleScene_Internal::SimpleObject*>(findNode(scene, "skin"));
    EXPECT_EQ(skin->skeleton, scene.skeletons[0]);
    EXPECT_EQ(skin->skeleton->bones.size(), 2u);
    // The root bone is an index into the skeleton's two bones, so only 0 and 1 are valid.
    EXPECT_GE(skin->mesh->rootBone, 0);
    EXPECT_LT(skin->mesh->rootBone, 2);

    // The query copy inflates to what the device mesh holds.
    std::vector<Tolm::Vec3> positions(4);
    ASSERT_TRUE(box->mesh->queryGeometry->readPositions(positions.data()));
    // Three floats for each of the 4 vertices, so vertex 2 starts at float 6. The loop compares x
    // and y only.
    std::vector<float> stream(12);
    box->mesh->renderMesh->readStream(0, stream.data());
    for (int v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(positions[static_cast<size_t>(v)].x, stream[static_cast<size_t>(v) * 3]) << v;
        EXPECT_FLOAT_EQ(positions[static_cast<size_t>(v)].y, stream[static_cast<size_t>(v) * 3 + 1]) << v;
    }
    // Room for two triangles; the device's indices must match the query copy in order as well as
    // in value.
    std::vector<int32_t> indices(6), deviceIndices(6);
    ASSERT_TRUE(box->mesh->queryGeometry->readIndices(0, indices.data()));
    box->mesh->renderMesh->readIndices(0, deviceIndices.data());
    EXPECT_EQ(indices, deviceIndices);
    scene.destroy();
}

TEST_F(SceneDeviceTest, MissingTextureFallsBackToTheEnginePicture) {
    std::vector<uint8_t> bytes = sampleModel();
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "sample.3dn");
    Tolm::SimpleScene scene;
    ASSERT_TRUE(scene.load(&file, nullptr, nullptr, 0));

    // The model loads with its own PNG first; this record, written to memory and applied by the
    // name "wood", then points the diffuse parameter at a path that does not exist.
    Tolm::SimpleScene_Internal::MaterialFileRecord wood;
    wood.name = "wood";
    wood.properties = {{"shader", "mat_Common.fx"}};
    Tolm::SimpleScene_Internal::MaterialFileParam diffuse;
    diffuse.name = "TexDiffuse";
    diffuse.type = 2;
    diffuse.path = "no/such/texture.png";
    wood.params = {diffuse};
    std::vector<uint8_t> materialFile = Tolm::SimpleScene_Internal::writeMaterialFile({wood});
    Tolm::MemFile materials(materialFile.data(), static_cast<int32_t>(materialFile.size()), Tolm::kFileRead, "sample.3dnmat");
    scene.applyMaterialFile(&materials, TextureMap::instance());

    const MaterialParam* param = findParam(scene.materials.at(0)->material, "TexDiffuse");
    ASSERT_NE(param, nullptr);
    // A texture being present does not show which one it is, so its first pixel is compared too:
    // 0xFFFF00FF is opaque magenta in A, R, G, B order.
    ASSERT_NE(param->texture.texture, nullptr);
    // "[ABS]Engine/textures/missing.png" names the engine folder's "Textures" folder.
    EXPECT_EQ(param->texture.texture->getPixel(0, 0), 0xFFFF00FFu);
    scene.destroy();
}

// A texture of a parameter that the material's shader declares gamma-coded is made for sRGB
// reading, both by the model's own materials and by a material file; any other stays linear.
TEST_F(SceneDeviceTest, GammaCodedParametersGetSrgbTextures) {
    // Gives -1 when the parameter or its texture is absent. That differs from 0, the flags
    // expected of a linear texture, so a texture that failed to load cannot pass as a linear one.
    auto flagsOf = [](Material* material, const char* name) {
        const MaterialParam* param = findParam(material, name);
        if (param == nullptr || param->texture.texture == nullptr) return -1;
        return static_cast<RenderTexture*>(param->texture.texture)->flags();
    };
    std::vector<uint8_t> bytes = sampleModel();
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "sample.3dn");
    Tolm::SimpleScene scene;
    ASSERT_TRUE(scene.load(&file, nullptr, nullptr, Tolm::SimpleScene::kReportTextures));
    auto* box = static_cast<Tolm::SimpleScene_Internal::SimpleObject*>(findNode(scene, "box"));
    ASSERT_NE(box, nullptr);
    Material* wood = box->partMaterials.at(0)->material;
    ASSERT_TRUE(wood->isValid());
    EXPECT_EQ(flagsOf(wood, "TexDiffuse"), kTextureGammaCoded) << "built from the model";

    Tolm::SimpleScene_Internal::MaterialFileRecord record;
    record.name = "wood";
    record.properties = {{"shader", "mat_Common.fx"}};
    // Two texture parameters of the same type in one record: the different flags expected below
    // must therefore come from the parameter and not from the way the file lists it.
    Tolm::SimpleScene_Internal::MaterialFileParam diffuse, normal;
    diffuse.name = "TexDiffuse";
    diffuse.type = 2;
    diffuse.path = "[ABS]Engine/Textures/missing.png";
    normal.name = "TexNormalHeight";
    normal.type = 2;
    normal.path = "[ABS]Engine/Textures/ao_randomvectors.dds";
    record.params = {diffuse, normal};
    std::vector<uint8_t> materialFile = Tolm::SimpleScene_Internal::writeMaterialFile({record});
    Tolm::MemFile materials(materialFile.data(), static_cast<int32_t>(materialFile.size()), Tolm::kFileRead, "sample.3dnmat");
    scene.applyMaterialFile(&materials, TextureMap::instance());
    // This is still the pointer taken before the file was applied, so the checks rely on the
    // material being changed in place and not replaced.
    ASSERT_TRUE(wood->isValid());
    EXPECT_EQ(flagsOf(wood, "TexDiffuse"), kTextureGammaCoded) << "from the material file";
    EXPECT_EQ(flagsOf(wood, "TexNormalHeight"), 0) << "from the material file";
    scene.destroy();
}

// The loader thread builds and destroys eight scenes while this thread draws. The threads share
// the renderer's global state, the const model bytes and two atomics; the file and scene of each
// round are the loader's own.
TEST_F(SceneDeviceTest, SceneLoadsOnASecondThreadWhileTheRendererDraws) {
    const std::vector<uint8_t> bytes = sampleModel();
    std::atomic<bool> loaderDone{false};
    std::atomic<int> built{0};
    // The lambda holds references to locals of the test, so the thread must be joined before they
    // go. No ASSERT may stand between here and the join: it would return early, and destroying a
    // joinable std::thread ends the process.
    std::thread loader([&] {
        for (int round = 0; round < 8; ++round) {
            // The shared bytes are const, so each round gives its file a private writable copy.
            std::vector<uint8_t> copy = bytes;
            Tolm::MemFile file(copy.data(), static_cast<int32_t>(copy.size()), Tolm::kFileRead, "sample.3dn");
            Tolm::SimpleScene scene;
            // Successes are only counted here and checked on the main thread after the join.
            if (scene.load(&file, nullptr, nullptr, Tolm::SimpleScene::kReportTextures)) ++built;
            scene.destroy();
        }
        // Set after the last scene is destroyed, so drawing goes on during the teardown of scenes
        // as well as their loading.
        loaderDone = true;
    });

    render_->setTargetWindow(render_->getWindow(0));
    RenderQueue* queue = render_->createRenderQueue();
    const Tolm::Matrix34 view;
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.2f, 1.0f, 1.0f, 100.0f);
    const int32_t viewport[4] = {0, 0, kSize, kSize};
    int frames = 0;
    // Draws for as long as the loader works, and at least three frames: if it is done after the
    // first, two more follow; if it is done during the fortieth, that one is the last.
    while (!loaderDone.load() || frames < 3) {
        // Each frame lies between this call and deferredReleaseFrameDone(), which comes only after
        // present(); the queue is emptied and given its camera and viewport again every time.
        deferredReleaseNextFrame();
        queue->reset();
        queue->setCamera(&view, &projection, nullptr);
        queue->setViewport(viewport);
        queue->addLine({0, 0, -5}, {1, 1, -5}, {1, 0, 0, 1}, {0, 1, 0, 1}, 0);
        render_->renderQueue(queue);
        render_->present();
        deferredReleaseFrameDone();
        ++frames;
    }
    // The join comes before the count is read, so all eight rounds have ended by then.
    loader.join();
    delete queue;
    EXPECT_EQ(built.load(), 8);
}

}  // namespace

}  // namespace Tolm_render::Test
