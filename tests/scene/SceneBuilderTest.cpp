/*
 * Feeds hand-made loader records to SimpleLoader's callbacks and inspects the scene they fill. The
 * fixture's helpers wrap the common records and return the handles that later records use to name
 * a mesh, material, parent, bone or animation target, so things must be built before they are
 * referred to. Results are found by position in the scene's lists, which makes the order of the
 * calls part of each test. Much of the checking concerns bad input: numbers that are not finite,
 * handles of the wrong kind, and indices or key frames that do not fit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "nullrender/NullRender.h"
#include "scene/SceneBuilder.h"
#include "scene/SimpleScene.h"

namespace {

using Loader::Property;
using Loader::PropertyList;
using Tolm::SimpleScene_Internal::SimpleCamera;
using Tolm::SimpleScene_Internal::SimpleLoader;
using Tolm::SimpleScene_Internal::SimpleNode;
using Tolm::SimpleScene_Internal::SimpleObject;

// A list made from a null pointer and a size has slots that can be assigned by index; the items
// are copied in, in order.
PropertyList properties(std::initializer_list<Property> items) {
    PropertyList list(nullptr, static_cast<int>(items.size()));
    int i = 0;
    for (const Property& p : items) list[i++] = p;
    return list;
}

// Takes a non-const reference, so a temporary vector, whose storage would be gone after the
// statement, cannot be passed.
template <typename T>
Loader::Array<T> array(std::vector<T>& values) {
    return Loader::Array<T>(values.data(), static_cast<int>(values.size()));
}

class SceneBuilderTest : public ::testing::Test {
protected:
    // The rest position (1, 2, 3) is the same for each node built here, and the camera test reads
    // it back. The extra properties follow name and type.
    Loader::Handle node(const char* type, std::initializer_list<Property> extra = {}) {
        Loader::NodeInfo info;
        std::vector<Property> all = {Property("name", "n"), Property("type", type)};
        all.insert(all.end(), extra.begin(), extra.end());
        info.properties = PropertyList(nullptr, static_cast<int>(all.size()));
        for (std::size_t i = 0; i < all.size(); ++i) info.properties[static_cast<int>(i)] = all[i];
        info.translation = {1, 2, 3};
        return builder.onNode(&info);
    }
    Loader::Handle material(const char* name) {
        Loader::MaterialInfo info;
        info.properties = properties({Property("name", name)});
        return builder.onMaterial(&info);
    }
    // The materials go by part: entry i is for part i of the mesh. A null parent handle stands for
    // no parent.
    Loader::Handle object(const char* name, Loader::Handle mesh, std::vector<Loader::Handle> materials,
                          Loader::Handle parent = nullptr) {
        Loader::ObjectInfo info;
        info.properties = properties({Property("name", name), Property::element("parent", parent)});
        info.mesh = mesh;
        info.materials = Loader::Array<Loader::Handle>(nullptr, static_cast<int>(materials.size()));
        for (std::size_t i = 0; i < materials.size(); ++i) info.materials[static_cast<int>(i)] = materials[i];
        return builder.onObject(&info);
    }
    // The vectors come in by value because the record wants writable pointers; they and the part
    // records live until onMesh returns.
    Loader::Handle mesh(std::vector<Tolm::Vec3> positions, std::vector<std::vector<std::int32_t>> parts,
                        std::vector<float> boneIndices = {}) {
        Loader::MeshInfo info;
        info.data.positions = positions.data();
        info.data.vertexCount = static_cast<int>(positions.size());
        std::vector<Loader::MeshPart> records;
        for (auto& p : parts) records.push_back({p.data(), static_cast<int>(p.size())});
        info.data.parts = records.data();
        info.data.partCount = static_cast<int>(records.size());
        if (!boneIndices.empty()) {
            info.data.boneIndices = boneIndices.data();
            // The indices are a flat list, so 6 of them for 3 vertices make 2 per vertex. Bone
            // indices therefore need at least one position, or this divides by zero, and the same
            // number for each vertex.
            info.data.bonesPerVertex = static_cast<int>(boneIndices.size() / positions.size());
        }
        return builder.onMesh(&info);
    }
    // A group record skinning the last node built to the given bones.
    void skinToLastNode(std::vector<Loader::Handle> bones) {
        // The scene must already hold a node, and the object to be skinned must be the latest one
        // built.
        Loader::GroupInfo group;
        std::vector<Loader::Handle> objects = {toHandle(scene.nodes.back())};
        group.bones = array(bones);
        group.objects = array(objects);
        builder.onGroup(&group);
    }

    // The builder is given only the scene, yet the render mode set on this renderer changes what
    // it builds. Being declared first, the renderer exists before the other two and outlives them.
    Tolm_render::NullRender render;
    Tolm::SimpleScene scene;
    SimpleLoader builder{&scene, true};
};

TEST_F(SceneBuilderTest, SceneSettingsDefaultToThirtyFramesPerSecondAndOneFrame) {
    EXPECT_EQ(scene.framesPerSecond, 30.0f);
    EXPECT_EQ(scene.frameCount, 0.0f);
    // An empty property list still counts as scene information: the frame count goes from 0 to 1,
    // while the rate keeps its 30.
    const PropertyList none;
    builder.onSceneInfo(&none);
    EXPECT_EQ(scene.framesPerSecond, 30.0f);
    EXPECT_EQ(scene.frameCount, 1.0f);
    const PropertyList given = properties({Property::real("fps_3dn", 25.0f), Property::real("frames_3dn", 80.0f)});
    builder.onSceneInfo(&given);
    EXPECT_EQ(scene.framesPerSecond, 25.0f);
    EXPECT_EQ(scene.frameCount, 80.0f);
}

// Every rate above 0 stays as the file gives it; one below 0, NaN or an infinity becomes 0.
TEST_F(SceneBuilderTest, FrameRateThatIsNotOneBecomesZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float given, kept;
    } cases[] = {{25.0f, 25.0f}, {1e-30f, 1e-30f}, {3e38f, 3e38f}, {0.0f, 0.0f}, {-30.0f, 0.0f},
                 {inf, 0.0f}, {-inf, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    // The rates 1e-30 and 3e38 lie near the ends of what a float holds (the largest is about
    // 3.4e38), so no range of plausible rates is imposed.
    for (const auto& c : cases) {
        const PropertyList given = properties({Property::real("fps_3dn", c.given)});
        builder.onSceneInfo(&given);
        EXPECT_EQ(scene.framesPerSecond, c.kept) << c.given;
    }
}

// A name that merely begins with "camera" yields an ordinary node. The types, 2 for a camera and 3
// for a plain node, are checked first because the casts below check nothing at run time.
TEST_F(SceneBuilderTest, OnlyTheExactTypeCameraMakesACamera) {
    node("camera");
    node("camerax");
    node("camera", {Property::real("fovy", 45.0f), Property::real("znear", 1.0f), Property::real("zfar", 90.0f)});
    ASSERT_EQ(scene.nodes.size(), 3u);
    EXPECT_EQ(scene.nodes[0]->getType(), 2);
    EXPECT_EQ(scene.nodes[1]->getType(), 3);
    // A camera record without its clip values takes the defaults the model reporting uses.
    const auto* bare = static_cast<SimpleCamera*>(scene.nodes[0]);
    EXPECT_EQ(bare->fovy, 90.0f);
    EXPECT_EQ(bare->zNear, 0.25f);
    EXPECT_EQ(bare->zFar, 3500.0f);
    const auto* given = static_cast<SimpleCamera*>(scene.nodes[2]);
    EXPECT_EQ(given->fovy, 45.0f);
    // Without field-of-view keys the camera's own angle is returned whatever the time.
    EXPECT_EQ(given->fieldOfView(3.0f), 45.0f);
    EXPECT_EQ(given->zNear, 1.0f);
    EXPECT_EQ(given->zFar, 90.0f);
    EXPECT_EQ(scene.nodes[0]->getTransform(0.0f).translation(), (Tolm::Vec3{1, 2, 3}));
}

// A camera's field of view of NaN or an infinity made the projection of every view placed by
// that camera (a level's rail camera, a weapon's) NaN; such a number takes its default, as a
// missing one does.
TEST_F(SceneBuilderTest, CameraNumbersThatAreNoNumbersTakeTheirDefaults) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each property gets a different kind of bad number, so NaN and both infinities are covered in
    // one record.
    node("camera", {Property::real("fovy", nan), Property::real("znear", -inf), Property::real("zfar", inf)});
    const auto* camera = static_cast<SimpleCamera*>(scene.nodes.back());
    EXPECT_EQ(camera->fieldOfView(0.0f), 90.0f);
    EXPECT_EQ(camera->zNear, 0.25f);
    EXPECT_EQ(camera->zFar, 3500.0f);
}

TEST_F(SceneBuilderTest, AnimationReplacesTracksOnlyWithTranslationKeysAndKeepsKeysWithTheirFrames) {
    Loader::Handle plain = node("plain");
    // A handle is turned back in two steps, to SceneElement and then down to the concrete type.
    // The last step is unchecked, so the type must match what the callback created.
    auto* target = static_cast<SimpleNode*>(static_cast<Tolm::SceneElement*>(plain));
    std::vector<Tolm::Vec3> moves = {{0, 0, 0}, {4, 0, 0}};
    std::vector<Tolm::Quat> turns = {{}, {0, 1, 0, 0}};
    std::vector<std::uint16_t> turnFrames = {0, 8};
    std::vector<std::uint16_t> badFrames = {0};

    Loader::AnimationInfo rotationOnly;
    rotationOnly.target = plain;
    rotationOnly.rotationKeys = array(turns);
    builder.onAnimation(&rotationOnly);
    // The node still has the single key made from its rest transform on both tracks: without
    // translation keys, the record's rotation keys were ignored.
    EXPECT_EQ(target->rotationKeys.size(), 1u);
    EXPECT_EQ(target->translationKeys.size(), 1u);

    Loader::AnimationInfo full;
    full.target = plain;
    full.translationKeys = array(moves);
    full.rotationKeys = array(turns);
    full.rotationFrames = array(turnFrames);
    builder.onAnimation(&full);
    EXPECT_EQ(target->translationKeys.size(), 2u);
    EXPECT_EQ(target->rotationFrames.size(), 2u);
    // Keys without frames are spaced one unit of time apart, so 0.5 lies midway between (0, 0, 0)
    // and (4, 0, 0), giving x = 2.
    EXPECT_EQ(target->getTransform(0.5f).translation(), (Tolm::Vec3{2, 0, 0}));

    // A second record replaces the rotation keys and, with them, their frames.
    Loader::AnimationInfo again;
    again.target = plain;
    again.translationKeys = array(moves);
    again.rotationKeys = array(turns);
    builder.onAnimation(&again);
    // The old frames 0 and 8 would pair with the two new keys by count, so if they stayed nothing
    // would reveal that they belong to the previous track.
    EXPECT_TRUE(target->rotationFrames.empty());
    // Frames that do not pair with the keys drop that track; the node keeps its last one.
    Loader::AnimationInfo broken;
    broken.target = plain;
    broken.translationKeys = array(moves);
    // One frame for two keys cannot be paired. The keys already on the node have the same values,
    // so the empty frame list is what shows that the bad frames were not stored.
    broken.translationFrames = array(badFrames);
    builder.onAnimation(&broken);
    EXPECT_EQ(target->translationKeys.size(), 2u);
    EXPECT_TRUE(target->translationFrames.empty());
}

// A key of NaN or an infinity in a model's track put NaN into the node's transform at every
// time that read it, and so into its children, its bounds and its bones; in a colour, field of
// view or texture transform it went to the draw's colour, projection or texture placement.
// Such a track is dropped, as one whose frames do not pair with its keys is, and such a part of
// a rest transform takes its identity value; the record's other tracks land.
TEST_F(SceneBuilderTest, TracksWithAKeyThatIsNoNumberAreDropped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Loader::Handle plain = node("plain");
    Loader::Handle camera = node("camera");
    Loader::Handle wood = material("wood");
    Loader::Handle box = object("box", mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), {wood});
    auto* target = static_cast<SimpleNode*>(static_cast<Tolm::SceneElement*>(plain));
    // The bad number sits in the middle key here and in the last key of the rotation track, so
    // testing only the first key would miss both.
    std::vector<Tolm::Vec3> moves = {{0, 0, 0}, {nan, 0, 0}, {2, 0, 0}};
    std::vector<float> scales = {1, 2, 1};
    std::vector<Tolm::Quat> turns = {{}, {}, {1, 0, inf, 0}};
    Loader::AnimationInfo nodeTracks;
    nodeTracks.target = plain;
    nodeTracks.translationKeys = array(moves);
    nodeTracks.scaleKeys = array(scales);
    nodeTracks.rotationKeys = array(turns);
    builder.onAnimation(&nodeTracks);
    EXPECT_EQ(target->translationKeys.size(), 1u);
    EXPECT_EQ(target->rotationKeys.size(), 1u);
    // The scale track lands although the translation track beside it was dropped. Having
    // translation keys in the record is enough to let its other tracks in, even if those keys are
    // unusable.
    EXPECT_EQ(target->scaleKeys.size(), 3u);
    // The times fall on each of the three keys and once between two of them, and all 12 elements
    // of the 3x4 matrix must be finite.
    for (float time : {0.0f, 1.0f, 1.5f, 2.0f}) {
        const Tolm::Matrix34 m = target->getTransform(time);
        for (int e = 0; e < 12; ++e) EXPECT_TRUE(std::isfinite(m.data()[e])) << time << " " << e;
    }

    // The kind chooses which tracks of a record are used, so the object, camera and material each
    // get a record of their own, each with one good key followed by a bad one.
    std::vector<Tolm::Vec3> colours = {{1, 1, 1}, {-inf, 0, 0}};
    std::vector<float> visibility = {1, nan};
    std::vector<float> fov = {30.0f, inf};
    std::vector<Tolm::Vec4> uv = {{0, 0, 1, 1}, {nan, 0, 1, 1}};
    Loader::AnimationInfo objectTracks;
    objectTracks.kind = Loader::AnimationInfo::kObject;
    objectTracks.target = box;
    objectTracks.colorKeys = array(colours);
    objectTracks.visibilityKeys = array(visibility);
    builder.onAnimation(&objectTracks);
    Loader::AnimationInfo cameraTracks;
    cameraTracks.kind = Loader::AnimationInfo::kCamera;
    cameraTracks.target = camera;
    cameraTracks.fovKeys = array(fov);
    builder.onAnimation(&cameraTracks);
    Loader::AnimationInfo materialTracks;
    materialTracks.kind = Loader::AnimationInfo::kMaterial;
    materialTracks.target = wood;
    materialTracks.textureTransformKeys = array(uv);
    builder.onAnimation(&materialTracks);
    const auto* boxNode = static_cast<SimpleObject*>(static_cast<Tolm::SceneElement*>(box));
    EXPECT_TRUE(boxNode->colourKeys.empty());
    EXPECT_TRUE(boxNode->visibilityKeys.empty());
    // Dropping the track leaves the camera on its default of 90; reading only the good first key
    // would have given 30.
    EXPECT_EQ(static_cast<SimpleCamera*>(static_cast<Tolm::SceneElement*>(camera))->fieldOfView(0.5f), 90.0f);
    EXPECT_TRUE(scene.materials[0]->textureTransformKeys.empty());

    // The rest transform is each track's first key.
    Loader::NodeInfo lost;
    // One bad component costs the whole part: the translation becomes (0, 0, 0) even though its z
    // of 5 was usable.
    lost.translation = {0, nan, 5};
    lost.scale = inf;
    lost.rotation = {nan, 0, 0, 0};
    const Tolm::Matrix34 rest =
        static_cast<SimpleNode*>(static_cast<Tolm::SceneElement*>(builder.onNode(&lost)))->getTransform(0.0f);
    EXPECT_EQ(rest.translation(), (Tolm::Vec3{0, 0, 0}));
    // The first column is (1, 0, 0) only if the infinite scale became 1 and the NaN rotation
    // became the identity.
    EXPECT_EQ(rest.column(0), (Tolm::Vec3{1, 0, 0}));

    Loader::LightInfo lamp;
    lamp.light.color = {1, 1, 1};
    auto* light = static_cast<Tolm::SimpleScene_Internal::SimpleLight*>(
        static_cast<Tolm::SceneElement*>(builder.onLight(&lamp)));
    Loader::AnimationInfo lightTracks;
    lightTracks.kind = Loader::AnimationInfo::kLight;
    lightTracks.target = toHandle(light);
    // Reuses the colours from the object record, as lights have a colour track of their own that
    // needs the same check.
    lightTracks.colorKeys = array(colours);
    builder.onAnimation(&lightTracks);
    EXPECT_TRUE(light->colourKeys.empty());
}

TEST_F(SceneBuilderTest, HandlesOfTheWrongKindAreIgnored) {
    Loader::Handle wood = material("wood");
    Loader::Handle plain = node("plain");
    Loader::Handle camera = node("camera");
    std::vector<Tolm::Vec3> moves = {{0, 0, 0}, {4, 0, 0}};
    std::vector<Tolm::Vec4> uv = {{0, 0, 1, 1}, {1, 0, 1, 1}};
    std::vector<float> fov = {30.0f, 60.0f};

    // Node tracks aimed at a material, texture transforms aimed at a node, a field of view at
    // a plain node: none of them lands.
    Loader::AnimationInfo intoMaterial;
    intoMaterial.kind = Loader::AnimationInfo::kNode;
    intoMaterial.target = wood;
    intoMaterial.translationKeys = array(moves);
    builder.onAnimation(&intoMaterial);
    Loader::AnimationInfo uvIntoNode;
    uvIntoNode.kind = Loader::AnimationInfo::kMaterial;
    uvIntoNode.target = plain;
    uvIntoNode.textureTransformKeys = array(uv);
    builder.onAnimation(&uvIntoNode);
    Loader::AnimationInfo fovIntoPlain;
    fovIntoPlain.kind = Loader::AnimationInfo::kCamera;
    fovIntoPlain.target = plain;
    fovIntoPlain.fovKeys = array(fov);
    // The translation keys would suit a plain node, but the record is of the camera kind and its
    // target is not a camera. The single key checked below shows that the whole record was
    // refused, not just the field of view.
    fovIntoPlain.translationKeys = array(moves);
    builder.onAnimation(&fovIntoPlain);
    EXPECT_EQ(static_cast<SimpleNode*>(static_cast<Tolm::SceneElement*>(plain))->translationKeys.size(), 1u);
    EXPECT_TRUE(scene.materials[0]->textureTransformKeys.empty());

    Loader::AnimationInfo fovIntoCamera = {};
    fovIntoCamera.kind = Loader::AnimationInfo::kCamera;
    fovIntoCamera.target = camera;
    fovIntoCamera.fovKeys = array(fov);
    builder.onAnimation(&fovIntoCamera);
    // The same keys do land on a real camera, midway between 30 and 60, so the refusals above come
    // from the target and not from the data.
    EXPECT_EQ(static_cast<SimpleCamera*>(scene.nodes[1])->fieldOfView(0.5f), 45.0f);

    // An object whose mesh, part material and parent handles name other kinds.
    object("odd", wood, {plain, wood}, wood);
    const auto* odd = static_cast<SimpleObject*>(scene.nodes.back());
    EXPECT_EQ(odd->mesh, nullptr);
    EXPECT_EQ(odd->parent, nullptr);
    // The wrong handle leaves a null in its place instead of being removed, so the material after
    // it still belongs to part 1.
    ASSERT_EQ(odd->partMaterials.size(), 2u);
    EXPECT_EQ(odd->partMaterials[0], nullptr);
    EXPECT_EQ(odd->partMaterials[1], scene.materials[0]);

    // A skeleton naming a non-bone is dropped whole.
    skinToLastNode({plain});
    EXPECT_TRUE(scene.skeletons.empty());
    EXPECT_EQ(odd->skeleton, nullptr);
}

TEST_F(SceneBuilderTest, TrianglesNamingMissingVerticesAreDropped) {
    // With four vertices the valid indices are 0 to 3. The first part's second triangle (1, 3, 9)
    // reaches past them, and the second part's only triangle starts at -1.
    mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2, 1, 3, 9, 2, 1, 3}, {-1, 0, 1}});
    ASSERT_EQ(scene.meshes.size(), 1u);
    const Tolm::SceneMesh& m = *scene.meshes[0];
    auto* device = static_cast<Tolm_render::NullMesh*>(m.renderMesh);
    ASSERT_EQ(device->parts.size(), 2u);
    // Whole triangles are removed and the others keep their order, so 9 indices become 6. The
    // second part stays as an empty one, which keeps part numbers matched to materials.
    EXPECT_EQ(device->parts[0], (std::vector<std::int32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_TRUE(device->parts[1].empty());
    // The query copy inflates to the same positions and kept indices.
    ASSERT_NE(m.queryGeometry, nullptr);
    // The vectors are sized in advance because the read calls get only a bare pointer to write to:
    // 4 positions and the 6 kept indices.
    std::vector<Tolm::Vec3> positions(4);
    ASSERT_TRUE(m.queryGeometry->readPositions(positions.data()));
    EXPECT_EQ(positions[3], (Tolm::Vec3{1, 1, 0}));
    std::vector<std::int32_t> indices(6);
    ASSERT_TRUE(m.queryGeometry->readIndices(0, indices.data()));
    EXPECT_EQ(indices, device->parts[0]);
    EXPECT_EQ(m.queryGeometry->parts[1].indexCount, 0);
    EXPECT_NEAR(m.sphere.centre.x, 0.5f, 1e-6f);
}

// A mesh record without positions keeps its vertex count for its other streams; its query
// copy has nothing to answer with.
TEST_F(SceneBuilderTest, MeshWithoutPositionsKeepsNoQueryTriangles) {
    // The record is built by hand because the mesh helper takes its vertex count from the
    // positions, which are absent here.
    std::vector<Tolm::Vec3> normals(3, Tolm::Vec3{0, 0, 1});
    std::vector<std::int32_t> indices = {0, 1, 2};
    Loader::MeshPart part{indices.data(), 3};
    Loader::MeshInfo info;
    info.data.normals = normals.data();
    info.data.vertexCount = 3;
    info.data.parts = &part;
    info.data.partCount = 1;
    builder.onMesh(&info);
    const Tolm::SceneMesh& m = *scene.meshes.at(0);
    // The indices are valid against the vertex count of 3, so the device mesh keeps its triangle.
    // The query copy counts 0 vertices, and the same triangle must not survive there.
    EXPECT_EQ(static_cast<Tolm_render::NullMesh*>(m.renderMesh)->parts.at(0), indices);
    ASSERT_NE(m.queryGeometry, nullptr);
    EXPECT_EQ(m.queryGeometry->vertexCount, 0);
    EXPECT_EQ(m.queryGeometry->parts.at(0).indexCount, 0);
    EXPECT_EQ(m.sphere.radius, 0.0f);
}

TEST_F(SceneBuilderTest, RootBoneBeyondTheSkeletonPlacesTheObjectByItsWorldMatrix) {
    Loader::BoneInfo boneRecord;
    boneRecord.properties = properties({Property("name", "hips")});
    boneRecord.translation = {0, 0, 5};
    Loader::Handle hips = builder.onBone(&boneRecord);
    // Bone indices 3 and 7 (and a NaN) on a skeleton of one bone.
    Loader::Handle skinned = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {7, 0, 3, 0, 7, std::nanf("")});
    // The three vertices carry the pairs (7, 0), (3, 0) and (7, NaN). The mesh is built before any
    // skeleton is attached, so its root bone 3 cannot yet be checked against the number of bones.
    EXPECT_EQ(scene.meshes[0]->rootBone, 3);
    EXPECT_TRUE(scene.meshes[0]->skinned);
    object("skin", skinned, {});
    skinToLastNode({hips});
    const auto* skin = static_cast<SimpleObject*>(scene.nodes.back());
    ASSERT_EQ(skin->skeleton, scene.skeletons.at(0));
    // Bone 3 does not exist in a skeleton of one bone, so the answer is the identity, and
    // multiplying by it leaves the object where its world matrix puts it. Bone 0 still answers
    // with its own position.
    EXPECT_EQ(skin->skeleton->boneTransform(skin->mesh->rootBone, 0.0f, nullptr, 0), Tolm::Matrix34());
    EXPECT_EQ(skin->skeleton->boneTransform(0, 0.0f, nullptr, 0).translation(), (Tolm::Vec3{0, 0, 5}));
}

// A bone's inverse bind matrix holding NaN or an infinity put NaN into every bone matrix of
// the palette that skins with it and into the bounds its mesh is placed by; such a bone binds
// with the identity instead.
TEST_F(SceneBuilderTest, InverseBindThatIsNoNumberBindsWithTheIdentity) {
    Loader::BoneInfo boneRecord;
    boneRecord.properties = properties({Property("name", "hips")});
    boneRecord.translation = {0, 0, 5};
    // One bad element is in the translation column and the other in the 3x3 part, so a check of
    // either alone would not be enough.
    boneRecord.inverseBind.m[1][3] = std::numeric_limits<float>::infinity();
    boneRecord.inverseBind.m[2][2] = std::nanf("");
    Loader::Handle hips = builder.onBone(&boneRecord);
    object("skin", mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {0, 0, 0}), {});
    skinToLastNode({hips});
    const auto* skin = static_cast<SimpleObject*>(scene.nodes.back());
    ASSERT_NE(skin->skeleton, nullptr);
    // Blends the scene with itself, so the blending path is exercised too. The bone is not
    // animated, which lets the expected position stay at (0, 0, 5).
    const Tolm::BlendSource half{&scene, 3.0f, 0.5f};
    const Tolm::Matrix34 bound = skin->skeleton->boneTransform(skin->mesh->rootBone, 0.0f, &half, 1);
    // computePalette writes through a bare pointer, so the array needs one matrix for each bone,
    // here a single one.
    Tolm::Matrix34 palette[1];
    skin->skeleton->computePalette(0.0f, &half, 1, palette);
    for (int e = 0; e < 12; ++e) {
        EXPECT_TRUE(std::isfinite(bound.data()[e])) << e;
        EXPECT_TRUE(std::isfinite(palette[0].data()[e])) << e;
    }
    // With the identity as its inverse bind, the bone's matrix is simply its own placement.
    EXPECT_EQ(bound.translation(), (Tolm::Vec3{0, 0, 5}));
}

TEST_F(SceneBuilderTest, EffectNodesObjectsLightsAndLayers) {
    const PropertyList glow = properties({Property::integer("layer", 2), Property("fx_name", "Glow"),
                                          Property("#Intensity", 0.5f, 1.0f, 2.0f, 3.0f)});
    const PropertyList unknown = properties({Property("fx_name", "Sparkle")});
    builder.onEffect(&glow);
    builder.onEffect(&unknown);
    // The nodes are looked up in the order of the calls: two effects, two objects, then the light.
    // A new call put in between would shift these positions.
    const auto* effect = static_cast<Tolm::SimpleScene_Internal::SimpleEffect*>(scene.nodes[0]);
    EXPECT_EQ(effect->layer, 2);
    auto* made = dynamic_cast<Tolm_render::NullEffect*>(effect->effect);
    ASSERT_NE(made, nullptr);
    // The property was given as "#Intensity": the leading mark is gone from the name, and all four
    // numbers reach the effect.
    EXPECT_EQ(made->values.at("Intensity"), (std::vector<float>{0.5f, 1.0f, 2.0f, 3.0f}));
    // An effect name the renderer does not know still produces a node, only without an effect, so
    // code that walks the effect nodes must allow for null.
    EXPECT_EQ(static_cast<Tolm::SimpleScene_Internal::SimpleEffect*>(scene.nodes[1])->effect, nullptr);

    object("!billboard_z tree", nullptr, {});
    object("!billboard sign", nullptr, {});
    const auto* z = static_cast<SimpleObject*>(scene.nodes[2]);
    const auto* plain = static_cast<SimpleObject*>(scene.nodes[3]);
    // "!billboard" is also the beginning of "!billboard_z", so the longer marker has to be told
    // apart: both set billboard, and only the longer one sets the rotation about z.
    EXPECT_TRUE(z->billboard && z->billboardAboutZ);
    EXPECT_TRUE(plain->billboard && !plain->billboardAboutZ);

    Loader::LightInfo light;
    light.light.intensity = 7.0f;
    builder.onLight(&light);
    // The record's intensity of 7 is not carried over; the node holds 1.
    EXPECT_EQ(static_cast<Tolm::SimpleScene_Internal::SimpleLight*>(scene.nodes[4])->light.intensity, 1.0f);
    EXPECT_EQ(scene.nodes[4]->name, "NULL");

    Loader::LayerInfo named;
    named.properties = properties({Property("name", "props")});
    Loader::LayerInfo anonymous;
    builder.onLayer(&named);
    builder.onLayer(&anonymous);
    // A layer without a name still takes its place in the list, under the text "NULL", just as the
    // unnamed light did.
    EXPECT_EQ(scene.layerNames, (std::vector<std::string>{"props", "NULL"}));
}

// The two-screen emulation (render mode 4) draws every material with its own shader and
// loads textures with flag bit 1.
TEST_F(SceneBuilderTest, RenderModeFourUsesTheEmulationShaderAndTextureFlag) {
    // The mode has to be set before the first record, because the texture's load flags and the
    // material's shader are settled while those records are handled.
    render.params.renderMode = 4;
    const std::uint8_t bytes[] = {1, 2, 3};
    Loader::TextureInfo textureRecord;
    textureRecord.properties = properties({Property("name", "crate.png")});
    textureRecord.data = bytes;
    textureRecord.size = 3;
    Loader::Handle crate = builder.onTexture(&textureRecord);
    Loader::MaterialInfo record;
    record.properties = properties({Property("name", "wood")});
    // Textures and vectors share this one list. Both become parameters in the order given, which
    // is why the texture is found at index 0 below.
    record.textures = properties({Property::element("TexDiffuse", crate), Property("MatColor", 1, 0, 0, 1)});
    builder.onMaterial(&record);

    const auto& desc = static_cast<Tolm_render::NullMaterial*>(scene.materials[0]->material)->desc;
    // The record names no shader at all, so the first property can only come from the render mode.
    EXPECT_EQ(desc.properties.front(), (std::pair<std::string, std::string>{"shader", "tolm_3d_emu_3ds.fx"}));
    ASSERT_EQ(desc.params.size(), 2u);
    auto* texture = static_cast<Tolm_render::NullTexture*>(desc.params[0].texture.texture);
    ASSERT_NE(texture, nullptr);
    // Bit 1 has the value 2. Only this bit is tested, so other load flags may change without
    // breaking the check.
    EXPECT_EQ(texture->loadFlags & 2, 2);
    EXPECT_EQ(texture->fileName, "crate.png");
}

}  // namespace
