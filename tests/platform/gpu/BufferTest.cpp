// Vertex and index buffers, and how each vertex element type reaches the shader.
#include <cstring>
#include <vector>

#include "GpuFixture.h"

namespace Tolm::Gpu::Test {

class BufferTest : public GpuTest {
protected:
    // A quad of two triangles (six vertices) of one colour at x0..x0 + 8, y 0..8.
    static void quadAt(ScreenVertex* out, float x0, uint32_t color) {
        const float x1 = x0 + 8;
        const ScreenVertex quad[6] = {{x0, 0, 0.5f, color, 0, 0}, {x1, 0, 0.5f, color, 0, 0},
                                      {x1, 8, 0.5f, color, 0, 0}, {x0, 0, 0.5f, color, 0, 0},
                                      {x1, 8, 0.5f, color, 0, 0}, {x0, 8, 0.5f, color, 0, 0}};
        std::memcpy(out, quad, sizeof quad);
    }
};

TEST_F(BufferTest, ElementTypesReachTheShaderAsTheTargetReadsThem) {
    VertexShader* vs = vertexShader(
        "out vec4 vValue;\n"
        "void main() {\n"
        "    gl_Position = vec4(inPosition.x * vc[0].x + vc[0].z, inPosition.y * vc[0].y + vc[0].w, 0.5, 1.0);\n"
        "    vValue = inTexCoord1 * vc[1];\n"
        "}\n");
    PixelShader* ps = pixelShader("in vec4 vValue;\nvoid main() { outColor0 = vValue; }\n");
    struct Case {
        DeclType type;
        uint8_t bytes[4];
        float scale;
        uint32_t expected;
    };
    const Case cases[] = {
        {DeclType::Color, {0x10, 0x20, 0x30, 0x40}, 1.0f, 0x40302010u},             // B, G, R, A bytes
        {DeclType::UByte4N, {0x10, 0x20, 0x30, 0x40}, 1.0f, 0x40102030u},           // x, y, z, w bytes
        {DeclType::UByte4, {0x10, 0x20, 0x30, 0x40}, 1.0f / 255.0f, 0x40102030u},   // not normalised
        {DeclType::Float16x2, {0x00, 0x34, 0x00, 0x38}, 1.0f, 0xFF408000u},         // (0.25, 0.5, 0, 1)
    };
    device_->setVertexShader(vs);
    device_->setPixelShader(ps);
    device_->setRenderState(RenderState::CullMode, Cull::None);
    const float toClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    for (const Case& c : cases) {
        const VertexElement elements[] = {{0, 0, DeclType::Float2, 0, DeclUsage::Position, 0},
                                          {0, 8, c.type, 0, DeclUsage::TexCoord, 1}, kDeclEnd};
        VertexDeclaration* decl = device_->createVertexDeclaration(elements);
        ASSERT_NE(decl, nullptr);
        const float scale[4] = {c.scale, c.scale, c.scale, c.type == DeclType::Float16x2 ? 1.0f : c.scale};
        device_->setVertexShaderConstantF(1, scale, 1);
        struct Vertex {
            float x, y;
            uint8_t value[4];
        };
        std::vector<Vertex> v;
        for (auto [x, y] : {std::pair{0.f, 0.f}, {8.f, 0.f}, {0.f, 8.f}, {8.f, 8.f}}) {
            Vertex vertex{x, y, {}};
            std::memcpy(vertex.value, c.bytes, 4);
            v.push_back(vertex);
        }
        device_->setVertexDeclaration(decl);
        device_->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v.data(), sizeof(Vertex));
        EXPECT_TRUE(colorNear(readBack().at(3, 3), c.expected)) << "type " << int(c.type);
        decl->release();
    }
    vs->release();
    ps->release();
}

// Ten signed bits each for x, y and z in one little-endian word; w's two bits left 0.
uint32_t packDec3N(int x, int y, int z) {
    return (uint32_t(x) & 0x3FF) | (uint32_t(y) & 0x3FF) << 10 | (uint32_t(z) & 0x3FF) << 20;
}

TEST_F(BufferTest, Dec3NNormalsOfAMeshReachTheShaderAsSignedValuesOver511) {
    ASSERT_TRUE(device_->supportsDeclType(DeclType::Dec3N));
    VertexShader* vs = vertexShader(
        "out vec3 vNormal;\n"
        "void main() {\n"
        "    gl_Position = vec4(inPosition.x * vc[0].x + vc[0].z, inPosition.y * vc[0].y + vc[0].w, 0.5, 1.0);\n"
        "    vNormal = inNormal.xyz;\n"
        "}\n");
    PixelShader* ps = pixelShader("in vec3 vNormal;\nvoid main() { outColor0 = vec4(vNormal * 0.5 + 0.5, 1.0); }\n");
    const VertexElement elements[] = {{0, 0, DeclType::Float2, 0, DeclUsage::Position, 0},
                                      {0, 8, DeclType::Dec3N, 0, DeclUsage::Normal, 0}, kDeclEnd};
    VertexDeclaration* decl = device_->createVertexDeclaration(elements);
    ASSERT_NE(decl, nullptr);
    struct Vertex {
        float x, y;
        uint32_t normal;
    };
    static_assert(sizeof(Vertex) == 12);
    // Two squares: x 0..8 facing (1, -1, 0), x 16..24 facing (-256, 128, 384) / 511.
    const uint32_t normals[2] = {packDec3N(511, -511, 0), packDec3N(-256, 128, 384)};
    std::vector<Vertex> vertices;
    for (int square = 0; square < 2; ++square) {
        const float x0 = 16.0f * float(square);
        for (auto [dx, dy] : {std::pair{0.f, 0.f}, {8.f, 0.f}, {8.f, 8.f}, {0.f, 0.f}, {8.f, 8.f}, {0.f, 8.f}})
            vertices.push_back({x0 + dx, dy, normals[square]});
    }
    VertexBuffer* vb = device_->createVertexBuffer(uint32_t(vertices.size() * sizeof(Vertex)), Usage::WriteOnly, Pool::Managed);
    void* bits = vb->lock(0, 0, 0);
    ASSERT_NE(bits, nullptr);
    std::memcpy(bits, vertices.data(), vertices.size() * sizeof(Vertex));
    vb->unlock();

    device_->setVertexShader(vs);
    device_->setPixelShader(ps);
    device_->setRenderState(RenderState::CullMode, Cull::None);
    const float toClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    device_->setVertexDeclaration(decl);
    device_->setStreamSource(0, vb, 0, sizeof(Vertex));
    device_->drawPrimitive(PrimitiveType::TriangleList, 0, 4);
    const Picture p = readBack();
    keepIfFailed(p, "dec3n");
    // (1, 0, 0.5) and (0.2495, 0.6252, 0.8757) as colours.
    EXPECT_TRUE(colorNear(p.at(4, 4), 0xFFFF0080u, 2));
    EXPECT_TRUE(colorNear(p.at(20, 4), 0xFF409FDFu, 2));
    device_->setStreamSource(0, nullptr, 0, 0);
    vb->release();
    decl->release();
    vs->release();
    ps->release();
}

TEST_F(BufferTest, DeclarationsWithoutAnAttributeOrTypeAreRefused) {
    const VertexElement udec3[] = {{0, 0, DeclType::UDec3, 0, DeclUsage::Normal, 0}, kDeclEnd};
    const VertexElement ninthTexCoord[] = {{0, 0, DeclType::Float2, 0, DeclUsage::TexCoord, 8}, kDeclEnd};
    const VertexElement twice[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                   {0, 12, DeclType::Float3, 0, DeclUsage::Position, 0}, kDeclEnd};
    const VertexElement badStream[] = {{9, 0, DeclType::Float3, 0, DeclUsage::Position, 0}, kDeclEnd};
    for (const VertexElement* list : {udec3, ninthTexCoord, twice, badStream}) {
        EXPECT_EQ(device_->createVertexDeclaration(list), nullptr);
    }
    EXPECT_FALSE(device_->supportsDeclType(DeclType::UDec3));
    EXPECT_TRUE(device_->supportsDeclType(DeclType::Float16x2));
    EXPECT_TRUE(device_->supportsDeclType(DeclType::UByte4N));
}

TEST_F(BufferTest, IndexedDrawsUseBothIndexSizesAndTheBaseVertex) {
    useScreenProgram(false);
    device_->setRenderState(RenderState::CullMode, Cull::None);
    const float toClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    // Eight vertices: a red square at x 0..8 and a green one at x 16..24.
    std::vector<ScreenVertex> vertices;
    for (auto [x0, color] : {std::pair{0.f, 0xFFFF0000u}, {16.f, 0xFF00FF00u}}) {
        for (auto [dx, dy] : {std::pair{0.f, 0.f}, {8.f, 0.f}, {8.f, 8.f}, {0.f, 8.f}}) vertices.push_back({x0 + dx, dy, 0.5f, color, 0, 0});
    }
    VertexBuffer* vb = device_->createVertexBuffer(uint32_t(vertices.size() * sizeof(ScreenVertex)), Usage::WriteOnly, Pool::Managed);
    void* bits = vb->lock(0, 0, 0);
    ASSERT_NE(bits, nullptr);
    std::memcpy(bits, vertices.data(), vertices.size() * sizeof(ScreenVertex));
    vb->unlock();
    const uint16_t indices16[6] = {0, 1, 2, 0, 2, 3};
    const uint32_t indices32[6] = {0, 1, 2, 0, 2, 3};
    IndexBuffer* ib16 = device_->createIndexBuffer(sizeof indices16, Usage::WriteOnly, Format::Index16, Pool::Managed);
    IndexBuffer* ib32 = device_->createIndexBuffer(sizeof indices32, Usage::WriteOnly, Format::Index32, Pool::Managed);
    std::memcpy(ib16->lock(0, 0, 0), indices16, sizeof indices16);
    ib16->unlock();
    std::memcpy(ib32->lock(0, 0, 0), indices32, sizeof indices32);
    ib32->unlock();
    device_->setStreamSource(0, vb, 0, sizeof(ScreenVertex));
    device_->setIndices(ib16);
    device_->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
    device_->setIndices(ib32);
    device_->drawIndexedPrimitive(PrimitiveType::TriangleList, 4, 0, 4, 0, 2);  // base vertex 4: the green square
    Picture p = readBack();
    EXPECT_EQ(p.at(4, 4), 0xFFFF0000u);
    EXPECT_EQ(p.at(20, 4), 0xFF00FF00u);
    EXPECT_EQ(p.at(12, 4), 0xFF000000u);
    keepIfFailed(p, "indexed");
    // Read back what was written: the buffer keeps a system-memory copy.
    const auto* read = static_cast<const uint16_t*>(ib16->lock(0, 0, Lock::ReadOnly));
    EXPECT_EQ(read[5], 3);
    ib16->unlock();
    EXPECT_EQ(ib16->lock(6, 12, 0), nullptr);  // beyond the end
    device_->setStreamSource(0, nullptr, 0, 0);
    device_->setIndices(nullptr);
    vb->release();
    ib16->release();
    ib32->release();
}

// A new buffer's bytes read 0 until written, also where its memory was another buffer's before
// (a size of a few pages and one of the render queue's 12.8 MB).
TEST_F(BufferTest, NewBuffersStartZeroed) {
    for (const uint32_t size : {16u * 1024u, 100000u * 4u * 32u}) {
        for (int round = 0; round < 2; ++round) {
            VertexBuffer* vb = device_->createVertexBuffer(size, Usage::WriteOnly | Usage::Dynamic, Pool::Default);
            ASSERT_NE(vb, nullptr);
            const auto* read = static_cast<const uint8_t*>(vb->lock(0, 0, Lock::ReadOnly));
            ASSERT_NE(read, nullptr);
            size_t nonZero = 0;
            for (uint32_t i = 0; i < size; ++i) nonZero += read[i] != 0;
            vb->unlock();
            EXPECT_EQ(nonZero, 0u) << size << " bytes, round " << round;
            // Written whole before it goes, so that a block used again shows the old bytes.
            std::memset(vb->lock(0, 0, 0), 0xA5, size);
            vb->unlock();
            vb->release();
        }
    }
}

TEST_F(BufferTest, UserMemoryDrawsTakeIndicesAndLines) {
    useScreenProgram(false);
    device_->setRenderState(RenderState::CullMode, Cull::None);
    const float toClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    const ScreenVertex square[4] = {{0, 0, 0.5f, 0xFFFF0000u, 0, 0}, {8, 0, 0.5f, 0xFFFF0000u, 0, 0},
                                    {8, 8, 0.5f, 0xFFFF0000u, 0, 0}, {0, 8, 0.5f, 0xFFFF0000u, 0, 0}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    device_->drawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, indices, Format::Index16, square, sizeof(ScreenVertex));
    // A horizontal line through pixel centres on row 20 covers that row only.
    const ScreenVertex line[2] = {{2, 20, 0.5f, 0xFF00FF00u, 0, 0}, {30, 20, 0.5f, 0xFF00FF00u, 0, 0}};
    device_->drawPrimitiveUP(PrimitiveType::LineList, 1, line, sizeof(ScreenVertex));
    Picture p = readBack();
    EXPECT_EQ(p.at(4, 4), 0xFFFF0000u);
    EXPECT_EQ(p.at(9, 4), 0xFF000000u);
    EXPECT_EQ(p.at(10, 20), 0xFF00FF00u);
    EXPECT_EQ(p.at(10, 19), 0xFF000000u);
    EXPECT_EQ(p.at(10, 21), 0xFF000000u);
    keepIfFailed(p, "userdraws");
}

TEST_F(BufferTest, DiscardLockKeepsWhatEarlierDrawsRead) {
    useScreenProgram(false);
    device_->setRenderState(RenderState::CullMode, Cull::None);
    const float toClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    VertexBuffer* vb = device_->createVertexBuffer(6 * sizeof(ScreenVertex), Usage::Dynamic | Usage::WriteOnly, Pool::Default);
    device_->setStreamSource(0, vb, 0, sizeof(ScreenVertex));
    for (int i = 0; i < 4; ++i) {
        auto* v = static_cast<ScreenVertex*>(vb->lock(0, 0, Lock::Discard));
        ASSERT_NE(v, nullptr);
        float x0 = float(i * 16), x1 = x0 + 8;
        uint32_t color = 0xFF000000u | (0x40u * uint32_t(i + 1) - 1) << 8;
        const ScreenVertex quad[6] = {{x0, 0, 0.5f, color, 0, 0}, {x1, 0, 0.5f, color, 0, 0}, {x1, 8, 0.5f, color, 0, 0},
                                      {x0, 0, 0.5f, color, 0, 0}, {x1, 8, 0.5f, color, 0, 0}, {x0, 8, 0.5f, color, 0, 0}};
        std::memcpy(v, quad, sizeof quad);
        vb->unlock();
        device_->drawPrimitive(PrimitiveType::TriangleList, 0, 2);
    }
    Picture p = readBack();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.at(i * 16 + 4, 4), 0xFF000000u | (0x40u * uint32_t(i + 1) - 1) << 8) << i;
    keepIfFailed(p, "discard");
    device_->setStreamSource(0, nullptr, 0, 0);
    vb->release();
}

// Frames as the render queue makes them: a Discard lock whose first quad is drawn, then a
// second quad appended (NoOverwrite) past it and drawn. Each frame's quads land in their own
// place; the ring moves to its other store only when a frame no longer fits before its end,
// and a NoOverwrite write that does not fit moves the frame's earlier contents with it. Every
// frame is read back, so the store a ring moves to is never still being read: none is
// reallocated.
TEST_F(BufferTest, DynamicBuffersWriteAsARingAndTurnToTheirOtherStoreWhenItWraps) {
    useScreenProgram(false);
    device_->setRenderState(RenderState::CullMode, Cull::None);
    const float toClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    constexpr uint32_t kQuad = 6 * sizeof(ScreenVertex);
    constexpr uint32_t kBytes = 4096;
    VertexBuffer* vb = device_->createVertexBuffer(kBytes, Usage::Dynamic | Usage::WriteOnly, Pool::Default);
    ASSERT_NE(vb, nullptr);
    device_->setStreamSource(0, vb, 0, sizeof(ScreenVertex));
    const DeviceCounters before = device_->counters();
    constexpr int kFrames = 20;
    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        device_->clear(ClearFlags::Target, 0xFF000000u, 1.0f, 0);
        const uint32_t first = 0xFF000000u | uint32_t(frame * 12 + 10) << 16, second = 0xFF000000u | uint32_t(frame * 12 + 10);
        auto* v = static_cast<ScreenVertex*>(vb->lock(0, 0, Lock::Discard));
        ASSERT_NE(v, nullptr);
        quadAt(v, float(frame), first);
        vb->unlock(kQuad);
        device_->drawPrimitive(PrimitiveType::TriangleList, 0, 2);
        // The last frame appends far into the buffer, beyond what fits past its ring place.
        const uint32_t at = frame == kFrames - 1 ? (kBytes / kQuad - 1) * kQuad : kQuad;
        v = static_cast<ScreenVertex*>(vb->lock(at, kQuad, Lock::NoOverwrite));
        ASSERT_NE(v, nullptr);
        quadAt(v, float(frame + 32), second);
        vb->unlock();
        device_->drawPrimitive(PrimitiveType::TriangleList, at / sizeof(ScreenVertex), 2);
        // The first quad again, drawn after the append.
        device_->drawPrimitive(PrimitiveType::TriangleList, 0, 2);
        const Picture p = readBack();
        EXPECT_EQ(p.at(frame + 4, 4), first);
        EXPECT_EQ(p.at(frame + 36, 4), second);
        if (HasFailure()) {
            keepIfFailed(p, "ring");
            break;
        }
    }
    // Two quads a frame take 512 of the 4,096 bytes: the ring wraps after every eighth frame,
    // and the last frame's far append moves its contents once more.
    EXPECT_EQ(device_->counters().ringTurns - before.ringTurns, 3u);
    EXPECT_EQ(device_->counters().bufferOrphans - before.bufferOrphans, 0u);
    device_->setStreamSource(0, nullptr, 0, 0);
    vb->release();
}

// Draws from user memory share one ring: thousands of draws a frame wrap it rarely, a draw
// larger than the ring grows it, and every draw shows its own data.
TEST_F(BufferTest, UserMemoryDrawsShareARingThatGrowsForLargeDraws) {
    useScreenProgram(false);
    device_->setRenderState(RenderState::CullMode, Cull::None);
    const float toClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    const DeviceCounters before = device_->counters();
    constexpr int kDraws = 10000;
    ScreenVertex quad[6];
    for (int i = 0; i < kDraws; ++i) {
        quadAt(quad, float(i % 8 * 8), 0xFF000000u | uint32_t(i % 8 * 30 + 10) << 8);
        device_->drawPrimitiveUP(PrimitiveType::TriangleList, 2, quad, sizeof(ScreenVertex));
    }
    EXPECT_EQ(device_->counters().ringTurns - before.ringTurns, 1u) << "10,000 quads of 144 bytes overflow a 1 MB ring";
    EXPECT_EQ(device_->counters().bufferOrphans - before.bufferOrphans, 0u) << "its second store is new";
    // 2 MB of vertices in one draw, the last six a quad on the right.
    std::vector<ScreenVertex> large(6 * 15000);
    for (size_t q = 0; q < large.size() / 6; ++q) quadAt(&large[q * 6], 48, 0xFF0000FFu);
    for (ScreenVertex& v : large) v.x -= 4096;  // off the target
    quadAt(&large[large.size() - 6], 48, 0xFFFFFF00u);
    device_->drawPrimitiveUP(PrimitiveType::TriangleList, uint32_t(large.size() / 3), large.data(), sizeof(ScreenVertex));
    quadAt(quad, 56, 0xFFFF00FFu);
    device_->drawPrimitiveUP(PrimitiveType::TriangleList, 2, quad, sizeof(ScreenVertex));
    const Picture p = readBack();
    keepIfFailed(p, "userring");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.at(i * 8 + 4, 4), 0xFF000000u | uint32_t(i * 30 + 10) << 8) << i;
    EXPECT_EQ(p.at(52, 4), 0xFFFFFF00u);
    EXPECT_EQ(p.at(60, 4), 0xFFFF00FFu);
}

}  // namespace Tolm::Gpu::Test
