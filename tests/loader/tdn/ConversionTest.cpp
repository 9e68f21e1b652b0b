/*
 * Runs small scenes through the steps that prepare a 3DN model and checks the result. A case pairs
 * a function that builds a scene with a check; convert writes the scene to bytes, reads it back
 * and applies the steps in order. The check also receives the scene after a plain write and read,
 * so differences come from the steps and not from the file format. Nodes, bones, meshes and
 * triangle buffers added to emptyModel start at index 1, while vertex buffers start at 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "SceneFixture.h"
#include "loader/Records.h"
#include "loader/tdn/Conversion3DN.h"
#include "loader/tdn/FileMatrix.h"

namespace {

using Loader::Scene3DN;
using TestFixture::emptyModel;
using TestFixture::fileMatrix;

// What the preparation steps leave behind.
struct Converted {
    Scene3DN model;
    // Its flags and decode matrices are indexed by mesh number, so the first mesh a test adds is
    // at 1.
    Loader::MeshPreparation meshes;
    std::vector<Loader::BoneGroup> groups;
    // Holds messages from the reading as well as from the steps that take the log.
    std::vector<std::string> messages;
};

// Writes the fixture, reads it back and runs every preparation step in the loader's order.
Converted convert(const Scene3DN& fixture) {
    Converted out;
    const Loader::MessageSink log = [&out](const std::string& m) { out.messages.push_back(m); };
    // ASSERT_TRUE cannot be used here, because it returns without a value and this function has to
    // return one.
    EXPECT_TRUE(TestFixture::loadBytes(Loader::Writer3DN::toBytes(fixture), out.model, &out.messages));
    Scene3DN& m = out.model;
    // The order matters. Nodes are split before names are made unique, so names of new nodes are
    // checked too. First frames are cleaned before the meshes are prepared, since cleaning changes
    // the bind matrix that gets baked into positions. Keys must exist before they can be thinned.
    Loader::weldVertices(m);
    Loader::splitNodes(m);
    Loader::makeNamesUnique(m);
    Loader::cleanFirstFrames(m);
    out.meshes = Loader::prepareMeshes(m);
    Loader::rebuildKeyTracks(m, log);
    Loader::thinKeyTracks(m);
    out.groups = Loader::buildBoneGroups(m, log);
    return out;
}

// A unit cube as a triangle soup: 12 triangles, 36 corners, 24 distinct (position, normal)
// vertices.
Scene3DN::VertexBuffer cubeSoup() {
    // Builds six faces of two triangles. A face uses corners 0, 1, 2, 0, 2, 3, so its six soup
    // vertices hold four distinct ones, and 6 * 4 gives the 24. Cube corners at the same position
    // on different faces stay apart because their normals differ.
    Scene3DN::VertexBuffer vb;
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            Tolm::Vec3 n;
            n[axis] = side;
            Tolm::Vec3 corner[4];
            // The two other axes follow in cyclic order, so for axis 1 the face is spanned by u =
            // 2 and v = 0.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const float us[4] = {-1, 1, 1, -1};
            const float vs[4] = {-1, -1, 1, 1};
            for (int c = 0; c < 4; ++c) {
                corner[c][axis] = side;
                corner[c][u] = us[c];
                corner[c][v] = vs[c];
            }
            for (int c : {0, 1, 2, 0, 2, 3}) {
                vb.positions.push_back(corner[c]);
                vb.normals.push_back(n);
            }
        }
    }
    return vb;
}

// One triangle buffer listing its vertices in order, triangle by triangle.
Scene3DN::TriangleBuffer soupTriangles(int vertexCount, int32_t material = 0) {
    Scene3DN::TriangleBuffer tb;
    tb.vertexBuffer = 0;
    tb.lists.emplace_back();
    // Vertices that do not fill a last triangle are left out: a count of 7 gives triangles (0, 1,
    // 2) and (3, 4, 5).
    for (int i = 0; i + 2 < vertexCount; i += 3)
        tb.lists[0].push_back({i, i + 1, i + 2});
    // One material for the one triangle list above; 0 stands for no material.
    tb.materials = {material};
    return tb;
}

Scene3DN meshModel(const Scene3DN::VertexBuffer& vb, const Scene3DN::TriangleBuffer& tb) {
    Scene3DN m = emptyModel();
    m.vertexBuffers.push_back(vb);
    m.triangleBuffers.push_back(tb);
    Scene3DN::Mesh mesh;
    // Index 0 of the triangle buffers is taken by emptyModel, so the buffer pushed above is number
    // 1.
    mesh.triangleBuffer = 1;
    mesh.skinned = 1;  // keeps the positions as written
    m.meshes.push_back(mesh);
    return m;
}

Scene3DN::Node node(const char* name, int parent = 0) {
    Scene3DN::Node n;
    n.name = name;
    n.parent = parent;
    return n;
}

Scene3DN::Node movingNode(const char* name, const std::vector<float>& xs) {
    Scene3DN::Node n = node(name);
    // One matrix per frame, so the length of xs sets how many frames the node has; only x moves.
    for (float x : xs)
        n.matrices.push_back(fileMatrix(x, 0, 0));
    return n;
}

// Compares what the triangles draw, corner by corner through the indices, so welding may merge and
// reorder vertices freely as long as the corners keep their values. Both models need normals, and
// only the first list of triangle buffer 1 is compared.
void expectSameCorners(const Scene3DN& before, const Scene3DN& after) {
    const auto& b = before.vertexBuffers[0];
    const auto& a = after.vertexBuffers[0];
    const auto& bt = before.triangleBuffers[1].lists[0];
    const auto& at = after.triangleBuffers[1].lists[0];
    ASSERT_EQ(bt.size(), at.size());
    for (size_t t = 0; t < bt.size(); ++t) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(a.positions[static_cast<size_t>(at[t][c])], b.positions[static_cast<size_t>(bt[t][c])]);
            // A float comparison takes 0 and -0 as equal; comparing the bytes also catches a lost
            // sign.
            EXPECT_EQ(std::memcmp(&a.normals[static_cast<size_t>(at[t][c])], &b.normals[static_cast<size_t>(bt[t][c])],
                                  sizeof(Tolm::Vec3)),
                      0);
        }
    }
}

// The fixture is a function, so the scene is built only when its test runs. The check gets that
// scene after a write and read, together with the converted one.
struct ConversionCase {
    const char* name;
    std::function<Scene3DN()> fixture;
    std::function<void(const Scene3DN& fixture, const Converted&)> check;
};

std::vector<ConversionCase> conversionCases() {
    std::vector<ConversionCase> cases;

    cases.push_back({"CubeSoupWeldsTo24Vertices",
                     [] {
                         const auto vb = cubeSoup();
                         return meshModel(vb, soupTriangles(36));
                     },
                     [](const Scene3DN& fixture, const Converted& c) {
                         // The 36 corners collapse to the 24 distinct pairs of position and
                         // normal, and the normals must shrink along with the positions.
                         EXPECT_EQ(c.model.vertexBuffers[0].vertexCount(), 24);
                         EXPECT_EQ(c.model.vertexBuffers[0].normals.size(), 24u);
                         expectSameCorners(fixture, c.model);
                     }});

    cases.push_back({"BufferWithFewerVerticesThanCornersStaysUnwelded",
                     [] {
                         auto vb = cubeSoup();
                         // Drops the sixth face and keeps the 30 vertices of the first five.
                         vb.positions.resize(30);
                         vb.normals.resize(30);
                         auto tb = soupTriangles(30);
                         // Two repeated triangles bring the corners to 36 over 30 vertices. Some
                         // vertices are now shared, so the buffer is no longer a soup and has to
                         // come through unchanged.
                         tb.lists[0].push_back({0, 1, 2});
                         tb.lists[0].push_back({3, 4, 5});  // 12 triangles over 30 vertices
                         return meshModel(vb, tb);
                     },
                     [](const Scene3DN& fixture, const Converted& c) {
                         EXPECT_EQ(c.model.vertexBuffers[0], fixture.vertexBuffers[0]);
                         EXPECT_EQ(c.model.triangleBuffers[1], fixture.triangleBuffers[1]);
                     }});

    cases.push_back({"SignedZeroNormalsStayApart",
                     [] {
                         Scene3DN::VertexBuffer vb;
                         vb.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
                         // The fourth normal differs from the first only in the sign of its zero
                         // x. Welding that compared floats would merge the two and leave 3
                         // vertices instead of 4.
                         vb.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {-0.0f, 0, 1}, {0, 0, 1}, {0, 0, 1}};
                         return meshModel(vb, soupTriangles(6));
                     },
                     [](const Scene3DN& fixture, const Converted& c) {
                         // Corners 1, 2 weld with 4, 5; corner 0 and corner 3 differ in one bit.
                         EXPECT_EQ(c.model.vertexBuffers[0].vertexCount(), 4);
                         expectSameCorners(fixture, c.model);
                     }});

    cases.push_back({"WeldedVerticesComeInByteOrder",
                     [] {
                         Scene3DN::VertexBuffer vb;
                         // The x values 1 and 2 appear twice, so four vertices remain. Without
                         // normals, the positions alone decide what is merged and in which order.
                         vb.positions = {{2, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {2, 0, 0}, {-1, 0, 0}};
                         return meshModel(vb, soupTriangles(6));
                     },
                     [](const Scene3DN&, const Converted& c) {
                         // Byte-wise order of the little-endian images, lowest byte first:
                         // 0.5 = 00 00 00 3F, 2.0 = 00 00 00 40, 1.0 = 00 00 80 3F and
                         // -1.0 = 00 00 80 BF. Not the numeric order.
                         const auto& p = c.model.vertexBuffers[0].positions;
                         ASSERT_EQ(p.size(), 4u);
                         EXPECT_EQ(p[0].x, 0.5f);
                         EXPECT_EQ(p[1].x, 2.0f);
                         EXPECT_EQ(p[2].x, 1.0f);
                         EXPECT_EQ(p[3].x, -1.0f);
                     }});

    cases.push_back({"BoneThatShowsAMeshGetsAMeshChild",
                     [] {
                         Scene3DN m = emptyModel();
                         m.bones.push_back({});
                         m.meshes.push_back({});
                         Scene3DN::Node arm = movingNode("Arm", {1, 2});
                         // The node is both a bone and the holder of a mesh, which is the
                         // combination splitNodes takes apart.
                         arm.bone = 1;
                         arm.mesh = 1;
                         m.nodes.push_back(arm);
                         // The link between bone and node runs both ways, so the bone has to name
                         // the node as well.
                         m.bones[1].node = 1;
                         return m;
                     },
                     [](const Scene3DN& fixture, const Converted& c) {
                         // The three nodes are the one at index 0, the arm and the new child,
                         // which goes to the end so that existing node numbers stay valid.
                         ASSERT_EQ(c.model.nodes.size(), 3u);
                         const auto& arm = c.model.nodes[1];
                         const auto& child = c.model.nodes[2];
                         EXPECT_EQ(arm.bone, 1);
                         // The mesh moves to the child, and the bone stays with the arm together
                         // with its movement.
                         EXPECT_EQ(arm.mesh, 0);
                         EXPECT_EQ(arm.children, (std::vector<int32_t>{2}));
                         EXPECT_EQ(child.name, "Arm.mesh");
                         EXPECT_EQ(child.parent, 1);
                         EXPECT_EQ(child.mesh, 1);
                         EXPECT_EQ(child.bone, 0);
                         EXPECT_EQ(child.layer, 0);
                         // Same world matrices, so the child sits still relative to the bone.
                         EXPECT_EQ(child.translationKeys, (std::vector<Tolm::Vec3>{{0, 0, 0}}));
                         (void)fixture;
                     }});

    cases.push_back({"DuplicateNamesGetSuffixes",
                     [] {
                         Scene3DN m = emptyModel();
                         for (const char* name : {"box", "box", "crate", "box"})
                             m.nodes.push_back(node(name));
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         std::vector<std::string> names;
                         for (size_t i = 1; i < c.model.nodes.size(); ++i)
                             names.push_back(c.model.nodes[i].name);
                         // The first "box" keeps its name. Suffixes count from 0 with the first
                         // repeat, so the second box is box_0 and the third box_1; "crate" in
                         // between does not affect the count.
                         EXPECT_EQ(names, (std::vector<std::string>{"box", "box_0", "crate", "box_1"}));
                     }});

    cases.push_back({"StillNodeKeepsSingleKeys",
                     [] {
                         Scene3DN m = emptyModel();
                         m.nodes.push_back(movingNode("still", {3, 3, 3, 3}));
                         m.nodes.push_back(movingNode("mover", {0, 1, 2, 3}));  // makes 4 frames
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         const auto& still = c.model.nodes[1];
                         // Four equal frames shrink to one key for each of the three tracks. One
                         // key holds for the whole animation, so no frame numbers are stored.
                         EXPECT_EQ(still.translationKeys, (std::vector<Tolm::Vec3>{{3, 0, 0}}));
                         EXPECT_EQ(still.scaleKeys, (std::vector<float>{1.0f}));
                         EXPECT_EQ(still.rotationKeys.size(), 1u);
                         EXPECT_TRUE(still.translationFrames.empty());
                         EXPECT_TRUE(still.scaleFrames.empty());
                         EXPECT_TRUE(still.rotationFrames.empty());
                     }});

    cases.push_back({"StepTrackThinsToTheFramesAroundTheStep",
                     [] {
                         Scene3DN m = emptyModel();
                         std::vector<float> xs(20, 0.0f);
                         // Frames 0 to 9 stand at 0 and frames 10 to 19 at 5.
                         std::fill(xs.begin() + 10, xs.end(), 5.0f);
                         m.nodes.push_back(movingNode("door", xs));
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         const auto& door = c.model.nodes[1];
                         // The first and last frame stay, and so do both sides of the step. Frames
                         // 1 to 8 and 11 to 18 repeat their neighbours and go, but dropping 9 or
                         // 10 would lose the place where the step happens.
                         EXPECT_EQ(door.translationFrames, (std::vector<uint16_t>{0, 9, 10, 19}));
                         EXPECT_EQ(door.translationKeys,
                                   (std::vector<Tolm::Vec3>{{0, 0, 0}, {0, 0, 0}, {5, 0, 0}, {5, 0, 0}}));
                     }});

    cases.push_back({"TrackChangingEveryFrameKeepsAllKeys",
                     [] {
                         Scene3DN m = emptyModel();
                         m.nodes.push_back(movingNode("slide", {0, 1, 2, 3, 4}));
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         const auto& slide = c.model.nodes[1];
                         EXPECT_EQ(slide.translationKeys.size(), 5u);
                         // With more than one key, an empty frame list means one key per frame:
                         // key 3 belongs to frame 3. Frame numbers appear only after thinning has
                         // removed keys.
                         EXPECT_TRUE(slide.translationFrames.empty());
                     }});

    cases.push_back({"ChildKeysAreRelativeToTheParent",
                     [] {
                         Scene3DN m = emptyModel();
                         m.nodes.push_back(movingNode("parent", {0, 10}));
                         Scene3DN::Node child = movingNode("child", {1, 11});
                         child.parent = 1;
                         m.nodes.push_back(child);
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         // The file's matrices are in world space. Taking the parent away gives 1
                         // - 0 and 11 - 10, so the child stays at 1 in both frames and a single
                         // key is enough.
                         EXPECT_EQ(c.model.nodes[2].translationKeys, (std::vector<Tolm::Vec3>{{1, 0, 0}}));
                     }});

    cases.push_back({"NodeWithoutMatricesGetsNoKeys",
                     [] {
                         Scene3DN m = emptyModel();
                         m.nodes.push_back(node("empty"));
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         // No zero key: the reporting reads empty tracks as the identity.
                         EXPECT_TRUE(c.model.nodes[1].translationKeys.empty());
                         EXPECT_TRUE(c.model.nodes[1].scaleKeys.empty());
                         EXPECT_TRUE(c.model.nodes[1].rotationKeys.empty());
                     }});

    cases.push_back({"FirstFrameBecomesACleanTransform",
                     [] {
                         Scene3DN m = emptyModel();
                         Scene3DN::Mesh mesh;
                         // A bind matrix other than the identity, so the products compared below
                         // also show that the correction is applied on the right side of it.
                         mesh.inverseBind = fileMatrix(0, 0, -1);
                         mesh.skinned = 1;
                         m.meshes.push_back(mesh);
                         Scene3DN::Node n = node("sheared");
                         Tolm::Matrix44 first = fileMatrix(1, 2, 3);
                         // Column lengths of 1, 2 and 3 have the mean 2, which is the uniform
                         // scale expected below.
                         first.m[0][0] = 1.0f;
                         first.m[1][1] = 2.0f;
                         first.m[2][2] = 3.0f;  // non-uniform scale
                         // The second frame is already clean. It is there to show that it gets
                         // corrected along with the first.
                         n.matrices = {first, fileMatrix(4, 5, 6)};
                         n.mesh = 1;
                         m.nodes.push_back(n);
                         return m;
                     },
                     [](const Scene3DN& fixture, const Converted& c) {
                         const auto& n = c.model.nodes[1];
                         const Tolm::Matrix44 clean = Loader::columnForm(n.matrices[0]);
                         // Uniform scale (the mean column length), same translation.
                         for (int a = 0; a < 3; ++a)
                             EXPECT_NEAR(clean.m[a][a], 2.0f, 1e-5f);
                         // In column form the translation is in the last column, so m[1][3] is the
                         // y of (1, 2, 3).
                         EXPECT_NEAR(clean.m[1][3], 2.0f, 1e-5f);
                         // Every frame's node matrix times the mesh's bind matrix is unchanged.
                         for (size_t f = 0; f < 2; ++f) {
                             // Cleaning changes frame 0, so the bind matrix has to take up the
                             // difference, and the other frames must then be adjusted to that new
                             // bind matrix. Without the last part, frame 0 would still match and
                             // frame 1 would not.
                             const Tolm::Matrix44 before = Loader::columnForm(fixture.nodes[1].matrices[f]) *
                                                           Loader::columnForm(fixture.meshes[1].inverseBind);
                             const Tolm::Matrix44 after =
                                 Loader::columnForm(n.matrices[f]) * Loader::columnForm(c.model.meshes[1].inverseBind);
                             for (int i = 0; i < 4; ++i)
                                 for (int j = 0; j < 4; ++j)
                                     EXPECT_NEAR(after.m[i][j], before.m[i][j], 1e-4f) << f << i << j;
                         }
                     }});

    const auto bakedMesh = [](int32_t material) {
        Scene3DN::VertexBuffer vb;
        // After the bind translation (1, 1, 1): x -1..3, y 0..4, z 1..5, centre (1, 2, 3).
        // Four vertices under one triangle: not a soup, so welding keeps the order.
        vb.positions = {{-2, -1, 0}, {2, 3, 4}, {0, 0, 0}, {0, 0, 0}};
        vb.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        Scene3DN m = meshModel(vb, soupTriangles(3, material));
        // Turns off what meshModel set, so the bind matrix is baked into the positions.
        m.meshes[1].skinned = 0;
        m.meshes[1].inverseBind = fileMatrix(1, 1, 1);
        m.materials.push_back({});
        return m;
    };
    cases.push_back({"SmallMeshIsStoredInTheUnitCube", [=] { return bakedMesh(1); },
                     [](const Scene3DN&, const Converted& c) {
                         EXPECT_EQ(c.meshes.flags[1], 3);
                         // The box is 4 wide on the three axes, so the scale is half of that, 2,
                         // and the last column holds the centre (1, 2, 3). Vertex 0 goes from (-2,
                         // -1, 0) to (-1, 0, 1) by the bind matrix, and minus the centre and
                         // halved it becomes (-1, -1, -1).
                         EXPECT_EQ(c.meshes.decode[1], Tolm::Matrix34(2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3));
                         const auto& p = c.model.vertexBuffers[0].positions;
                         EXPECT_EQ(p[0], (Tolm::Vec3{-1, -1, -1}));
                         EXPECT_EQ(p[1], (Tolm::Vec3{1, 1, 1}));
                         // Vertex 2 is baked to (1, 1, 1) and stored as (0, -0.5, -1). Decoding
                         // doubles that and adds the centre, which brings (1, 1, 1) back.
                         EXPECT_EQ(c.meshes.decode[1].transformPoint(p[2]), (Tolm::Vec3{1, 1, 1}));
                     }});
    cases.push_back({"MeshWithoutMaterialsKeepsBakedPositions", [=] { return bakedMesh(0); },
                     [](const Scene3DN&, const Converted& c) {
                         EXPECT_EQ(c.meshes.flags[1], 0);
                         // Only the bind translation is applied here: (-2, -1, 0) plus (1, 1, 1),
                         // with no scaling to the unit cube.
                         EXPECT_EQ(c.model.vertexBuffers[0].positions[0], (Tolm::Vec3{-1, 0, 1}));
                     }});
    cases.push_back({"FlatPointMeshIsNotDividedByZero",
                     [] {
                         Scene3DN::VertexBuffer vb;
                         // The box has no extent on any axis, so scaling to the unit cube would
                         // compute 0 / 0 and turn the positions into NaN.
                         vb.positions = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
                         Scene3DN m = meshModel(vb, soupTriangles(3, 1));
                         m.meshes[1].skinned = 0;
                         m.materials.push_back({});
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         EXPECT_EQ(c.meshes.flags[1], Loader::MeshInfo::kSmallExtent);
                         // The three equal vertices form a soup and may be welded to one, so only
                         // the first is checked.
                         EXPECT_EQ(c.model.vertexBuffers[0].positions[0], (Tolm::Vec3{1, 1, 1}));
                     }});
    // 2 / 1e-39 overflows to infinity, and the flat axes would then read 0 * infinity.
    cases.push_back({"MeshTooSmallToScaleKeepsItsPositions",
                     [] {
                         Scene3DN::VertexBuffer vb;
                         // 1e-39 is below the smallest normal float but not zero, so a test for a
                         // zero extent alone would let it through. 2 / 1e-39 is 2e39, above the
                         // largest float of about 3.4e38.
                         vb.positions = {{0, 0, 0}, {1e-39f, 0, 0}, {0, 0, 0}};
                         Scene3DN m = meshModel(vb, soupTriangles(3, 1));
                         m.meshes[1].skinned = 0;
                         m.materials.push_back({});
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         EXPECT_EQ(c.meshes.flags[1], Loader::MeshInfo::kSmallExtent);
                         // The decode matrix has to stay at its default, since positions that were
                         // not scaled must not be decoded with a scale either.
                         EXPECT_EQ(c.meshes.decode[1], Tolm::Matrix34());
                         // Three vertices under one triangle are a soup, so welding may merge the
                         // two at the origin and change the order. The check therefore accepts
                         // either point at any index.
                         for (const Tolm::Vec3& p : c.model.vertexBuffers[0].positions)
                             EXPECT_TRUE(p == (Tolm::Vec3{0, 0, 0}) || p == (Tolm::Vec3{1e-39f, 0, 0}))
                                 << p.x << " " << p.y << " " << p.z;
                     }});

    const auto skinned = [](std::vector<int32_t> bones, std::vector<float> weights) {
        // A fourth, unused vertex keeps welding from reordering the three that are checked.
        Scene3DN::VertexBuffer vb;
        // Callers pass bones and weights for the first three vertices. The fourth gets bone 0 with
        // weight 0, added below so that both lists stay as long as the positions.
        vb.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
        bones.push_back(0);
        weights.push_back(0);
        // The outer list has one entry per influence and the inner one per vertex, so these
        // vertices have a single influence, the one bone(0) returns.
        vb.bones = {bones};
        vb.weights = {weights};
        return vb;
    };
    // Adds a skinned mesh drawing the first triangle of its own vertex buffer.
    const auto addSkinnedMesh = [](Scene3DN& m, const Scene3DN::VertexBuffer& vb) {
        m.vertexBuffers.push_back(vb);
        Scene3DN::TriangleBuffer tb = soupTriangles(3);
        // soupTriangles points at vertex buffer 0, so the index has to be replaced by that of the
        // buffer just added. Otherwise a second mesh would draw the vertices of the first.
        tb.vertexBuffer = static_cast<int32_t>(m.vertexBuffers.size()) - 1;
        m.triangleBuffers.push_back(tb);
        Scene3DN::Mesh mesh;
        mesh.skinned = 1;
        mesh.triangleBuffer = static_cast<int32_t>(m.triangleBuffers.size()) - 1;
        m.meshes.push_back(mesh);
    };
    cases.push_back({"OneBoneSharedByTwoMeshesMakesOneGroup",
                     [=] {
                         Scene3DN m = emptyModel();
                         m.bones.push_back({});
                         // The meshes have separate vertex buffers and share only bone 1, so it is
                         // the bone that joins them into one group.
                         for (int k = 0; k < 2; ++k)
                             addSkinnedMesh(m, skinned({1, 1, 1}, {1, 1, 1}));
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         ASSERT_EQ(c.groups.size(), 1u);
                         EXPECT_EQ(c.groups[0].bones, (std::vector<int32_t>{1}));
                         EXPECT_EQ(c.groups[0].meshes, (std::vector<int32_t>{1, 2}));
                         // After grouping, a vertex stores the position of its bone in the group's
                         // list and not the bone's number. Bone 1 is first in that list, so it
                         // becomes 0.
                         for (const auto& vb : c.model.vertexBuffers)
                             EXPECT_EQ(vb.bone(0), (std::vector<int32_t>{0, 0, 0, 0}));
                     }});
    cases.push_back({"SeparateBoneSetsMakeSeparateGroups",
                     [=] {
                         Scene3DN m = emptyModel();
                         m.bones.resize(5);
                         // The mesh with the higher bones comes first, so group order and mesh
                         // order differ. The sets have no bone in common, which keeps the groups
                         // apart.
                         const std::vector<std::vector<int32_t>> bones = {{3, 4, 3}, {1, 2, 1}};
                         for (const std::vector<int32_t>& set : bones)
                             addSkinnedMesh(m, skinned(set, {1, 0.5f, 0}));
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         ASSERT_EQ(c.groups.size(), 2u);
                         // Groups come in the order of their first bone.
                         EXPECT_EQ(c.groups[0].bones, (std::vector<int32_t>{1, 2}));
                         EXPECT_EQ(c.groups[0].meshes, (std::vector<int32_t>{2}));
                         EXPECT_EQ(c.groups[1].bones, (std::vector<int32_t>{3, 4}));
                         EXPECT_EQ(c.groups[1].meshes, (std::vector<int32_t>{1}));
                         // Local indices where weighted, 0 where the weight is 0.
                         EXPECT_EQ(c.model.vertexBuffers[0].bone(0), (std::vector<int32_t>{0, 1, 0, 0}));
                     }});
    cases.push_back({"BonesOutsideTheBoneListAreSkipped",
                     [=] {
                         Scene3DN m = emptyModel();
                         m.bones.resize(2);
                         // The list holds bones 0 and 1, so 77 is past its end and -4 before its
                         // start. Both have full weight, so they are skipped for their number and
                         // not for a zero weight.
                         addSkinnedMesh(m, skinned({1, 77, -4}, {1, 1, 1}));
                         return m;
                     },
                     [](const Scene3DN&, const Converted& c) {
                         ASSERT_EQ(c.groups.size(), 1u);
                         EXPECT_EQ(c.groups[0].bones, (std::vector<int32_t>{1}));
                         // Vertices with a skipped bone get local index 0, which keeps the index
                         // inside the group's list.
                         EXPECT_EQ(c.model.vertexBuffers[0].bone(0), (std::vector<int32_t>{0, 0, 0, 0}));
                         EXPECT_TRUE(TestFixture::anyMessageContains(c.messages, "outside the bone list"));
                     }});
    return cases;
}

class Conversion3DN : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion3DN, GivesThePreparedModel) {
    const ConversionCase& c = GetParam();
    const Scene3DN fixture = c.fixture();
    const Converted converted = convert(fixture);
    // The plain round trip gives checks that compare whole buffers a fixture that has been through
    // the same writer and reader as the converted model.
    c.check(TestFixture::roundTrip(fixture), converted);
}

INSTANTIATE_TEST_SUITE_P(Loader, Conversion3DN, testing::ValuesIn(conversionCases()),
                         [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(Conversion3DN, FramesBeyondSixteenBitNumbersAreCutWithAMessage) {
    Scene3DN m = emptyModel();
    // Thinned tracks store frame numbers as uint16_t, which reach from 0 to 65535, so 65536 frames
    // fit and five of these do not.
    std::vector<float> xs(Scene3DN::kMaxFrames + 5);
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = static_cast<float>(i % 2);  // changes every frame: no thinning
    m.nodes.push_back(movingNode("long", xs));
    const Converted c = convert(m);
    // The values alternate between 0 and 1, so thinning removes nothing and the key count shows
    // exactly where the track was cut.
    EXPECT_EQ(c.model.nodes[1].translationKeys.size(), static_cast<size_t>(Scene3DN::kMaxFrames));
    EXPECT_TRUE(TestFixture::anyMessageContains(c.messages, "frames cut to 65536"));
}

}  // namespace
