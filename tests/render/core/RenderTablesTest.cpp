// The renderer's fixed tables and choices: engine formats, the render configuration chosen
// from the device's answers, and the vertex layouts a mesh build makes.
#include <gtest/gtest.h>

#include "render/RenderConfig.h"
#include "render/TextureFormat.h"
#include "render/VertexLayout.h"

using namespace Tolm_render;
using Tolm::Gpu::Format;

// Checks the renderer's tables and choices against literal values, with no device: the tests fill
// in by hand the answers a device would give and call the functions directly. Most tests walk a
// small table of rows, and a trace or message names the row that failed. Format codes are checked
// in both directions, the configuration by the fields it sets, and the vertex layouts by stream
// count, stride and offset. The tests share no state, so each can run alone.
TEST(EngineFormats, BytesPerPixelAndTranslationBothWays) {
    // A size of 0 does not mean the code is unknown: 5 translates to R5G6B5 and back but has no
    // byte size, so callers must tell the two apart by the format.
    struct Case {
        int32_t engine;
        Format d3d;
        int32_t bytes;
    } cases[] = {
        {1, Format::A8R8G8B8, 4},       {2, Format::R8G8B8, 3},      {5, Format::R5G6B5, 0},
        {8, Format::A8L8, 0},           {15, Format::X8R8G8B8, 4},   {16, Format::Dxt1, 1},
        {17, Format::Dxt3, 1},          {18, Format::Dxt5, 1},       {19, Format::A16B16G16R16, 8},
        {20, Format::A16B16G16R16F, 0}, {21, Format::A32B32G32R32F, 0}, {22, Format::D24S8, 0},
        {23, Format::R16F, 2},          {24, Format::G16R16F, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        EXPECT_EQ(engineBytesPerPixel(c.engine), c.bytes);
        EXPECT_EQ(toD3DFormat(c.engine), c.d3d);
        EXPECT_EQ(toEngineFormat(c.d3d), c.engine);
    }
    // These are gaps in the table, one code past its end and a negative one; each must come back
    // as a defined "nothing" rather than an out-of-range read.
    for (int32_t unknown : {0, 3, 4, 6, 7, 25, -1}) {
        EXPECT_EQ(engineBytesPerPixel(unknown), 0);
        EXPECT_EQ(toD3DFormat(unknown), Format::Unknown);
    }
    EXPECT_EQ(toEngineFormat(Format::Unknown), 0);
    // L8 is a format the configuration can choose for single-channel targets, yet no engine code
    // stands for it, so it maps to 0 just as Unknown does.
    EXPECT_EQ(toEngineFormat(Format::L8), 0);
}

TEST(RenderConfig, ChoosesHdrModeFromTargetSupport) {
    struct Case {
        bool tenBit, halfFloat;
        int32_t mode, lightBufferMode;
        Format hdrColor, light;
        float scale;
    } cases[] = {
        {true, true, kHdrFloat, kLightBufferRaw, Format::A16B16G16R16F, Format::A16B16G16R16F, 1.0f},
        {true, false, kHdrFixedPoint, kLightBufferLinear, Format::A2R10G10B10, Format::A8R8G8B8, 32.0f},
        // Without 10-bit targets half floats are not even tried.
        {false, true, kHdrNone, kLightBufferLinear, Format::A8R8G8B8, Format::A8R8G8B8, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Support and configuration are made afresh for each row, so no field can pass on a value
        // left by the row before.
        DeviceFormatSupport support;
        support.a2r10g10b10Target = c.tenBit;
        support.a16b16g16r16fTarget = c.halfFloat;
        RenderConfig config;
        chooseRenderConfig(support, config);
        EXPECT_EQ(config.hdrMode, c.mode);
        EXPECT_EQ(config.lightBufferMode, c.lightBufferMode);
        EXPECT_EQ(config.hdrColorFormat, c.hdrColor);
        EXPECT_EQ(config.lightFormat, c.light);
        EXPECT_EQ(config.hdrScale, c.scale);
    }
}

TEST(RenderConfig, SingleChannelAndSrgbChoices) {
    RenderConfig config;
    DeviceFormatSupport support;
    support.l8Target = true;
    support.srgbRead = true;
    chooseRenderConfig(support, config);
    EXPECT_EQ(config.singleChannelFormat, Format::L8);
    EXPECT_EQ(config.alphaAccumulationFormat, Format::L8);
    EXPECT_FALSE(config.hwSrgb);  // reading alone is not enough

    // The same support and configuration are used again: srgbRead is still true, so adding
    // srgbWrite completes the pair hwSrgb needs, and the L8 chosen before must be overwritten.
    support.l8Target = false;
    support.srgbWrite = true;
    chooseRenderConfig(support, config);
    EXPECT_EQ(config.singleChannelFormat, Format::A8R8G8B8);
    EXPECT_TRUE(config.hwSrgb);
    EXPECT_EQ(config.quadCapacity, 100000);
    EXPECT_EQ(config.shadowMapWidth, 1024);
}

TEST(VertexLayout, ElementSizes) {
    const struct {
        int32_t type, size;
    } cases[] = {{kDeclFloat1, 4},  {kDeclFloat2, 8},     {kDeclFloat3, 12},    {kDeclFloat4, 16},
                 {kDeclUByte4, 4},  {kDeclUByte4N, 4},    {kDeclDec3N, 4},      {kDeclFloat16x2, 4},
                 {kDeclCustom4, 4}, {kDeclFloat16x4, 8},  {kDeclD3DColor, 0},   {kDeclShort2, 0}};
    for (const auto& c : cases) EXPECT_EQ(declTypeSize(c.type), c.size) << c.type;
    // The stride adds sizes up to the kUsageEnd entry: 12 for the position and 4 for the colour
    // make 16. A null list counts as empty.
    const VertexElement list[] = {{kUsagePosition, kDeclFloat3}, {kUsageColor, kDeclUByte4N}, {kUsageEnd, 0}};
    EXPECT_EQ(elementListStride(list), 16);
    EXPECT_EQ(elementListStride(nullptr), 0);
}

TEST(VertexLayout, StreamSplitAndStrides) {
    // Each vertex component is one bit, at the position of its usage code. The sizes are 12 for
    // position, 12 for normal and 4 for a half-float uv.
    const uint32_t posNormalUv = 1u << kUsagePosition | 1u << kUsageNormal | 1u << kUsageTexCoord0;
    // Position, normal and uv0: 28 bytes in one stream.
    MeshStreamLayout one = layoutMeshStreams(posNormalUv, true);
    // The asserts on counts stop the test before it indexes a stream or element that is not there.
    ASSERT_EQ(one.streamCount, 1);
    EXPECT_EQ(one.strides[0], 28);
    ASSERT_EQ(one.streams[0].size(), 3u);
    EXPECT_EQ(one.streams[0][2].usage, kUsageTexCoord0);
    EXPECT_EQ(one.streams[0][2].offset, 24);
    EXPECT_EQ(one.streams[0][2].type, kDeclFloat16x2);

    // Adding tangents makes 40 bytes: position alone in stream 0, the rest in stream 1.
    MeshStreamLayout two = layoutMeshStreams(posNormalUv | 1u << kUsageTangent, true);
    ASSERT_EQ(two.streamCount, 2);
    EXPECT_EQ(two.strides[0], 12);
    EXPECT_EQ(two.strides[1], 28);
    EXPECT_EQ(two.streams[1][0].usage, kUsageNormal);
    EXPECT_EQ(two.streams[1][1].usage, kUsageTangent);
    // Offsets start again at 0 in each stream: the tangent sits at 12, right after the normal, not
    // at 24 as it would behind the position.
    EXPECT_EQ(two.streams[1][1].offset, 12);

    // Without FLOAT16_2 the 28 bytes become 32: still one stream; skinning joins stream 0.
    EXPECT_EQ(layoutMeshStreams(posNormalUv, false).strides[0], 32);
    EXPECT_EQ(layoutMeshStreams(posNormalUv, false).streamCount, 1);
    MeshStreamLayout skinned =
        layoutMeshStreams(posNormalUv | 1u << kUsageBlendWeights | 1u << kUsageBlendIndices, true);
    ASSERT_EQ(skinned.streamCount, 2);
    // Position takes 12 bytes, and weights and indices 4 each, which makes 20.
    EXPECT_EQ(skinned.strides[0], 20);
    EXPECT_EQ(skinned.streams[0][1].usage, kUsageBlendWeights);
    EXPECT_EQ(skinned.streams[0][2].usage, kUsageBlendIndices);

    // Codes meshes do not use are ignored.
    EXPECT_EQ(layoutMeshStreams(1u << 5 | 1u << 12, true).streamCount, 0);
}

TEST(VertexLayout, IndexSizeByVertexCount) {
    EXPECT_EQ(meshIndexSize(1), 2);
    // The step to 4-byte indices comes at 65530 vertices, a little before the 65536 that 16 bits
    // could number.
    EXPECT_EQ(meshIndexSize(65529), 2);
    EXPECT_EQ(meshIndexSize(65530), 4);
}

// Weights 1 to 3 are clamped to 0..1, scaled by 255 and cut, not rounded: 0.3 gives 76.5 and so
// 76. Byte 0 takes what is left of 255, so the first row gives 255 - 51 - 76 - 102 = 26.
TEST(VertexLayout, BlendWeightBytes) {
    const struct {
        float in[4];
        uint8_t out[4];
    } cases[] = {
        {{0.1f, 0.2f, 0.3f, 0.4f}, {26, 51, 76, 102}},  // w0 is not read: byte 0 takes the rest
        {{1.0f, 0.0f, 0.0f, 0.0f}, {255, 0, 0, 0}},
        {{9.0f, 0.0f, 0.0f, 1.0f}, {0, 0, 0, 255}},
        // Weights past 1 in sum leave nothing for byte 0: it stays 0 instead of wrapping to 203.
        {{0.0f, 0.8f, 0.8f, 0.0f}, {0, 204, 204, 0}},
        {{0.0f, -0.5f, 2.0f, 0.5f}, {0, 0, 255, 127}},
    };
    for (const auto& c : cases) {
        uint8_t out[4];
        packBlendWeights(c.in, out);
        EXPECT_EQ(out[0], c.out[0]);
        EXPECT_EQ(out[1], c.out[1]);
        EXPECT_EQ(out[2], c.out[2]);
        EXPECT_EQ(out[3], c.out[3]);
    }
    // Indices are cut to whole numbers without scaling, so 3.9 becomes 3, and 255 is the largest a
    // byte can hold.
    const float indices[4] = {3.9f, 0.0f, 255.0f, 17.2f};
    uint8_t packed[4];
    packBlendIndices(indices, packed);
    EXPECT_EQ(packed[0], 3);
    EXPECT_EQ(packed[2], 255);
    EXPECT_EQ(packed[3], 17);
}
