/*
 * Checks how Scene3DN parses container files, both well-formed and damaged. Models are either
 * built as Scene3DN values and sent through the writer and back, or assembled section by section
 * with ContainerWriter3DN where the writer would not produce the wanted layout. In the second form
 * a directory section lists, per kind of record, the sections that hold the records, and records
 * refer to each other by position in those lists. The tests compare the parsed lists and the
 * messages, and for oversized input also the memory allocated.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AllocationCounter.h"
#include "SceneFixture.h"
#include "loader/tdn/Container3DN.h"

namespace {

using Loader::Scene3DN;
using TestFixture::emptyModel;
using TestFixture::fileMatrix;
using TestFixture::roundTrip;

// Every kind of record with every field the parser reads.
Scene3DN fullModel() {
    Scene3DN m = emptyModel();
    m.frames = 3.0f;
    m.fps = 25.0f;
    m.files.push_back({"crate.png", {0x89, 'P', 'N', 'G'}});
    // The first value is the file index. It is 0 because the file list has no placeholder, while
    // this texture map itself becomes entry 1.
    m.textureMaps.push_back({0, {0.0f, 0.5f}, {0.25f}, {1.0f}, {2.0f}});
    Scene3DN::Material material;
    material.name = "crate";
    // Slots left at 0 point to the placeholder texture map, which means no map is set there.
    material.textureMaps.assign(101, 0);
    material.textureMaps[Scene3DN::Material::kDiffuseSlot] = 1;
    material.textureMaps[Scene3DN::Material::kDudvSlot] = 1;
    m.materials.push_back(material);

    Scene3DN::VertexBuffer vb;
    vb.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    vb.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    vb.colors = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Channel 1 is left empty between two filled ones, so the round trip must keep channel 2 at
    // its own number instead of closing the gap.
    vb.uvw = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}}};
    // The outer index is the influence and the inner one the vertex. Vertex 2 takes 0.5 from each
    // of two influences, both naming bone 1, which adds up to 1.
    vb.weights = {{1, 1, 0.5f}, {0, 0, 0.5f}};
    vb.bones = {{1, 1, 1}, {0, 0, 1}};
    vb.illumination = {1, 1, 1};
    vb.alpha = {1, 0.5f, 0};
    m.vertexBuffers.push_back(vb);
    // The second triangle list is empty but has a material of its own, so it must survive as an
    // entry for lists and materials to stay paired.
    m.triangleBuffers.push_back({0, {{{0, 1, 2}}, {}}, {1, 0}});

    Scene3DN::Mesh mesh;
    mesh.inverseBind = fileMatrix(1, 2, 3);
    mesh.skinned = 1;
    mesh.visibility = {1, 0, 1};
    mesh.triangleBuffer = 1;
    m.meshes.push_back(mesh);
    m.cameras.push_back({{60, 61}, {0.5f}, {900}});
    Scene3DN::Light light;
    light.isSpot = 1;
    light.shadows = 1;
    light.innerAngle = {20};
    light.outerAngle = {40};
    light.range = {100};
    light.color = {{1, 0.5f, 0.25f}};
    light.intensity = {2, 3};
    m.lights.push_back(light);
    Scene3DN::Bone bone;
    // Node 2 is "hip", whose bone field names this entry in return; the link is stored on both
    // sides.
    bone.node = 2;
    bone.inverseBind = fileMatrix(0, -1, 0);
    m.bones.push_back(bone);

    Scene3DN::Node body;
    body.name = "body";
    body.layer = 1;
    body.mesh = 1;
    body.matrices = {fileMatrix(0, 0, 0), fileMatrix(1, 0, 0), fileMatrix(2, 0, 0)};
    Scene3DN::Node hip;
    hip.name = "hip";
    hip.parent = 1;
    hip.bone = 1;
    hip.matrices = {fileMatrix(0, 1, 0)};
    Scene3DN::Node cam;
    cam.name = "Camera001";
    cam.camera = 1;
    cam.translationKeys = {{0, 0, 5}};
    Scene3DN::Node lamp;
    lamp.name = "lamp";
    lamp.parent = 2;
    lamp.light = 1;
    lamp.matrices = {fileMatrix(4, 4, 4)};
    m.nodes.insert(m.nodes.end(), {body, hip, cam, lamp});
    // The parser works out the children from the parent fields, so they are filled in by hand here
    // for the comparison to hold. "body" (1) and "Camera001" (3) keep the default parent, the
    // root; "hip" (2) hangs under "body" and "lamp" (4) under "hip".
    m.nodes[0].children = {1, 3};
    m.nodes[1].children = {2};
    m.nodes[2].children = {4};
    m.layerNames = {"world", "door"};
    return m;
}

// Compares list by list rather than as a whole, so that a failure names the part that differs.
void expectSameModel(const Scene3DN& read, const Scene3DN& written) {
    EXPECT_EQ(read.frames, written.frames);
    EXPECT_EQ(read.fps, written.fps);
    EXPECT_EQ(read.files, written.files);
    EXPECT_EQ(read.textureMaps, written.textureMaps);
    EXPECT_EQ(read.materials, written.materials);
    EXPECT_EQ(read.vertexBuffers, written.vertexBuffers);
    EXPECT_EQ(read.triangleBuffers, written.triangleBuffers);
    EXPECT_EQ(read.meshes, written.meshes);
    EXPECT_EQ(read.cameras, written.cameras);
    EXPECT_EQ(read.lights, written.lights);
    EXPECT_EQ(read.bones, written.bones);
    EXPECT_EQ(read.nodes, written.nodes);
    EXPECT_EQ(read.layerNames, written.layerNames);
}

TEST(Scene3DN, WrittenModelReadsBackTheSame) {
    const Scene3DN written = fullModel();
    std::vector<std::string> messages;
    const Scene3DN read = roundTrip(written, &messages);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    expectSameModel(read, written);
}

// Every section now begins with an item whose name and data both have length 0. The parser must
// step over it and still find the named items behind it, without a message.
TEST(Scene3DN, UnnamedItemsInEverySectionChangeNothing) {
    const Scene3DN written = fullModel();
    Scene3DN read;
    std::vector<std::string> messages;
    ASSERT_TRUE(TestFixture::loadBytes(TestFixture::withUnnamedItems(Loader::Writer3DN::toBytes(written)), read, &messages));
    EXPECT_TRUE(messages.empty()) << messages.front();
    expectSameModel(read, written);
}

TEST(Scene3DN, MissingItemsKeepTheirDefaults) {
    Scene3DN m = emptyModel();
    Scene3DN::VertexBuffer vb;
    vb.positions = {{1, 2, 3}};
    m.vertexBuffers.push_back(vb);
    m.meshes.push_back({});  // written with an identity "inv0_matrix"; see the container below
    const Scene3DN read = roundTrip(m);
    ASSERT_EQ(read.vertexBuffers.size(), 1u);
    EXPECT_TRUE(read.vertexBuffers[0].normals.empty());
    EXPECT_TRUE(read.vertexBuffers[0].colors.empty());
    EXPECT_TRUE(read.vertexBuffers[0].channel(0).empty());
    EXPECT_TRUE(read.vertexBuffers[0].bone(0).empty());

    // A mesh section without "inv0_matrix" at all.
    Loader::ContainerWriter3DN w;
    const int dir = w.addSection();
    const int mesh = w.addSection();
    w.addInt(mesh, "is_skined", 1);
    // The same section is listed twice: once to fill placeholder entry 0, and once as mesh 1, the
    // entry checked below.
    w.addArray(dir, "mesh", std::vector<int32_t>{mesh, mesh});
    Scene3DN bare;
    ASSERT_TRUE(TestFixture::loadBytes(w.bytes(), bare));
    ASSERT_EQ(bare.meshes.size(), 2u);
    EXPECT_EQ(bare.meshes[1].inverseBind, Tolm::Matrix44());
    EXPECT_EQ(bare.meshes[1].skinned, 1);
}

// The node section has no matrix item, so the node must take over the matrices stored with the
// mesh it shows.
TEST(Scene3DN, StillNodeTakesTheMatrixOfWhatItShows) {
    Loader::ContainerWriter3DN w;
    const int dir = w.addSection();
    const int root = w.addSection();
    const int boxNode = w.addSection();
    const int placeholderMesh = w.addSection();
    const int boxMesh = w.addSection();
    w.addText(boxNode, "name", "box");
    // This is a position in the directory's mesh list, where boxMesh comes second, and not the
    // section number returned by addSection().
    w.addInt(boxNode, "mesh", 1);
    const std::vector<Tolm::Matrix44> meshMatrix{fileMatrix(5, 6, 7)};
    w.addArray(boxMesh, "matrix", meshMatrix);
    w.addArray(dir, "node", std::vector<int32_t>{root, boxNode});
    w.addArray(dir, "mesh", std::vector<int32_t>{placeholderMesh, boxMesh});
    Scene3DN m;
    ASSERT_TRUE(TestFixture::loadBytes(w.bytes(), m));
    ASSERT_EQ(m.nodes.size(), 2u);
    EXPECT_EQ(m.nodes[1].matrices, meshMatrix);
    // No parent was written for the box, so it falls to the root, and the root's child list is
    // built from that.
    EXPECT_EQ(m.nodes[0].children, (std::vector<int32_t>{1}));
}

// The parser appends a node for the bone after the existing ones, here as entry 2 behind the root
// and "a". It takes the bone's name and matrices, and both records must then refer to each other.
// The new node must also appear among the root's children.
TEST(Scene3DN, BoneWithoutNodeBecomesANodeUnderTheRoot) {
    Scene3DN m = emptyModel();
    Scene3DN::Node a;
    a.name = "a";
    m.nodes.push_back(a);
    Scene3DN::Bone bone;
    bone.name = "spine";
    bone.matrices = {fileMatrix(0, 2, 0)};
    m.bones.push_back(bone);
    const Scene3DN read = roundTrip(m);
    ASSERT_EQ(read.nodes.size(), 3u);
    EXPECT_EQ(read.nodes[2].name, "spine");
    EXPECT_EQ(read.nodes[2].bone, 1);
    EXPECT_EQ(read.nodes[2].parent, 0);
    EXPECT_EQ(read.nodes[2].matrices, bone.matrices);
    EXPECT_EQ(read.bones[1].node, 2);
    EXPECT_EQ(read.nodes[0].children, (std::vector<int32_t>{1, 2}));
}

struct ListCountCase {
    // Used as the test name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    int carried;  // -1: no "triangle_ile" item
    // The numbers n for which a "triangle<n>" item is written.
    std::vector<int> present;
    // Length of the material list, which can differ from the number of triangle items.
    size_t materials;
    size_t expectedLists;
    // Whether a message about the carried count is expected.
    bool clipped;
};

class TriangleListCount : public testing::TestWithParam<ListCountCase> {};

// A believable carried count wins: with 2 carried and items 0, 1 and 2 present, the third item is
// left out. Without a count the highest item number decides, so items 0 and 3 give 3 + 1 = 4
// lists, with 1 and 2 empty. A count of 1232131 backed by two items and two materials is cut to 2
// and reported.
TEST_P(TriangleListCount, CountsOnlyListsThatCanExist) {
    const ListCountCase& c = GetParam();
    Loader::ContainerWriter3DN w;
    const int dir = w.addSection();
    const int vbSection = w.addSection();
    const int tbSection = w.addSection();
    w.addArray(vbSection, "xyz", std::vector<Tolm::Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    w.addInt(tbSection, "vertexbuffer", 0);
    if (c.carried >= 0)
        w.addInt(tbSection, "triangle_ile", c.carried);
    for (int n : c.present)
        w.addArray(tbSection, "triangle" + std::to_string(n), std::vector<Loader::Triangle>{{0, 1, 2}});
    w.addArray(tbSection, "material", std::vector<int32_t>(c.materials, 0));
    w.addArray(dir, "vertexbuffer", std::vector<int32_t>{vbSection});
    // Listed twice so that the real buffer is entry 1, behind the placeholder position.
    w.addArray(dir, "trianglebuffer", std::vector<int32_t>{tbSection, tbSection});

    Scene3DN m;
    std::vector<std::string> messages;
    ASSERT_TRUE(TestFixture::loadBytes(w.bytes(), m, &messages));
    const Scene3DN::TriangleBuffer& tb = m.triangleBuffers[1];
    EXPECT_EQ(tb.lists.size(), c.expectedLists);
    for (size_t n = 0; n < tb.lists.size(); ++n) {
        // A list without an item of its own must still exist, but hold no triangles.
        const bool listed = std::find(c.present.begin(), c.present.end(), static_cast<int>(n)) != c.present.end();
        EXPECT_EQ(tb.lists[n].size(), listed ? 1u : 0u) << "list " << n;
    }
    EXPECT_EQ(TestFixture::anyMessageContains(messages, "triangle_ile"), c.clipped);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, TriangleListCount,
    testing::Values(ListCountCase{"CarriedCountReadsExactlyThatMany", 2, {0, 1, 2}, 2, 2, false},
                    ListCountCase{"MissingCountRunsToHighestPresent", -1, {0, 3}, 0, 4, false},
                    ListCountCase{"CarriedCountMayCoverEmptyLists", 3, {0}, 3, 3, false},
                    ListCountCase{"ImpossibleCarriedCountIsClipped", 1232131, {0, 1}, 2, 2, true},
                    ListCountCase{"NoListsAtAll", -1, {}, 0, 0, false},
                    // No count can reach list number 2147483647; counting up to it overflowed.
                    ListCountCase{"ListNumberNoCountCanReachIsIgnored", -1, {0, 2147483647}, 0, 1, false}),
    [](const testing::TestParamInfo<ListCountCase>& info) { return info.param.name; });

// Ten bad values are written: the normal count, a triangle corner, a material, the vertex buffer
// of the second triangle buffer, the mesh's triangle buffer, the texture map's file, the node's
// parent, mesh and light, and the bone's node. Each must be dropped with one message while the
// load goes on, which gives the ten messages expected at the end.
TEST(Scene3DN, ReferencesPastTheirListsAreDropped) {
    Scene3DN m = emptyModel();
    Scene3DN::VertexBuffer vb;
    vb.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    vb.normals = {{0, 0, 1}};  // one normal for three vertices
    m.vertexBuffers.push_back(vb);
    // The second triangle uses vertex 3 of a buffer whose last vertex is 2, so that triangle alone
    // is removed.
    m.triangleBuffers.push_back({0, {{{0, 1, 2}, {0, 1, 3}}}, {9}});
    m.triangleBuffers.push_back({4, {}, {}});
    Scene3DN::Mesh mesh;
    mesh.triangleBuffer = 7;
    m.meshes.push_back(mesh);
    m.textureMaps.push_back({3, {}, {}, {}, {}});
    Scene3DN::Node node;
    node.name = "n";
    node.parent = 40;
    // The mesh list has entries 0 and 1, so 2 is the first index past its end.
    node.mesh = 2;
    node.light = -3;
    m.nodes.push_back(node);
    m.bones.push_back({12, {}, {}, {}});

    std::vector<std::string> messages;
    const Scene3DN read = roundTrip(m, &messages);
    EXPECT_TRUE(read.vertexBuffers[0].normals.empty());
    EXPECT_EQ(read.triangleBuffers[1].lists[0], (std::vector<Loader::Triangle>{{0, 1, 2}}));
    EXPECT_EQ(read.triangleBuffers[1].materials, (std::vector<int32_t>{0}));
    // Vertex buffers and files have no placeholder, so a dropped reference to them becomes -1.
    // References to lists with an entry 0 fall back to 0 instead.
    EXPECT_EQ(read.triangleBuffers[2].vertexBuffer, -1);
    EXPECT_EQ(read.meshes[1].triangleBuffer, 0);
    EXPECT_EQ(read.textureMaps[1].file, -1);
    EXPECT_EQ(read.nodes[1].parent, 0);
    EXPECT_EQ(read.nodes[1].mesh, 0);
    EXPECT_EQ(read.nodes[1].light, 0);
    // The bone's node was out of range, so it got a node of its own.
    EXPECT_EQ(read.bones[1].node, 2);
    EXPECT_EQ(messages.size(), 10u);
}

TEST(Scene3DN, ParentLoopIsCutAtTheRoot) {
    Scene3DN m = emptyModel();
    // Node 1 gets parent 2, node 2 gets parent 3 and node 3 gets parent 1, a ring that never
    // reaches the root.
    for (int parent : {2, 3, 1}) {
        Scene3DN::Node n;
        n.parent = parent;
        m.nodes.push_back(n);
    }
    std::vector<std::string> messages;
    const Scene3DN read = roundTrip(m, &messages);
    // One cut is enough to open the whole ring, so there is one message and not one per node.
    ASSERT_EQ(messages.size(), 1u);
    // Following parents from every node now ends at the root.
    for (size_t i = 1; i < read.nodes.size(); ++i) {
        // With four nodes a chain without a loop reaches the root in at most three steps. The step
        // limit lets the test end with a failure, rather than hang, if a loop is left.
        int at = static_cast<int>(i);
        for (int steps = 0; at != 0 && steps < 4; ++steps)
            at = read.nodes[static_cast<size_t>(at)].parent;
        EXPECT_EQ(at, 0) << "node " << i;
    }
}

TEST(Scene3DN, TruncatedOrGarbageFilesFailTheLoad) {
    const std::vector<uint8_t> good = Loader::Writer3DN::toBytes(fullModel());
    // The cuts run from an empty file through the first bytes and the middle to a file lacking
    // just its last byte.
    for (size_t cut : {size_t{0}, size_t{10}, size_t{70}, good.size() / 2, good.size() - 1}) {
        Scene3DN m;
        EXPECT_FALSE(TestFixture::loadBytes(std::vector<uint8_t>(good.begin(), good.begin() + cut), m)) << cut;
        // A failed load must not leave nodes of a half-read model behind.
        EXPECT_TRUE(m.nodes.empty());
    }
    std::vector<uint8_t> garbage(4096);
    // The bytes come from a fixed formula, so each run tests the same garbage.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 7919 + 13);
    Scene3DN m;
    EXPECT_FALSE(TestFixture::loadBytes(garbage, m));
}

TEST(Scene3DN, OneSectionListedOverAndOverIsRefused) {
    // A small file whose directory names one large vertex buffer section 60,000 times would
    // otherwise make 60,000 copies of it.
    Loader::ContainerWriter3DN w;
    const int dir = w.addSection();
    const int vb = w.addSection();
    // At three floats a vertex this is 240,000 bytes, so 60,000 copies would need about 14 GB.
    w.addArray(vb, "xyz", std::vector<Tolm::Vec3>(20000));
    w.addArray(dir, "vertexbuffer", std::vector<int32_t>(60000, vb));
    Scene3DN m;
    std::vector<std::string> messages;
    EXPECT_FALSE(TestFixture::loadBytes(w.bytes(), m, &messages));
    EXPECT_TRUE(m.vertexBuffers.empty());
    EXPECT_FALSE(messages.empty());
}

// A file whose directory names one section thousands of times, each entry asking for its own
// copy of the same long item, is refused once the copies pass the parser's limit, before all
// of them are made.
struct CopiedItemsCase {
    const char* name;
    // Fills the directory: every entry but a placeholder names section `big`.
    std::function<void(Loader::ContainerWriter3DN& w, int dir, int placeholder, int big)> list;
};

class CopiedItems : public testing::TestWithParam<CopiedItemsCase> {};

constexpr int kRepeats = 8000;  // 32,000 bytes of directory

// Leaves 7,999 entries that name the section, since the first one is given to the placeholder. At
// 64,000 bytes a copy that comes to about 512 MB.
std::vector<int32_t> repeated(int placeholder, int section) {
    std::vector<int32_t> list(kRepeats, section);
    list[0] = placeholder;
    return list;
}

TEST_P(CopiedItems, AreRefusedBeforeTheyPileUp) {
    Loader::ContainerWriter3DN w;
    const int dir = w.addSection();
    const int placeholder = w.addSection();
    const int big = w.addSection();
    // 64,000 bytes of matrices and 64,000 of text, copied for every entry that names them.
    w.addArray(big, "matrix", std::vector<Tolm::Matrix44>(1000, fileMatrix(1, 2, 3)));
    const std::string text(64000, 'x');
    // The text is stored under two item names so that one section can serve every case, whichever
    // name a kind of record reads.
    w.addText(big, "name", text);
    w.addText(big, "file_name", text);
    GetParam().list(w, dir, placeholder, big);
    const std::vector<uint8_t> bytes = w.bytes();

    Scene3DN m;
    std::vector<std::string> messages;
    // The file is about 224,000 bytes: three items of 64,000 and the directory. The bound checked
    // at the end is therefore near 38 MB, far below the 512 MB of a full set of copies.
    std::size_t allocated = 0;
    {
        // Created after the file image is built, so that building it is not counted. The copy made
        // by passing the bytes by value is counted, and the bound leaves room for it.
        const TestFixture::AllocationCounter counter;
        EXPECT_FALSE(TestFixture::loadBytes(bytes, m, &messages));
        allocated = counter.bytes();
    }
    EXPECT_TRUE(m.nodes.empty());
    EXPECT_TRUE(TestFixture::anyMessageContains(messages, "load refused"));
    // The parser's limit is 16 times the file's size and 16 MiB; making every copy would take
    // over 500 MB.
    EXPECT_LT(allocated, 20 * bytes.size() + (32u << 20));
}

INSTANTIATE_TEST_SUITE_P(
    Loader, CopiedItems,
    testing::Values(
        CopiedItemsCase{"StillNodesShowingOneMesh",
                        [](Loader::ContainerWriter3DN& w, int dir, int placeholder, int big) {
                            // These nodes are small and have no matrices. The copying comes from
                            // each one taking over the matrices of mesh 1, although that mesh is
                            // listed only once.
                            const int shows = w.addSection();
                            w.addInt(shows, "mesh", 1);
                            w.addArray(dir, "node", repeated(placeholder, shows));
                            w.addArray(dir, "mesh", std::vector<int32_t>{placeholder, big});
                        }},
        CopiedItemsCase{"BonesWithoutNodes",
                        [](Loader::ContainerWriter3DN& w, int dir, int placeholder, int big) {
                            // The big section names no node, so each bone would be given a new
                            // one, with another copy of the name and matrices.
                            w.addArray(dir, "bone", repeated(placeholder, big));
                        }},
        CopiedItemsCase{"MaterialNames",
                        [](Loader::ContainerWriter3DN& w, int dir, int placeholder, int big) {
                            w.addArray(dir, "material", repeated(placeholder, big));
                        }},
        CopiedItemsCase{"FileNames",
                        [](Loader::ContainerWriter3DN& w, int dir, int placeholder, int big) {
                            w.addArray(dir, "file", repeated(placeholder, big));
                        }},
        CopiedItemsCase{"LayerNames",
                        [](Loader::ContainerWriter3DN& w, int dir, int placeholder, int big) {
                            w.addArray(dir, "layer", repeated(placeholder, big));
                        }}),
    [](const testing::TestParamInfo<CopiedItemsCase>& info) { return info.param.name; });

}  // namespace
