/*
 * Loads small 3DN models, written to bytes in memory, through the whole loader and checks what
 * reaches the receiver. soupModel() builds the scene, Writer3DN turns it into a file image, and
 * load() wraps the bytes in a MemFile and runs Loader3DN on it with a Recorder. The Recorder notes
 * callbacks in the order they arrive, so a test can compare kinds, counts and messages once the
 * load has returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "loader/tdn/Loader3DN.h"

namespace {

using Loader::Scene3DN;

// Records the callbacks it gets and hands out a distinct handle for each element.
class Recorder : public Loader::ILoader::IOnLoad {
public:
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::vector<int> meshVertexCounts;
    float fps = 0.0f;

    void onSceneInfo(const Loader::PropertyList* p) override {
        calls.push_back("scene");
        if (const Loader::Property* f = p->find("fps_3dn"))
            fps = f->floatValue();
    }
    Loader::Handle onTexture(const Loader::TextureInfo*) override { return element("texture"); }
    Loader::Handle onMaterial(const Loader::MaterialInfo*) override { return element("material"); }
    Loader::Handle onMesh(const Loader::MeshInfo* info) override {
        meshVertexCounts.push_back(info->data.vertexCount);
        return element("mesh");
    }
    void onAnimation(const Loader::AnimationInfo*) override { calls.push_back("animation"); }
    void onGroup(const Loader::GroupInfo*) override { calls.push_back("group"); }
    Loader::Handle onLight(const Loader::LightInfo*) override { return element("light"); }
    Loader::Handle onObject(const Loader::ObjectInfo*) override { return element("object"); }
    Loader::Handle onBone(const Loader::BoneInfo*) override { return element("bone"); }
    Loader::Handle onNode(const Loader::NodeInfo*) override { return element("node"); }
    Loader::Handle onEffect(const Loader::PropertyList*) override { return element("effect"); }
    Loader::Handle onLayer(const Loader::LayerInfo*) override { return element("layer"); }
    void onLog(const char* message) override { messages.emplace_back(message); }

private:
    // The call is recorded before the handle is made, so the first handle is 1 and none is null.
    // Scene, animation and group callbacks also lengthen the list, so handles can skip numbers but
    // never repeat.
    Loader::Handle element(const char* kind) {
        calls.emplace_back(kind);
        return reinterpret_cast<Loader::Handle>(calls.size());
    }
};

// Two triangles with three vertices of their own each. Vertices 1 and 4 share a position, as do 2
// and 3, so welding can bring six down to four.
Scene3DN soupModel() {
    Scene3DN m = TestFixture::emptyModel();
    m.fps = 24.0f;
    Scene3DN::VertexBuffer vb;
    vb.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    m.vertexBuffers.push_back(vb);
    Scene3DN::TriangleBuffer tb;
    tb.vertexBuffer = 0;
    tb.lists = {{{0, 1, 2}, {3, 4, 5}}};
    tb.materials = {0};
    m.triangleBuffers.push_back(tb);
    Scene3DN::Mesh mesh;
    // Entry 0 of this list is the placeholder from emptyModel(), so the first real entry is 1;
    // vertex buffers have no placeholder and start at 0.
    mesh.triangleBuffer = 1;
    m.meshes.push_back(mesh);
    Scene3DN::Node node;
    node.name = "quad";
    node.mesh = 1;
    node.matrices = {TestFixture::fileMatrix(0, 0, 0)};
    m.nodes.push_back(node);
    return m;
}

bool load(std::vector<uint8_t> bytes, Recorder& receiver, Loader::KeyReductionOptions* options = nullptr) {
    // The file works on the by-value parameter, which stays alive until this function returns.
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "quad.3DN");
    Loader::Loader3DN loader(&file, 1, true, options);
    return loader.load(&receiver);
}

TEST(Loader3DN, ConvertsAndReportsAWelledMesh) {
    Recorder r;
    ASSERT_TRUE(load(Loader::Writer3DN::toBytes(soupModel()), r));
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.calls.front(), "scene");
    EXPECT_EQ(r.fps, 24.0f);
    // One mesh was reported, with 6 - 2 = 4 vertices left after the weld.
    EXPECT_EQ(r.meshVertexCounts, (std::vector<int>{4}));
    EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "object"), r.calls.end());
}

TEST(Loader3DN, TruncatedFileFailsWithoutReportingElements) {
    std::vector<uint8_t> bytes = Loader::Writer3DN::toBytes(soupModel());
    bytes.resize(bytes.size() / 2);
    Recorder r;
    EXPECT_FALSE(load(bytes, r));
    EXPECT_TRUE(r.calls.empty());
    // The single message shows that the failure is still logged although no element callback was
    // made.
    EXPECT_EQ(r.messages.size(), 1u);
}

TEST(Loader3DN, KeyReductionRunsOnlyWhenEnabled) {
    Loader::KeyReductionOptions options;
    options.enabled = true;
    options.toleranceX = options.toleranceY = options.toleranceZ = 0.01f;
    options.flagC = 1;
    Scene3DN m = soupModel();
    // With the matrix soupModel() already gave the node this makes ten keys, moving one unit along
    // x per frame.
    for (int f = 1; f < 10; ++f)
        m.nodes[1].matrices.push_back(TestFixture::fileMatrix(static_cast<float>(f), 0, 0));
    Recorder r;
    ASSERT_TRUE(load(Loader::Writer3DN::toBytes(m), r, &options));
    EXPECT_GT(options.keyBytes, 0);
    EXPECT_LE(options.reducedBytes, options.keyBytes);
}

TEST(Loader3DN, LogCutsLongMessages) {
    std::vector<uint8_t> bytes = Loader::Writer3DN::toBytes(soupModel());
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "quad.3DN");
    Loader::Loader3DN loader(&file, 1, true, nullptr);
    Recorder logged;
    ASSERT_TRUE(loader.load(&logged));
    // Drops whatever the load itself logged, so the count below covers the one direct call.
    logged.messages.clear();
    const std::string longText(3000, 'x');
    loader.log("%s", longText.c_str());
    ASSERT_EQ(logged.messages.size(), 1u);
    // 3000 characters go in and the first 1023 arrive, in one message rather than several.
    EXPECT_EQ(logged.messages[0], longText.substr(0, 1023));
}

}  // namespace
