// Render meshes on the device: stream layouts, index sizes, packed weights, read-back, the
// build result, and drawing through the device context with shaders made from program text.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RenderFixture.h"
#include "render/shaders/LogCapture.h"
#include "engine/files/MemFile.h"
#include "render/DrawStats.h"
#include "render/RenderMesh.h"
#include "render/RenderTarget.h"
#include "render/RenderTexture.h"

namespace Tolm_render::Test {

using Tolm::Gpu::Format;
namespace Gpu = Tolm::Gpu;

namespace {

// Vertex streams of a mesh, kept alive while a MeshData points at them.
struct MeshSource {
    // An empty vector means the mesh lacks that stream; data() passes it on as a null pointer.
    std::vector<Tolm::Vec3> positions, normals, tangents;
    std::vector<Tolm::Vec2> uv;
    std::vector<uint32_t> colors;
    std::vector<float> weights, bones;
    std::vector<int32_t> indices;
    Loader::MeshPart part;

    // Needs at least one vertex, because the indices are taken modulo the count.
    MeshSource(int vertices, bool withNormals, bool withUv, bool withTangents) {
        for (int i = 0; i < vertices; ++i) {
            // x is the vertex number, so a position read back tells which vertex it came from.
            positions.push_back(Tolm::Vec3{static_cast<float>(i), 0.5f, -1.0f});
            if (withNormals) normals.push_back(Tolm::Vec3{0, 0, 1});
            if (withTangents) tangents.push_back(Tolm::Vec3{1, 0, 0});
            if (withUv) uv.push_back(Tolm::Vec2{0.25f, 0.75f});
        }
        // Six indices make two triangles, scattered but in range: ten vertices give 0, 9, 8, 7, 6,
        // 5.
        for (int i = 0; i < 6; ++i) indices.push_back((i * 7919) % vertices);
    }
    // The result points into this object's vectors and its part. It holds only while the source
    // lives and its vectors are not resized, so fill the streams first and call this last.
    Loader::MeshData data() {
        Loader::MeshData d;
        d.positions = positions.data();
        d.normals = normals.empty() ? nullptr : normals.data();
        d.tangents = tangents.empty() ? nullptr : tangents.data();
        d.uv[0] = uv.empty() ? nullptr : uv.data();
        d.colors = colors.empty() ? nullptr : colors.data();
        d.boneWeights = weights.empty() ? nullptr : weights.data();
        d.boneIndices = bones.empty() ? nullptr : bones.data();
        // Weights and bone indices come four to a vertex, so both vectors must hold four times the
        // vertex count.
        d.bonesPerVertex = weights.empty() ? 0 : 4;
        d.vertexCount = static_cast<int32_t>(positions.size());
        part.indices = indices.data();
        part.count = static_cast<int32_t>(indices.size());
        d.parts = &part;
        d.partCount = 1;
        return d;
    }
};

}  // namespace

// Without tangents one stream holds position 12 + normal 12 + half-float uv 4 = 28 bytes. With
// tangents the position stands alone in 12 bytes, and the second stream holds 12 + 12 + 4 = 28.
// Indices widen from 2 to 4 bytes between 65529 and 65530 vertices.
TEST_F(RenderTest, MeshStreamsAndIndexSizes) {
    // The strides below count on uv stored as two half floats, so the device must support that
    // type.
    ASSERT_TRUE(dx9Context->supportsDeclType(kDeclFloat16x2));
    const struct {
        const char* what;
        int vertices;
        bool tangents;
        int32_t streams, stride0, stride1, indexSize;
    } cases[] = {
        {"position, normal, uv0", 10, false, 1, 28, 0, 2},
        {"with tangents", 10, true, 2, 12, 28, 2},
        {"65529 vertices", 65529, false, 1, 28, 0, 2},
        {"65530 vertices", 65530, false, 1, 28, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MeshSource source(c.vertices, true, true, c.tangents);
        RenderMesh mesh;
        ASSERT_TRUE(mesh.build(source.data()));
        EXPECT_EQ(mesh.streamCount(), c.streams);
        EXPECT_EQ(mesh.stream(0).stride(), c.stride0);
        if (c.streams == 2) {
            EXPECT_EQ(mesh.stream(1).stride(), c.stride1);
        }
        EXPECT_EQ(mesh.indexBuffer().indexSize(), c.indexSize);
        EXPECT_NE(mesh.declaration(), nullptr);
        int32_t vertexCount = 0, partCount = 0;
        uint32_t usageMask = 0;
        mesh.getInfo(vertexCount, partCount, usageMask);
        EXPECT_EQ(vertexCount, c.vertices);
        EXPECT_EQ(partCount, 1);
        EXPECT_EQ(usageMask, (1u << kUsagePosition | 1u << kUsageNormal | 1u << kUsageTexCoord0 |
                              (c.tangents ? 1u << kUsageTangent : 0u)));
        EXPECT_EQ(mesh.streamFlags[0], c.tangents ? 1 : 0);
        EXPECT_EQ(mesh.getPartTriangleCount(0), 2);
        // A part number past the end reports no triangles.
        EXPECT_EQ(mesh.getPartTriangleCount(1), 0);
    }
    // Equal layouts share one declaration.
    MeshSource a(4, true, true, false), b(7, true, true, false);
    RenderMesh first, second;
    ASSERT_TRUE(first.build(a.data()));
    ASSERT_TRUE(second.build(b.data()));
    // The pointers are compared: the vertex count differs but the layout does not, so the
    // declaration is reused.
    EXPECT_EQ(first.declaration(), second.declaration());
}

// Enough vertices to force 4-byte indices, with weights and bones packed to one byte per value,
// checked directly in the locked vertex buffer and through the read functions.
TEST_F(RenderTest, MeshWeightsIndicesAndReadBack) {
    MeshSource source(65540, false, true, false);
    for (int v = 0; v < 65540; ++v) {
        const bool heavy = v == 1;  // weights past 1 in sum
        const float w[4] = {0.1f, heavy ? 0.8f : 0.2f, heavy ? 0.8f : 0.3f, heavy ? 0.0f : 0.4f};
        source.weights.insert(source.weights.end(), w, w + 4);
        // The fraction in 1.9 shows that bone numbers are cut to whole numbers, not rounded: the
        // buffer must hold 1.
        const float b[4] = {1.9f, 2.0f, 3.0f, 250.0f};
        source.bones.insert(source.bones.end(), b, b + 4);
    }
    source.indices = {65539, 65536, 7, 1, 2, 65535};
    RenderMesh mesh;
    ASSERT_TRUE(mesh.build(source.data()));
    // Position + weights + indices + uv = 24 bytes: one stream, weights at 12, indices at 16.
    ASSERT_EQ(mesh.streamCount(), 1);
    ASSERT_EQ(mesh.stream(0).stride(), 24);
    EXPECT_EQ(mesh.streamFlags[0], 4);
    EXPECT_EQ(mesh.streamFlags[1], 2);
    // stream() hands out a const reference while locking needs a mutable buffer, hence the cast.
    // The lock itself is read-only.
    auto* bytes = static_cast<const uint8_t*>(const_cast<VertexBuffer&>(mesh.stream(0)).lock(Gpu::Lock::ReadOnly));
    ASSERT_NE(bytes, nullptr);
    // The last three weights become 51, 76 and 102, and 26 in the first byte brings the sum to
    // exactly 255.
    EXPECT_EQ(std::vector<uint8_t>(bytes + 12, bytes + 16), (std::vector<uint8_t>{26, 51, 76, 102}));
    // For vertex 1 the two bytes of 204 already exceed 255 together, so the first weight must come
    // out as 0 and not wrap around.
    EXPECT_EQ(std::vector<uint8_t>(bytes + 24 + 12, bytes + 24 + 16), (std::vector<uint8_t>{0, 204, 204, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes + 16, bytes + 20), (std::vector<uint8_t>{1, 2, 3, 250}));
    const_cast<VertexBuffer&>(mesh.stream(0)).unlock();

    std::vector<float> positions(65540 * 3, -1.0f);
    mesh.readStream(kUsagePosition, positions.data());
    // Vertex 9 starts at float 27 and has its own number as x.
    EXPECT_EQ(positions[3 * 9], 9.0f);
    EXPECT_EQ(positions[3 * 9 + 2], -1.0f);
    std::vector<float> uv(4, 123.0f);
    mesh.readStream(kUsageTexCoord0, uv.data());  // stored as half floats: nothing is copied
    EXPECT_EQ(uv, std::vector<float>(4, 123.0f));

    std::vector<int32_t> wide(6);
    mesh.readIndices(0, wide.data());
    EXPECT_EQ(wide, source.indices);
    std::vector<int16_t> narrow(6);
    mesh.readIndices16(0, narrow.data());
    // 65539 is 65536 + 3 and leaves 3, 65536 leaves 0, and 65535 reads as -1 in a signed 16-bit
    // value.
    EXPECT_EQ(narrow, (std::vector<int16_t>{3, 0, 7, 1, 2, -1}));  // low halves
}

TEST_F(RenderTest, MeshBuildReportsBufferFailures) {
    MeshSource source(3, true, true, false);
    RenderMesh withoutDevice;
    DX9Context* context = dx9Context;
    // The mesh reaches the device through this global. It must be put back before anything else
    // runs, as the later builds and TearDown use it; the check in between is an EXPECT, so the
    // test always gets that far.
    dx9Context = nullptr;  // no device: no buffer can be made
    EXPECT_FALSE(withoutDevice.build(source.data()));
    dx9Context = context;

    Loader::MeshData tooLarge = source.data();
    // At 28 bytes a vertex the total does not fit in 32 bits. The source has only three vertices,
    // so reading even a fourth would run past its arrays.
    tooLarge.vertexCount = 200000000;  // 5.6 GB of vertices: refused before any vertex is read
    // With no parts there are no indices to reject, which leaves the size as the reason for
    // refusal.
    tooLarge.partCount = 0;
    RenderMesh refused;
    EXPECT_FALSE(refused.build(tooLarge));

    Loader::MeshData negative = source.data();
    negative.vertexCount = -1;
    RenderMesh invalid;
    EXPECT_FALSE(invalid.build(negative));

    // A build tried before the device existed does not settle the vertex format for later ones.
    RenderMesh fine;
    // The same source that failed without a device now builds, with the 28-byte layout that
    // includes half-float uv.
    EXPECT_TRUE(fine.build(source.data()));
    EXPECT_EQ(fine.stream(0).stride(), 28);
}

// Indices that do not name a vertex of the mesh are refused before anything is built.
TEST_F(RenderTest, MeshIndicesOutsideTheVerticesAreRefused) {
    // Valid indices run from 0 to the vertex count minus one, so 3 is the first bad value for
    // three vertices, and 65535 is bad although it fits in 16 bits.
    const struct {
        const char* what;
        std::vector<int32_t> indices;
        bool nullIndices;
    } cases[] = {
        {"index 65535 of three vertices", {0, 1, 65535}, false},
        {"index equal to the vertex count", {0, 1, 3}, false},
        {"negative index", {0, -1, 2}, false},
        {"indices missing", {0, 1, 2}, true},
    };
    for (const auto& c : cases) {
        MeshSource source(3, true, true, false);
        source.indices = c.indices;
        Loader::MeshData data = source.data();
        // Done after data(), which would set the pointer again. The change still reaches the mesh
        // because the data points at this same part.
        if (c.nullIndices) source.part.indices = nullptr;
        RenderMesh mesh;
        LogCapture log;
        EXPECT_FALSE(mesh.build(data)) << c.what;
        // The log line naming the part shows that the index check refused the mesh, not some other
        // failure.
        EXPECT_NE(log.text().find("RenderMesh: part 0"), std::string::npos) << c.what;
    }
    // The same mesh with indices up to the last vertex must build.
    MeshSource fine(3, true, true, false);
    fine.indices = {0, 1, 2};
    RenderMesh mesh;
    EXPECT_TRUE(mesh.build(fine.data()));
}

namespace {

// Position and colour to clip space through a row-major matrix in c0..c3; the colour is
// stored ARGB, which reads B, G, R, A in memory order.
const char* kColorVertexShader = R"(
out vec4 vColor;
void main() {
    gl_Position = vec4(dot(vc[0], inPosition), dot(vc[1], inPosition), dot(vc[2], inPosition), dot(vc[3], inPosition));
    vColor = inColor0.zyxw;
}
)";
// The tint comes from pixel constant 0, which the textured shader reads as well.
const char* kColorPixelShader = R"(
in vec4 vColor;
void main() { outColor0 = vColor * pc[0]; }
)";
// Positions are already in clip space, so this shader ignores the matrix left in the vertex
// constants.
const char* kTexturedVertexShader = R"(
out vec2 vTex;
void main() {
    gl_Position = vec4(inPosition.xyz, 1.0);
    vTex = inTexCoord0.xy;
}
)";
const char* kTexturedPixelShader = R"(
in vec2 vTex;
void main() { outColor0 = texture(s2d0, vTex) * pc[0]; }
)";

}  // namespace

// Draws a coloured mesh on the left and a textured quad on the right into one 64 x 64 target, then
// checks pixels in both halves. On the way it checks that repeating a draw sends no redundant
// state.
TEST_F(RenderTest, DrawsMeshesAndQuadsThroughTheContext) {
    RenderTarget target(kSize, kSize, Format::A8R8G8B8, "target", 0);
    DepthStencilSurface depth(kSize, kSize, Format::D24S8, "depth");
    dx9Context->setRenderTargets(depth.surface(), target.surface(), nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, true, true, 0xFF000000u, 1.0f, 0);
    // With culling and the depth test off, the winding and the equal depth of the shapes cannot
    // hide anything.
    dx9Context->setCullMode(kCullNone);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);

    // A mesh covering the left half, scaled by the matrix in c0..c3, tinted by c0 of the pixel stage.
    MeshSource source(4, false, false, false);
    // Clip x from -1 to 0 covers pixel columns 0 to 31.
    source.positions = {Tolm::Vec3{-1, 1, 0.5f}, Tolm::Vec3{0, 1, 0.5f}, Tolm::Vec3{0, -1, 0.5f}, Tolm::Vec3{-1, -1, 0.5f}};
    source.colors = std::vector<uint32_t>(4, 0xFF20FF40u);
    source.indices = {0, 1, 2, 0, 2, 3};
    RenderMesh mesh;
    ASSERT_TRUE(mesh.build(source.data()));
    Gpu::VertexShader* colorVs = device_->createVertexShader(kColorVertexShader);
    Gpu::PixelShader* colorPs = device_->createPixelShader(kColorPixelShader);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float halfGreen[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    // Four registers, one matrix row in each, matching the four dot products in the vertex shader.
    device_->setVertexShaderConstantF(0, identity, 4);
    device_->setPixelShaderConstantF(0, halfGreen, 1);
    dx9Context->setVertexShader(colorVs);
    dx9Context->setPixelShader(colorPs);
    // The counters are global, so they are cleared before the draws that get counted.
    resetDrawStats();
    ASSERT_EQ(device_->beginScene(), Gpu::Result::Ok);
    // The first draw binds the streams and the declaration. The snapshots are taken after it, so
    // the second draw is measured alone.
    mesh.drawPart(0);
    const uint64_t stateCallsBefore = device_->counters().glStateCalls;
    const DrawStats afterFirst = drawStats;
    mesh.drawPart(0);  // nothing changed: nothing but the draw reaches GL
    EXPECT_EQ(device_->counters().glStateCalls, stateCallsBefore);
    EXPECT_EQ(drawStats.streamSourceChanges, afterFirst.streamSourceChanges);
    EXPECT_EQ(drawStats.vertexDeclarationChanges, afterFirst.vertexDeclarationChanges);
    EXPECT_EQ(drawStats.drawCalls, 2u);
    // Two draws of two triangles each.
    EXPECT_EQ(drawStats.primitivesDrawn, 4u);
    ASSERT_EQ(device_->endScene(), Gpu::Result::Ok);

    // A textured quad over the right half from user memory, the texture loaded from a PNG.
    std::vector<uint8_t> png = readFixture("quad.png");
    Tolm::MemFile file(png.data(), static_cast<int32_t>(png.size()), Tolm::kFileRead, "quad.png");
    RenderTexture* texture = dx9Context->createTextureFromFile(&file, 4);
    ASSERT_NE(texture, nullptr);
    // 12 bytes of position and 8 of uv match the 20-byte QuadVertex; the two must change together.
    const VertexElement quadElements[] = {{kUsagePosition, kDeclFloat3}, {kUsageTexCoord0, kDeclFloat2}, {kUsageEnd, 0}};
    const VertexElement* lists[4] = {quadElements, nullptr, nullptr, nullptr};
    const VertexDeclEntry* quadDecl = dx9Context->getVertexDeclaration(lists);
    ASSERT_NE(quadDecl, nullptr);
    struct QuadVertex {
        float x, y, z, u, v;
    } quad[6] = {{0, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1},
                 {0, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {0, -1, 0.5f, 0, 1}};
    Gpu::VertexShader* texturedVs = device_->createVertexShader(kTexturedVertexShader);
    Gpu::PixelShader* texturedPs = device_->createPixelShader(kTexturedPixelShader);
    dx9Context->setVertexShader(texturedVs);
    dx9Context->setPixelShader(texturedPs);
    dx9Context->setVertexDeclaration(quadDecl);
    dx9Context->setTexture(0, texture->deviceTexture());
    dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, 2, quad, sizeof(QuadVertex));

    const std::vector<uint32_t> picture = readSurface(target.surface());
    ASSERT_EQ(picture.size(), static_cast<size_t>(kSize * kSize));
    auto at = [&](int x, int y) { return picture[static_cast<size_t>(y) * kSize + x]; };
    // Green 0xFF times 0.5 is 127.5, stored as 0x80. The other channels are multiplied by 1 and
    // stay as they were.
    EXPECT_EQ(at(10, 10), 0xFF208040u);   // mesh colour with green halved
    // Column 31 is the last one of the mesh's half and row 63 the bottom one, so this also checks
    // where the mesh ends.
    EXPECT_EQ(at(31, 63), 0xFF208040u);
    // The texture's quadrants land in the right half's quadrants, green halved.
    EXPECT_EQ(at(33, 1), 0xFFFF0000u);
    EXPECT_EQ(at(62, 1), 0xFF008000u);
    EXPECT_EQ(at(33, 62), 0xFF0000FFu);
    EXPECT_EQ(at(62, 62), 0xFFFF80FFu);

    // The context must drop its bindings before the texture, the shaders and the local render
    // targets they refer to are destroyed.
    dx9Context->unbindAll();
    delete texture;
    for (Gpu::Resource* r : std::initializer_list<Gpu::Resource*>{colorVs, colorPs, texturedVs, texturedPs}) r->release();
}

}  // namespace Tolm_render::Test
