/*
 * Loads sample models into Object from memory and from disk, then checks what the object answers
 * about readiness, nodes, geometry, cameras, collision and drawing. LoadedObject does the loading
 * in its constructor so that a test can go straight to its queries; tests about material files,
 * the resource wrapper or threads call the loading functions themselves. Names in the shared
 * sample, such as "box", "Camera002" and "wood", tie the expectations together, so changing the
 * sample affects several tests. Draws happen between SimpleFrame::begin and end, and their results
 * are read from the frame's instances or from a recording queue.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "Fixture3DN.h"
#include "RecordingQueue.h"
#include "XdnTestSupport.h"
#include "bgloading/ObjectResource.h"
#include "draw2d/Image.h"
#include "engine/files/FileSystem.h"
#include "engine/files/MemFile.h"
#include "engine/math/Matrix44.h"
#include "loader/tdn/Writer3DN.h"
#include "loader/xdn/XdnWriter.h"
#include "nullrender/NullRender.h"
#include "scene/KeySampling.h"
#include "scene/MaterialFile.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/SceneResources.h"
#include "scene/SimpleScene.h"
#include "scene/collision/CollisionModel.h"
#include "scene/object/ModelHead.h"
#include "scene/object/Object.h"

namespace {

using Tolm::Object;
using Tolm::SimpleScene_Internal::SimpleFrame;

// A material head claiming n bytes, followed by body.
std::vector<std::uint8_t> withHead(std::uint32_t n, const std::vector<std::uint8_t>& body) {
    // The head is 16 bytes: the tag with its terminating zero, then n with the lowest byte first.
    // Here body holds everything after the head, so n alone says where a material ends and the
    // model begins.
    std::vector<std::uint8_t> bytes(16);
    std::memcpy(bytes.data(), "3DNMatEmbed", 12);
    for (int i = 0; i < 4; ++i) bytes[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Keeps the model's bytes, the object and the result of load together. The MemFile lives only
// inside the constructor, so the object cannot go back to it later. Members are destroyed in
// reverse order, so bytes outlives object.
struct LoadedObject {
    explicit LoadedObject(std::vector<std::uint8_t> model) : bytes(std::move(model)) {
        Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "sample.3dn");
        loaded = object.load(&file, Object::kKeepQueryGeometry, nullptr);
    }
    std::vector<std::uint8_t> bytes;
    Object object;
    bool loaded = false;
};

// count plain nodes, each the child of the one before it and one unit further along x; the
// last one is named "tip".
std::vector<std::uint8_t> nodeChainXdn(int count) {
    XdnTest::GrowingFile out;
    Loader::XdnWriter writer(&out);
    // The first node gets a null parent and is the root. After that each handle returned by onNode
    // becomes the next node's parent, so node i ends up i + 1 units along x: node 0 at 1, the tip
    // at count.
    Loader::Handle parent = nullptr;
    for (int i = 0; i < count; ++i) {
        Loader::NodeInfo info;
        info.properties = Loader::PropertyList(nullptr, 2);
        info.properties[0] = Loader::Property("name", i + 1 == count ? "tip" : "link");
        info.properties[1] = Loader::Property::element("parent", parent);
        info.translation = {1, 0, 0};
        parent = writer.onNode(&info);
    }
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(writer.finish());
    return out.bytes;
}

// The renderer is a fixture member, so it is built before each test body and outlives the objects
// declared in it. The override test also relies on it when it casts a material to NullMaterial.
class ObjectTest : public ::testing::Test {
protected:
    Tolm_render::NullRender render;
};

TEST_F(ObjectTest, ModelHeadsAreReadOrRefused) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool loads;
    };
    const std::vector<std::uint8_t> model = XdnTest::sampleFile3DN();
    const std::vector<std::uint8_t> headed = withHead(0, model);
    // The empty head puts the model right after its 16 bytes. The third case claims one byte more
    // than follows the head. The cut head stops at byte 14, two bytes into the length field, so
    // the tag matches but the length is incomplete.
    const Case cases[] = {
        {"bare model", model, true},
        {"empty head", headed, true},
        {"head past the end", withHead(static_cast<std::uint32_t>(model.size()) + 1, model), false},
        {"cut head", std::vector<std::uint8_t>(headed.begin(), headed.begin() + 14), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedObject loaded(c.bytes);
        EXPECT_EQ(loaded.loaded, c.loads);
        EXPECT_EQ(loaded.object.isReady(), c.loads);
        // findNode gives -1 for an unknown name, so a refused file must leave an object that finds
        // nothing, not a half-filled one.
        EXPECT_EQ(loaded.object.findNode("box") >= 0, c.loads);
    }
}

TEST_F(ObjectTest, TheBackgroundLoadersObjectResourceLoadsIt) {
    std::vector<std::uint8_t> bytes = XdnTest::sampleFile3DN();
    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "sample.3dn");
    ObjectResource<Object> resource(Object::kKeepQueryGeometry | Object::kPrepareMaterials, nullptr);
    ASSERT_TRUE(resource.load(&file));
    auto* object = static_cast<const Object*>(resource.payload());
    // The cast above checks nothing, so comparing addresses is what shows that the payload is the
    // resource's own object member.
    EXPECT_EQ(object, &resource.object);
    EXPECT_TRUE(resource.object.isReady());
    EXPECT_EQ(resource.object.getNodeVertexCount(resource.object.findNode("box")), 4);
}

TEST_F(ObjectTest, HeadWithAMaterialFileGivesItAndTheModelRegion) {
    std::vector<std::uint8_t> body = {'m', 'a', 't'};
    const std::vector<std::uint8_t> model = XdnTest::sampleFile3DN();
    body.insert(body.end(), model.begin(), model.end());
    // The length counts only the three material bytes, so the model region has to begin at byte 16
    // + 3 = 19. Its size and first four bytes are compared with the bare model below; a region
    // that started at the wrong place would fail there.
    std::vector<std::uint8_t> bytes = withHead(3, body);
    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "sample.3dn");
    Tolm::ModelHead head;
    ASSERT_TRUE(Tolm::readModelHead(file, head));
    ASSERT_NE(head.material, nullptr);
    EXPECT_STREQ(head.material->name(), "embedded 3dnmat");
    EXPECT_EQ(head.material->size(), 3);
    EXPECT_EQ(head.model->size(), static_cast<std::int64_t>(model.size()));
    std::uint8_t first[4] = {};
    ASSERT_EQ(head.model->read(first, 4), 4);
    EXPECT_EQ(std::memcmp(first, model.data(), 4), 0);
}

// The wood material's record with its own shader name, so an applied file shows.
std::vector<std::uint8_t> woodMaterialFile() {
    Tolm::SimpleScene_Internal::MaterialFileRecord record;
    // The name has to equal that of the sample model's material, which is how the loaded material
    // is checked below.
    record.name = "wood";
    record.version = 4;
    record.shader = "mat_Custom.fx";
    return Tolm::SimpleScene_Internal::writeMaterialFile({record});
}

TEST_F(ObjectTest, MaterialFilesComeFromTheHeadOrBesideTheModel) {
    const auto folder = std::filesystem::temp_directory_path() / ("tolm-object-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto save = [&folder](const char* name, const std::vector<std::uint8_t>& bytes) {
        const std::string file = (folder / name).string();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return file;
    };
    const std::vector<std::uint8_t> model = XdnTest::sampleFile3DN();
    const std::vector<std::uint8_t> material = woodMaterialFile();
    // The length is taken from the material alone before the model is appended, so the head marks
    // where the model starts.
    std::vector<std::uint8_t> headed = withHead(static_cast<std::uint32_t>(material.size()), material);
    headed.insert(headed.end(), model.begin(), model.end());
    struct Case {
        const char* name;
        std::string path;
        const char* shader;
    };
    // Must be on disk before the loop loads beside.3dn, whose name it shares apart from the
    // extension. No such file is written for headed.3dn or alone.3dn, so their results cannot come
    // from a neighbour.
    save("beside.3dnmat", material);
    const Case cases[] = {
        {"sibling file", save("beside.3dn", model), "mat_Custom.fx"},
        {"embedded file", save("headed.3dn", headed), "mat_Custom.fx"},
        {"no material file", save("alone.3dn", model), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(c.path, 3));
        ASSERT_NE(file, nullptr);
        Object object;
        ASSERT_TRUE(object.load(file.get(), 0, nullptr));
        ASSERT_TRUE(object.isReady());
        ASSERT_FALSE(object.scene()->materials.empty());
        EXPECT_EQ(object.scene()->materials[0]->name, "wood");
        // The shader name tells the cases apart: it stays empty when the model stands alone, so
        // "mat_Custom.fx" can only have come from the material file.
        EXPECT_EQ(object.scene()->materials[0]->shaderName, c.shader);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(ObjectTest, FrameCountsTruncateAndSaturate) {
    struct Case {
        float frames;
        float expected;
    };
    // The count is cut to a whole number and held within the 32-bit integer range. 4.75 gives 4,
    // values beyond either end give that end, and NaN gives 0. As a float, 2147483647 rounds to
    // 2147483648, so the upper expectation is really that value.
    const Case cases[] = {{4.75f, 4.0f}, {1e20f, 2147483647.0f}, {-1e20f, -2147483648.0f}, {NAN, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Loader::Scene3DN model = XdnTest::sampleModel3DN();
        model.frames = c.frames;
        LoadedObject loaded(Loader::Writer3DN::toBytes(model));
        ASSERT_TRUE(loaded.object.isReady());
        EXPECT_EQ(loaded.object.frameCount(), c.expected);
    }
}

TEST_F(ObjectTest, IsReadyNeverWaitsForTheLoadingThread) {
    LoadedObject loaded(XdnTest::sampleFile3DN());
    ASSERT_TRUE(loaded.loaded);
    // held tells the test that the lock is taken, and release tells the thread to let it go.
    // Without the wait on held, isReady could run before the thread owns the mutex and answer
    // true.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        Tolm::MutexLock lock(loaded.object.mutex());
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    // If isReady or fps waited for the mutex, the test would hang here, because release is set
    // only afterwards. While another thread holds the lock, even a loaded object reports not ready
    // and 0 frames per second.
    EXPECT_FALSE(loaded.object.isReady());
    EXPECT_EQ(loaded.object.fps(), 0.0f);
    // Has to come before join: the holder leaves its loop only once release is true.
    release = true;
    holder.join();
    EXPECT_TRUE(loaded.object.isReady());
    EXPECT_EQ(loaded.object.fps(), 30.0f);
    EXPECT_EQ(loaded.object.frameCount(), 4.0f);
}

TEST_F(ObjectTest, QueriesGiveNeutralAnswersOutsideTheModel) {
    Object empty;
    LoadedObject loaded(XdnTest::sampleFile3DN());
    ASSERT_TRUE(loaded.loaded);
    Object& object = loaded.object;
    // The same answers are demanded of an object that was not loaded and of a loaded one asked for
    // things it lacks, so callers need not tell the two apart.
    for (Object* o : {&empty, &object}) {
        SCOPED_TRACE(o == &empty ? "not loaded" : "loaded");
        EXPECT_EQ(o->findNode(""), -1);
        EXPECT_EQ(o->findNode("zzzz"), -1);
        EXPECT_STREQ(o->getLayerName(-1), "");
        EXPECT_STREQ(o->getLayerName(99), "");
        EXPECT_EQ(o->getPartIndexCount(-1, 0), 0);
        EXPECT_EQ(o->getNodeVertexCount(-1), 0);
        EXPECT_TRUE(o->getPartIndices(-1, 0).empty());
        EXPECT_TRUE(o->getNodeVertices(99).empty());
        EXPECT_EQ(o->getPartMaterialName(-1, 0), nullptr);
        const Tolm::Matrix34 zero = o->getNodeTransform(-1, 0.0f);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(zero.data()[i], 0.0f);
        Tolm::Matrix44 camera;
        // Camera and fov start with values other than the expected ones, to show that an unknown
        // camera name writes a default matrix and 90 degrees instead of leaving the outputs alone.
        camera.m[0][0] = 5.0f;
        float fov = 0.0f;
        o->getCameraFromNode(0.0f, "no such camera", &camera, &fov, 1.0f);
        EXPECT_EQ(camera, Tolm::Matrix44());
        EXPECT_EQ(fov, 90.0f);
        // Unlike the camera query, a failed bounding sphere returns false and leaves both outputs
        // as they were, so they are seeded with values that would reveal a write.
        Tolm::Vec3 centre{7, 7, 7};
        float radius = 3.0f;
        EXPECT_FALSE(Tolm::nodeBoundingSphere(*o, "no such node", 0.0f, &centre, &radius));
        EXPECT_EQ(centre, (Tolm::Vec3{7, 7, 7}));
        EXPECT_EQ(radius, 3.0f);
    }
    // A model without nodes.
    XdnTest::GrowingFile emptyFile;
    // Finishing the writer without adding a node still gives a valid file. The object becomes
    // ready, and lookups must cope with an empty node list.
    Loader::XdnWriter writer(&emptyFile);
    ASSERT_TRUE(writer.finish());
    LoadedObject emptyModel(emptyFile.bytes);
    ASSERT_TRUE(emptyModel.object.isReady());
    EXPECT_EQ(emptyModel.object.findNode("box"), -1);
    EXPECT_EQ(emptyModel.object.findNode(""), -1);

    // A node without geometry: no indices (not -3), no extent.
    const int camera = object.findNode("Camera002");
    ASSERT_GE(camera, 0);
    EXPECT_EQ(object.getPartIndexCount(camera, 0), 0);
    // With no vertices to measure, the extent is -20000 on each axis. Real geometry gives zero or
    // more, so a negative extent marks a node without a shape.
    EXPECT_EQ(Tolm::nodeExtent(object, camera), (Tolm::Vec3{-20000, -20000, -20000}));
    EXPECT_STREQ(object.getLayerName(1), "props");
}

TEST_F(ObjectTest, MeshNodesAnswerWithTheirGeometry) {
    LoadedObject loaded(XdnTest::sampleFile3DN());
    Object& object = loaded.object;
    const int box = object.findNode("box");
    ASSERT_GE(box, 0);
    Object::NodeInfo info;
    object.getNodeInfo(box, &info);
    EXPECT_STREQ(info.name, "box");
    EXPECT_EQ(info.kind, Object::kMeshNode);
    EXPECT_EQ(info.unused, -1);
    EXPECT_EQ(info.partCount, 2);
    EXPECT_EQ(info.vertexCount, 4);
    EXPECT_EQ(object.getNodeVertices(box).size(), 4u);
    EXPECT_EQ(static_cast<int>(object.getPartIndices(box, 0).size()), object.getPartIndexCount(box, 0));
    EXPECT_STREQ(object.getPartMaterialName(box, 0), "wood");

    // Starts with two vertices already in the list to show that geometry is appended and its
    // indices shifted. The box adds four, making six, so its triangles may use only indices 2 to
    // 5; unshifted ones would begin at 0.
    std::vector<Tolm::Vec3> vertices(2);
    std::vector<std::array<std::int32_t, 3>> triangles;
    object.appendNodeGeometry(box, vertices, triangles, false);
    ASSERT_EQ(vertices.size(), 6u);
    ASSERT_FALSE(triangles.empty());
    for (const auto& triangle : triangles) {
        for (std::int32_t index : triangle) {
            EXPECT_GE(index, 2);
            EXPECT_LT(index, 6);
        }
    }
    Tolm::Vec3 centre;
    float radius = 0.0f;
    EXPECT_TRUE(Tolm::nodeBoundingSphere(object, "box", 0.0f, &centre, &radius));
    EXPECT_GT(radius, 0.0f);
    const Tolm::Vec3 extent = Tolm::nodeExtent(object, box);
    EXPECT_GE(extent.x, 0.0f);
}

// A model file decides how deep its parent chain is; the transform of its deepest node must
// not cost a stack frame per ancestor.
TEST_F(ObjectTest, TheDeepestNodeOfALongParentChainIsPlaced) {
    // Steps of one unit add up exactly in a float at this size, so the positions below can be
    // compared for equality.
    constexpr int kChain = 100000;
    LoadedObject loaded(nodeChainXdn(kChain));
    ASSERT_TRUE(loaded.loaded);
    Object& object = loaded.object;
    const int tip = object.findNode("tip");
    ASSERT_GE(tip, 0);
    EXPECT_EQ(object.getNodeTransform(tip, 0.0f).translation(), (Tolm::Vec3{kChain, 0, 0}));
    // Asked again, at another time, and for a node halfway up whose answer is then cached.
    EXPECT_EQ(object.getNodeTransform(tip, 3.0f).translation(), (Tolm::Vec3{kChain, 0, 0}));
    // Node i lies i + 1 units along x, so index 49999 sits at 50000.
    EXPECT_EQ(object.getNodeTransform(kChain / 2 - 1, 3.0f).translation(), (Tolm::Vec3{kChain / 2, 0, 0}));
}

TEST_F(ObjectTest, CollisionModelsReadTheObject) {
    LoadedObject loaded(XdnTest::sampleFile3DN());
    const Tolm::ObjectCollisionSource source(loaded.object);
    const int box = loaded.object.findNode("box");
    ASSERT_GE(box, 0);
    Tolm::CollisionModel model(nullptr, &source, box);
    // One collider stands for the whole node, although the box has two parts.
    ASSERT_EQ(model.colliders.size(), 1u);
    EXPECT_EQ(model.colliders[0].node, box);
    // A camera has nothing to collide with.
    Tolm::CollisionModel camera(nullptr, &source, loaded.object.findNode("Camera002"));
    EXPECT_TRUE(camera.colliders.empty());
}

TEST_F(ObjectTest, CameraNodesBecomeViews) {
    LoadedObject loaded(XdnTest::sampleFile3DN());
    Object& object = loaded.object;
    const int node = object.findNode("Camera002");
    ASSERT_GE(node, 0);
    const Tolm::Matrix34 m = object.getNodeTransform(node, 0.5f);
    for (float aspect : {1.0f, 4.0f / 3.0f, 16.0f / 9.0f, 0.5f}) {
        SCOPED_TRACE(aspect);
        Tolm::Matrix44 view;
        float fov = 0.0f;
        object.getCameraFromNode(0.5f, "Camera002", &view, &fov, aspect);
        // The view reorders the node's axes: its first column is the node's third negated, its
        // second and third are the node's first and second, and the position is copied unchanged.
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(view.m[r][0], -m.m[r][2]);
            EXPECT_EQ(view.m[r][1], m.m[r][0]);
            EXPECT_EQ(view.m[r][2], m.m[r][1]);
            EXPECT_EQ(view.m[r][3], m.m[r][3]);
        }
        EXPECT_EQ(view.m[3][3], 1.0f);
        // The camera's 65 degrees apply at aspect 1, and other aspects divide the tangent of the
        // half angle; dividing by 360 instead of 180 gives that half angle in radians. At 16:9,
        // tan(32.5°) is about 0.637, divided by 1.778 about 0.358, which gives about 39.4 degrees.
        const float expected = 2.0f * std::atan(std::tan(65.0f * 3.14159265f / 360.0f) / aspect) * 180.0f / 3.14159265f;
        EXPECT_NEAR(fov, expected, 1e-3f);
    }
}

TEST_F(ObjectTest, BlendedDrawsLeaveOutSourcesNotReady) {
    LoadedObject loaded(XdnTest::sampleFile3DN());
    LoadedObject other(XdnTest::sampleFile3DN());
    Object missing;
    // The second source points to an object that was not loaded. It must be dropped from the
    // instance while the ready one stays, so two sources go in and one is expected.
    const Object::Source sources[2] = {{&other.object, 2.0f, 0.5f}, {&missing, 1.0f, 0.5f}};
    Tolm::SceneArena arena;
    SimpleFrame::begin(&arena, nullptr);
    const Tolm::Matrix34 world;
    loaded.object.drawBlended(&world, 1.0f, nullptr, 1.0f, 1, 1, 1, 1, nullptr, 0, 0, sources, 2);
    ASSERT_GT(SimpleFrame::instanceCount(), 0);
    ASSERT_EQ(SimpleFrame::instance(0).sources.size(), 1u);
    EXPECT_EQ(SimpleFrame::instance(0).sources[0].scene, other.object.scene());
    SimpleFrame::end();
}

TEST_F(ObjectTest, OverridesAndAnimatedUVsChangeAFrameCopyOfTheParameters) {
    LoadedObject loaded(XdnTest::sampleFile3DN());
    Object& object = loaded.object;
    ASSERT_TRUE(object.isReady());
    Tolm::SceneMaterial& wood = *object.scene()->materials[0];
    ASSERT_GE(wood.textureTransformKeys.size(), 2u);
    auto& desc = static_cast<Tolm_render::NullMaterial*>(wood.material)->desc;
    ASSERT_EQ(desc.params[0].type, Tolm_render::MaterialParam::kTexture);
    Tolm_render::MaterialParam uv;
    uv.name = "MatUV";
    // Adds a MatUV parameter for the animated transform to be written to. It starts at zero, so a
    // sampled value in the drawn copy stands out.
    desc.params.push_back(uv);
    const Tolm_render::MaterialParamList original(desc.params);

    // Look at the box from 10 units along +Z.
    const int box = object.findNode("box");
    // Uses time 1.5 like the draws below, so the camera looks at the place where the box is drawn.
    // The distance of 10 lies between the clip planes at 0.5 and 100.
    const Tolm::Vec3 centre = object.getNodeTransform(box, 1.5f).translation();
    const Tolm::Vec3 eye{centre.x, centre.y, centre.z + 10.0f};
    Tolm::sceneCamera().set(Tolm::lookAtMatrix34(eye, centre, Tolm::Vec3{0, 1, 0}),
                            Tolm::perspectiveDegrees(90.0f, 1.0f, 0.5f, 100.0f), {0.5f, 100.0f});
    // The picture that replaces the wood's texture arrives after the first frame.
    Tolm::Image picture;
    Object::Override overrides[2];
    overrides[0].material = "wood";
    overrides[0].parameter = desc.params[0].name;
    // The override holds the picture's address, so a picture loaded between the two frames is used
    // without touching the overrides again. The second override names a parameter the material
    // lacks and must add nothing to the copy.
    overrides[0].image = &picture;
    overrides[1].material = "wood";
    overrides[1].parameter = "NoSuchParameter";

    // The wood part's parameters as drawn in one frame.
    const auto drawnWood = [&](Tolm::SceneArena& arena, SceneTest::RecordingQueue& queue) {
        // Draws one whole frame and returns the parameter list recorded for part 0, the wood part
        // of the box, or null if there was none. The list is reached through the frame's own data,
        // so the caller passes an arena and queue that stay alive while it is read.
        SimpleFrame::begin(&arena, &queue);
        const Tolm::Matrix34 world;
        object.draw(&world, 1.5f, nullptr, 1.0f, 1, 1, 1, 1, overrides, 2);
        SimpleFrame::end();
        const SceneTest::RecordingQueue::Draw* woodDraw = nullptr;
        for (const auto& draw : queue.draws) {
            if (draw.part == 0 && draw.parameters) woodDraw = &draw;
        }
        return woodDraw ? woodDraw->parameters : nullptr;
    };

    SceneTest::RecordingQueue firstQueue;
    Tolm::SceneArena firstArena;
    const Tolm_render::MaterialParamList* first = drawnWood(firstArena, firstQueue);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((*first)[0].texture.texture, nullptr) << "no picture yet: no texture";

    std::vector<std::uint8_t> png = {'p', 'i', 'c'};
    Tolm::MemFile file(png.data(), static_cast<std::int32_t>(png.size()), Tolm::kFileRead, "picture.png");
    ASSERT_TRUE(picture.loadFromFile(&file, 0));
    // Loading stores the picture without making a texture. This check must stay before the second
    // frame, or it could not show that drawing is what creates it.
    ASSERT_EQ(picture.texture(), nullptr) << "pending until someone asks";

    SceneTest::RecordingQueue queue;
    Tolm::SceneArena arena;
    const Tolm_render::MaterialParamList* drawn = drawnWood(arena, queue);
    ASSERT_NE(drawn, nullptr);
    Tolm_render::IRenderTexture* replacement = picture.texture();
    ASSERT_NE(replacement, nullptr) << "the draw promotes the picture";
    const Tolm_render::MaterialParamList& copy = *drawn;
    ASSERT_EQ(copy.size(), desc.params.size());
    EXPECT_EQ(copy[0].texture.texture, replacement);
    // Samples the material's own keys at the time that was drawn, so the expectation follows the
    // sample model instead of fixed numbers.
    const Tolm::Vec4 expected = Tolm::samplePerFrame<Tolm::Vec4>(wood.textureTransformKeys, 1.5f, Tolm::Vec4());
    const Tolm_render::MaterialParam* copiedUV = Tolm_render::findMaterialParam(copy, "MatUV");
    ASSERT_NE(copiedUV, nullptr);
    EXPECT_EQ(copiedUV->vector[0], expected.x);
    EXPECT_EQ(copiedUV->vector[3], expected.w);
    // The material itself keeps its values.
    EXPECT_NE(original[0].texture.texture, replacement);
    EXPECT_EQ(original.back().vector[0], 0.0f);
}

// The loading thread publishes while the main thread polls and draws, as a game frame would.
TEST_F(ObjectTest, ObjectsLoadOnAThreadWhileTheMainThreadDraws) {
    constexpr int kObjects = 4;
    const std::vector<std::uint8_t> model = XdnTest::sampleFile3DN();
    std::vector<std::unique_ptr<Object>> objects;
    // The vector is filled before the thread starts and does not grow afterwards, so both threads
    // can walk through it without an element moving.
    for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<Object>());
    std::thread loader([&] {
        for (auto& object : objects) {
            // Each load reads its own copy of the model, which lives until load has returned.
            std::vector<std::uint8_t> bytes = model;
            Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "sample.3dn");
            EXPECT_TRUE(object->load(&file, Object::kKeepQueryGeometry, nullptr));
        }
    });
    Tolm::SceneArena arena;
    int ready = 0;
    while (ready < kObjects) {
        SimpleFrame::begin(&arena, nullptr);
        // Counted afresh each frame, so the loop ends only after a single frame has found all four
        // objects ready and drawn them.
        ready = 0;
        const Tolm::Matrix34 world;
        for (auto& object : objects) {
            if (!object->isReady()) continue;
            ++ready;
            object->draw(&world, 0.0f, nullptr, 1.0f, 1, 1, 1, 1, nullptr, 0);
        }
        SimpleFrame::end();
    }
    // Joined before the final lookups, so no load is still running when the nodes are searched.
    loader.join();
    for (auto& object : objects) EXPECT_GE(object->findNode("box"), 0);
}

}  // namespace
