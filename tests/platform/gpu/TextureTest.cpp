// Textures: formats kept compressed or as half floats, cube faces, volume slices, mip levels,
// and what may be locked.
#include <cstring>

#include "GpuFixture.h"

namespace Tolm::Gpu::Test {

namespace {

// Samples one texture with a direction or coordinate from pc[0] and writes it out.
const char* kSampleCube = "void main() { outColor0 = texture(scube0, pc[0].xyz); }\n";
const char* kSampleVolume = "void main() { outColor0 = texture(s3d0, pc[0].xyz); }\n";

// Writes count elements in a row without regard to pitch, so it suits only images whose rows lie
// next to each other without padding.
template <class T>
void fill(T* bits, size_t count, T value) {
    for (size_t i = 0; i < count; ++i) bits[i] = value;
}

}  // namespace

// Gives the tests two ways to see a texture through a shader: drawTexture stretches it over a
// square, and drawWith samples one chosen coordinate with a shader of its own. Both clear the
// target first, read the result back and leave sampler 0 empty, so the caller may release the
// texture straight away.
class TextureTest : public GpuTest {
protected:
    // Draws the texture over an n x n pixel square at the top-left corner, point sampled.
    Picture drawTexture(BaseTexture* texture, uint32_t n) {
        device_->clear(ClearFlags::Target, 0xFF000000u, 1.0f, 0);
        useScreenProgram(true);
        device_->setTexture(0, texture);
        // The coordinates run from 0 to 1 whatever n is. With n equal to the texture's size there
        // is one texel to a pixel; a smaller n shrinks the image and makes the sampler look for a
        // smaller level.
        drawRect(0, 0, float(n), float(n), 0.5f, 0xFFFFFFFFu, 0, 0, 1, 1);
        device_->setTexture(0, nullptr);
        return readBack();
    }
    // Draws a pixel-sized square with a pixel shader of its own, pc[0] = the given vector.
    uint32_t drawWith(const char* pixelBody, BaseTexture* texture, const float vector[4]) {
        PixelShader* ps = pixelShader(pixelBody);
        useScreenProgram(false);
        // The screen program supplies the vertex stage; its pixel shader is then replaced, so this
        // must come after useScreenProgram.
        device_->setPixelShader(ps);
        device_->setTexture(0, texture);
        // The same vector reaches every pixel, so the whole square samples one point and reading a
        // single pixel is enough.
        device_->setPixelShaderConstantF(0, vector, 1);
        device_->clear(ClearFlags::Target, 0xFF000000u, 1.0f, 0);
        drawRect(0, 0, 2, 2, 0.5f, 0xFFFFFFFFu);
        device_->setTexture(0, nullptr);
        // The shader is unbound before its only reference here is released.
        device_->setPixelShader(nullptr);
        ps->release();
        return readBack().at(0, 0);
    }
};

TEST_F(TextureTest, DxtBlocksStayCompressedAndDecodeWhenSampled) {
    // DXT1: colour 0 = red (565 0xF800), colour 1 = blue (0x001F); row r uses index r.
    uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    // DXT5: alpha 0 = 200, alpha 1 = 100, every index 1 (alpha 100); colour block as above.
    uint8_t dxt5[16] = {200, 100, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    struct Case {
        Format format;
        const uint8_t* block;
        uint32_t bytes;
        uint32_t alpha;
    };
    // Both blocks have the same colours, so the two runs differ in block size and alpha only.
    for (const Case& c : {Case{Format::Dxt1, dxt1, 8, 0xFF}, Case{Format::Dxt5, dxt5, 16, 100}}) {
        Texture* t = device_->createTexture(4, 4, 1, 0, c.format, Pool::Managed);
        ASSERT_NE(t, nullptr);
        LockedRect locked;
        ASSERT_EQ(t->lockRect(0, locked, nullptr, 0), Result::Ok);
        EXPECT_EQ(locked.pitch, int32_t(c.bytes));  // one row of 4x4 blocks
        // The compressed bytes go in as they are; a 4 x 4 level is exactly one block, 8 bytes for
        // DXT1 and 16 for DXT5.
        std::memcpy(locked.bits, c.block, c.bytes);
        t->unlockRect(0);
        Picture p = drawTexture(t, 4);
        // The expected alpha is put above the colour: for DXT5, 100 gives 0x64FF0000, for DXT1 it
        // is 0xFFFF0000.
        EXPECT_TRUE(colorNear(p.at(1, 0), c.alpha << 24 | 0xFF0000u, 2));
        EXPECT_TRUE(colorNear(p.at(1, 1), c.alpha << 24 | 0x0000FFu, 2));
        // Index 2 is two thirds of colour 0 and one third of colour 1: 255 * 2 / 3 = 170 = 0xAA of
        // red and 85 = 0x55 of blue. Index 3 is the reverse. Decoders may round these differently,
        // hence the wider tolerance.
        EXPECT_TRUE(colorNear(p.at(1, 2), c.alpha << 24 | 0xAA0055u, 3));
        EXPECT_TRUE(colorNear(p.at(1, 3), c.alpha << 24 | 0x5500AAu, 3));
        keepIfFailed(p, c.format == Format::Dxt1 ? "dxt1" : "dxt5");
        t->release();
    }
}

TEST_F(TextureTest, DxtVolumesAreDecodedSliceBySliceAndLevelByLevel) {
    // GL keeps S3TC in 2D images only: a volume of blocks is locked as blocks and sampled as
    // the pixels they stand for. Each case: slice 0 has one block whose row r uses index r
    // (alpha as given per row), slice 1 a solid green block, level 1 a solid blue block.
    uint8_t dxt5Alpha[8] = {100, 200};  // alpha 0 <= alpha 1: six values, then 0 and 255
    // One alpha index for each row: 0 and 1 pick the stored 100 and 200, while 6 and 7 pick the
    // fixed 0 and 255 that exist only because alpha 0 is not the greater.
    const uint64_t rowIndex[4] = {0, 1, 6, 7};
    uint64_t bits = 0;
    // Each pixel has 3 bits, the first pixel lowest, and pixel / 4 is its row. Pixel 4, the first
    // of row 1, puts its index 1 at bit 12.
    for (int pixel = 0; pixel < 16; ++pixel) bits |= rowIndex[pixel / 4] << (3 * pixel);
    // The 48 index bits follow the two alpha values, lowest byte first, in bytes 2 to 7.
    for (int i = 0; i < 6; ++i) dxt5Alpha[2 + i] = uint8_t(bits >> (8 * i));
    struct Case {
        Format format;
        // Sized for the largest block. A DXT1 case fills the first 8 bytes only, and no more than
        // blockBytes are copied.
        uint8_t slice0[16], green[16], blue[16];
        uint32_t rows[4];  // ARGB of row 0..3 of slice 0
        int tolerance;
    };
    const Case cases[] = {
        // Colour 0 = red above colour 1 = blue: four colours.
        {Format::Dxt1,
         {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF},
         {0xE0, 0x07, 0xE0, 0x07},
         {0x1F, 0x00, 0x1F, 0x00},
         {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu},
         3},
        // Colour 0 = blue not above colour 1 = red: three colours and transparent black.
        {Format::Dxt1,
         {0x1F, 0x00, 0x00, 0xF8, 0x00, 0x55, 0xAA, 0xFF},
         {0xE0, 0x07, 0xE0, 0x07},
         {0x1F, 0x00, 0x1F, 0x00},
         {0xFF0000FFu, 0xFFFF0000u, 0xFF800080u, 0x00000000u},
         2},
        // Explicit alpha per row (15, 8, 4, 0 of 15); the colour block always has four colours.
        {Format::Dxt3,
         {0xFF, 0xFF, 0x88, 0x88, 0x44, 0x44, 0x00, 0x00, 0x1F, 0x00, 0x00, 0xF8, 0x00, 0x55, 0xAA, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE0, 0x07, 0xE0, 0x07},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0x00, 0x1F, 0x00},
         {0xFF0000FFu, 0x88FF0000u, 0x445500AAu, 0x00AA0055u},
         3},
        {Format::Dxt5,
         {dxt5Alpha[0], dxt5Alpha[1], dxt5Alpha[2], dxt5Alpha[3], dxt5Alpha[4], dxt5Alpha[5], dxt5Alpha[6], dxt5Alpha[7],
          0x1F, 0x00, 0x00, 0xF8, 0x00, 0x55, 0xAA, 0xFF},
         {255, 255, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07},
         {255, 255, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00},
         {0x640000FFu, 0xC8FF0000u, 0x005500AAu, 0xFFAA0055u},
         3},
    };
    for (const Case& c : cases) {
        const uint32_t blockBytes = c.format == Format::Dxt1 ? 8 : 16;
        // Two slices and two levels: level 0 is 4 x 4 x 2 and level 1 is 2 x 2 x 1.
        VolumeTexture* volume = device_->createVolumeTexture(4, 4, 2, 2, 0, c.format, Pool::Managed);
        ASSERT_NE(volume, nullptr) << "format " << uint32_t(c.format);
        LockedBox locked;
        ASSERT_EQ(volume->lockBox(0, locked, nullptr, 0), Result::Ok);
        // A slice is one block wide and one block high, so the step to the next row of blocks and
        // the step to the next slice are the same.
        EXPECT_EQ(locked.rowPitch, int32_t(blockBytes));
        EXPECT_EQ(locked.slicePitch, int32_t(blockBytes));
        std::memcpy(locked.bits, c.slice0, blockBytes);
        // Slice 1 begins one slice pitch after slice 0, which was just checked to be blockBytes.
        std::memcpy(static_cast<uint8_t*>(locked.bits) + blockBytes, c.green, blockBytes);
        volume->unlockBox(0);
        ASSERT_EQ(volume->lockBox(1, locked, nullptr, 0), Result::Ok);  // 2 x 2 x 1: one partial block
        std::memcpy(locked.bits, c.blue, blockBytes);
        volume->unlockBox(1);
        for (uint32_t row = 0; row < 4; ++row) {
            // The point is the centre of a texel: u = 0.375 is column 1 of 4, v is the row, 0.625
            // for row 2, and w = 0.25 is the middle of the first of two slices.
            const float at[4] = {0.375f, (float(row) + 0.5f) / 4.0f, 0.25f, 0};
            EXPECT_TRUE(colorNear(drawWith(kSampleVolume, volume, at), c.rows[row], c.tolerance))
                << "format " << uint32_t(c.format) << ", row " << row;
        }
        // w = 0.75 is the middle of slice 1. One solid colour fills that block, so no tolerance is
        // needed.
        const float back[4] = {0.625f, 0.625f, 0.75f, 0};
        EXPECT_TRUE(colorNear(drawWith(kSampleVolume, volume, back), 0xFF00FF00u, 0)) << "format " << uint32_t(c.format);
        device_->setSamplerState(0, SamplerState::MipFilter, Filter::Point);
        // Level 0 is now excluded, so the coordinate that just gave green must give the blue of
        // level 1. The mip filter has to be on for any level but the first to be used.
        device_->setSamplerState(0, SamplerState::MaxMipLevel, 1);
        EXPECT_TRUE(colorNear(drawWith(kSampleVolume, volume, back), 0xFF0000FFu, 0)) << "format " << uint32_t(c.format);
        // Both sampler states go back, or the next case would read level 1 where it expects slice
        // 0.
        device_->setSamplerState(0, SamplerState::MaxMipLevel, 0);
        device_->setSamplerState(0, SamplerState::MipFilter, Filter::None);
        volume->release();
    }
}

TEST_F(TextureTest, PlainFormatsReadTheirChannelsFromTheirByteLayouts) {
    struct Case {
        Format format;
        // The bytes as they lie in memory, lowest address first; a format with fewer bytes leaves
        // the rest 0.
        uint8_t bytes[8];
        uint32_t expected;  // ARGB as sampled into an 8-bit target
        int tolerance;
    };
    // The bytes differ within a case where the format has several, so channels read in the wrong
    // order give another colour. For A8R8G8B8 the first byte is blue: 10 20 30 40 reads as
    // 0x40302010.
    const Case cases[] = {
        {Format::A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, 0x40302010u, 0},
        {Format::X8R8G8B8, {0x10, 0x20, 0x30, 0x40}, 0xFF302010u, 0},       // alpha reads one
        {Format::A8B8G8R8, {0x10, 0x20, 0x30, 0x40}, 0x40102030u, 0},
        {Format::R8G8B8, {0x10, 0x20, 0x30}, 0xFF302010u, 0},
        {Format::R5G6B5, {0x00, 0xF8}, 0xFFFF0000u, 0},                     // 16-bit value 0xF800: red
        {Format::A4R4G4B4, {0x21, 0x43}, 0x44332211u, 0},                   // 0x4321: a 4, r 3, g 2, b 1
        {Format::A1R5G5B5, {0x00, 0x80}, 0xFF000000u, 0},
        {Format::L8, {0x80}, 0xFF808080u, 0},
        {Format::A8L8, {0x80, 0x40}, 0x40808080u, 0},                       // bytes L, A
        {Format::A8, {0x80}, 0x80000000u, 0},
        {Format::R16F, {0x00, 0x38}, 0xFF80FFFFu, 1},                       // 0.5; missing channels read one
        {Format::G16R16F, {0x00, 0x38, 0x00, 0x34}, 0xFF8040FFu, 1},        // R 0.5, G 0.25
        {Format::R32F, {0x00, 0x00, 0x80, 0x3E}, 0xFF40FFFFu, 1},           // 0.25
        {Format::A2R10G10B10, {0xFF, 0x03, 0x00, 0xC0}, 0xFF0000FFu, 0},    // b all ones, a 3
        {Format::A16B16G16R16, {0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFF8000FFu, 1},
    };
    for (const Case& c : cases) {
        Texture* t = device_->createTexture(1, 1, 1, 0, c.format, Pool::Managed);
        ASSERT_NE(t, nullptr) << "format " << uint32_t(c.format);
        LockedRect locked;
        ASSERT_EQ(t->lockRect(0, locked, nullptr, 0), Result::Ok);
        // A row of one pixel may be shorter than the 8 bytes of the table, so the copy stops at
        // the pitch and does not run past the row.
        std::memcpy(locked.bits, c.bytes, 8 > locked.pitch ? size_t(locked.pitch) : 8);
        t->unlockRect(0);
        EXPECT_TRUE(colorNear(drawTexture(t, 2).at(0, 0), c.expected, c.tolerance)) << "format " << uint32_t(c.format);
        t->release();
    }
}

TEST_F(TextureTest, AddressModesAndBorderColourApplyPerSampler) {
    Texture* t = device_->createTexture(2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed);
    LockedRect locked;
    ASSERT_EQ(t->lockRect(0, locked, nullptr, 0), Result::Ok);
    // The top row is red then green. All samples are taken at v = 0.25, so the blue and white row
    // must not appear.
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    std::memcpy(locked.bits, texels, sizeof texels);
    t->unlockRect(0);
    struct Case {
        uint32_t address;
        uint32_t expected;  // at u = 1.25, v = 0.25
    };
    // u = 1.25 lies outside the texture. Wrap takes it to 0.25, the red texel; Mirror folds it
    // back to 0.75 and Clamp holds it at the edge, both the green texel; Border ignores the texels
    // and gives the border colour.
    const Case cases[] = {{Address::Wrap, 0xFFFF0000u}, {Address::Clamp, 0xFF00FF00u}, {Address::Border, 0xFF123456u},
                          {Address::Mirror, 0xFF00FF00u}};
    useScreenProgram(true);
    device_->setTexture(0, t);
    // Set once for all four cases: it must show with Border and make no difference to the other
    // modes.
    device_->setSamplerState(0, SamplerState::BorderColor, 0xFF123456u);
    for (const Case& c : cases) {
        // Only the mode changes between the draws, with the texture staying bound, so a sampler
        // change on its own must reach the next draw.
        device_->setSamplerState(0, SamplerState::AddressU, c.address);
        // Pixel (0, 0) alone, its centre in the middle of u 1.0 .. 1.5.
        drawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0xFFFFFFFFu, 1.0f, 0.0f, 1.5f, 0.5f);
        EXPECT_EQ(readBack().at(0, 0), c.expected) << "address " << c.address;
    }
    device_->setTexture(0, nullptr);
    t->release();
}

TEST_F(TextureTest, VertexSamplersFeedTheVertexStage) {
    Texture* t = device_->createTexture(1, 1, 1, 0, Format::A32B32G32R32F, Pool::Managed);
    LockedRect locked;
    ASSERT_EQ(t->lockRect(0, locked, nullptr, 0), Result::Ok);
    // Green, while the vertices carry white, so the colour can only have come from the texture.
    const float texel[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::memcpy(locked.bits, texel, sizeof texel);
    t->unlockRect(0);
    // The colour is fetched in the vertex stage and handed on. All corners read the same single
    // texel, so the square comes out in one flat colour. The level is given explicitly, as a
    // vertex shader has no derivatives to choose one from.
    VertexShader* vs = vertexShader(
        "out vec4 vColor;\n"
        "void main() {\n"
        "    gl_Position = vec4(inPosition.x * vc[0].x + vc[0].z, inPosition.y * vc[0].y + vc[0].w, 0.5, 1.0);\n"
        "    vColor = textureLod(vs2d1, vec2(0.5), 0.0);\n"
        "}\n");
    PixelShader* ps = pixelShader("in vec4 vColor;\nvoid main() { outColor0 = vColor; }\n");
    useScreenProgram(false);
    device_->setVertexShader(vs);
    device_->setPixelShader(ps);
    // Vertex samplers have slots of their own after kVertexSampler0. Slot 1 matches vs2d1 in the
    // shader; a wrong offset would leave that sampler without this texture.
    device_->setTexture(kVertexSampler0 + 1, t);
    drawRect(0, 0, 4, 4, 0.5f, 0xFFFFFFFFu);
    EXPECT_EQ(readBack().at(1, 1), 0xFF00FF00u);
    device_->setTexture(kVertexSampler0 + 1, nullptr);
    vs->release();
    ps->release();
    t->release();
}

TEST_F(TextureTest, HalfFloatTexturesReadTheirValues) {
    Texture* t = device_->createTexture(2, 2, 1, 0, Format::A16B16G16R16F, Pool::Managed);
    LockedRect locked;
    ASSERT_EQ(t->lockRect(0, locked, nullptr, 0), Result::Ok);
    const uint16_t texel[4] = {0x3400, 0x3800, 0x3A00, 0x3C00};  // 0.25, 0.5, 0.75, 1.0 as R, G, B, A
    // A texel is four 16-bit halves, 8 bytes, and the four texels are written one after another
    // with no gap between the two rows.
    for (int i = 0; i < 4; ++i) std::memcpy(static_cast<uint8_t*>(locked.bits) + i * 8, texel, 8);
    t->unlockRect(0);
    Picture p = drawTexture(t, 2);
    // Read back as 8 bits, 0.25 is 0x40, 0.5 is 0x80 and 0.75 is 0xBF. The tolerance of 1 covers
    // rounding, as 0.5 * 255 is 127.5.
    EXPECT_TRUE(colorNear(p.at(0, 0), 0xFF4080BFu, 1));
    t->release();
}

TEST_F(TextureTest, CubeFacesAreSampledInTheFaceOrder) {
    CubeTexture* cube = device_->createCubeTexture(1, 1, 0, Format::A8R8G8B8, Pool::Managed);
    // Six different colours, so that any two faces exchanged would be noticed.
    const uint32_t colors[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    for (uint32_t face = 0; face < 6; ++face) {
        LockedRect locked;
        ASSERT_EQ(cube->lockRect(CubeFace(face), 0, locked, nullptr, 0), Result::Ok);
        *static_cast<uint32_t*>(locked.bits) = colors[face];
        cube->unlockRect(CubeFace(face), 0);
    }
    // Each vector points straight at the middle of one face, in the order +X, -X, +Y, -Y, +Z, -Z
    // that the face numbers follow.
    const float directions[6][4] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
    for (uint32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(drawWith(kSampleCube, cube, directions[face]), colors[face]) << "face " << face;
    }
    cube->release();
}

TEST_F(TextureTest, VolumeSlicesAreSampledByDepth) {
    VolumeTexture* volume = device_->createVolumeTexture(2, 2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed);
    LockedBox locked;
    ASSERT_EQ(volume->lockBox(0, locked, nullptr, 0), Result::Ok);
    // Two pixels of 4 bytes make a row of 8, and two rows make a slice of 16, which is why the
    // second slice is filled from byte 16.
    EXPECT_EQ(locked.rowPitch, 8);
    EXPECT_EQ(locked.slicePitch, 16);
    fill(static_cast<uint32_t*>(locked.bits), 4, 0xFF112233u);
    fill(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + 16), 4, 0xFF445566u);
    volume->unlockBox(0);
    // With two slices, w = 0.25 and w = 0.75 are their centres, so no mixing of the two colours
    // can come in.
    const float front[4] = {0.5f, 0.5f, 0.25f, 0}, back[4] = {0.5f, 0.5f, 0.75f, 0};
    EXPECT_EQ(drawWith(kSampleVolume, volume, front), 0xFF112233u);
    EXPECT_EQ(drawWith(kSampleVolume, volume, back), 0xFF445566u);
    volume->release();
}

TEST_F(TextureTest, MipLevelsAreChosenBySizeAndLimitedByMaxMipLevel) {
    Texture* t = device_->createTexture(4, 4, 0, 0, Format::A8R8G8B8, Pool::Managed);
    // Asking for 0 levels gives the full chain, here 4 x 4, 2 x 2 and 1 x 1.
    ASSERT_EQ(t->levelCount(), 3u);
    const uint32_t colors[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (uint32_t level = 0; level < 3; ++level) {
        LockedRect locked;
        ASSERT_EQ(t->lockRect(level, locked, nullptr, 0), Result::Ok);
        // The count shrinks with the level: 16, 4 and then 1 texel, each level in a colour of its
        // own to show which one was sampled.
        fill(static_cast<uint32_t*>(locked.bits), t->width(level) * t->height(level), colors[level]);
        t->unlockRect(level);
    }
    // Levels other than the first are used only with a mip filter, and Point takes one level
    // whole, so the colours stay exact.
    device_->setSamplerState(0, SamplerState::MipFilter, Filter::Point);
    EXPECT_EQ(drawTexture(t, 4).at(1, 1), colors[0]);
    EXPECT_EQ(drawTexture(t, 1).at(0, 0), colors[2]);  // 4 texels on one pixel: the 1x1 level
    // Despite its name this is the most detailed level allowed, so even a square that fits level 0
    // exactly must now use level 1.
    device_->setSamplerState(0, SamplerState::MaxMipLevel, 1);
    EXPECT_EQ(drawTexture(t, 4).at(1, 1), colors[1]);  // level 0 is excluded
    t->release();
}

TEST_F(TextureTest, AnUploadReachesItsOwnTextureWhateverUnitDrawingLeftActive) {
    // Textures written again and again (a video frame, a page of glyphs) while draws bind
    // others: every upload must land in its own texture, never in the one a draw bound last.
    Texture* written = device_->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed);
    // The texture that must not be hit is a render target, so it can be filled by a clear, without
    // the upload path the test is about.
    Texture* target = device_->createTexture(kSize, kSize, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default);
    Surface* targetSurface = target->surfaceLevel(0);
    Surface* back = device_->backBuffer(0);
    // Overwrites all 16 texels. An upload that went to the wrong texture would leave the old
    // colour here and put the new one there.
    const auto fillWith = [&](uint32_t color) {
        LockedRect locked;
        ASSERT_EQ(written->lockRect(0, locked, nullptr, 0), Result::Ok);
        fill(static_cast<uint32_t*>(locked.bits), 16, color);
        written->unlockRect(0);
    };
    device_->setRenderTarget(0, targetSurface);
    device_->clear(ClearFlags::Target, 0xFF0000FFu, 1.0f, 0);
    device_->setRenderTarget(0, back);
    fillWith(0xFFFF0000u);
    // Sampler unit 3 takes the target, the one change of the second draw, which leaves unit 3
    // the active one.
    useScreenProgram(false);
    // The first draw settles everything else, so the texture on unit 3 is all that changes for the
    // next one.
    drawRect(0, 0, 4, 4, 0.5f, 0xFFFFFFFFu);
    device_->setTexture(3, target);
    drawRect(0, 0, 4, 4, 0.5f, 0xFFFFFFFFu);
    // The upload under test: unit 3, with the other texture bound to it, is the active one at this
    // point.
    fillWith(0xFF00FF00u);
    device_->setTexture(3, nullptr);
    EXPECT_EQ(drawTexture(written, 4).at(1, 1), 0xFF00FF00u) << "the second upload reached its texture";
    Picture kept = readBack(targetSurface);
    // The target was blue before. Green at (1, 1) would mean that the second upload had landed in
    // it.
    EXPECT_EQ(kept.at(1, 1), 0xFF0000FFu) << "the texture bound for drawing is unchanged";
    keepIfFailed(kept, "target");
    for (Resource* r : std::initializer_list<Resource*>{back, targetSurface, target, written}) r->release();
}

TEST_F(TextureTest, LocksAreRefusedWhereTheTextureCannotBeWritten) {
    LockedRect locked;
    Texture* target = device_->createTexture(8, 8, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default);
    // A render target in the default pool cannot be locked, so the call is refused and the test
    // has nothing to unlock.
    EXPECT_EQ(target->lockRect(0, locked, nullptr, 0), Result::InvalidCall);
    Texture* managed = device_->createTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed);
    ASSERT_EQ(managed->lockRect(0, locked, nullptr, 0), Result::Ok);
    EXPECT_EQ(managed->lockRect(0, locked, nullptr, 0), Result::InvalidCall);  // locked already
    managed->unlockRect(0);
    // The texture ends at 8, so a right edge of 9 is one pixel too far.
    Rect outside = {4, 4, 9, 8};
    EXPECT_EQ(managed->lockRect(0, locked, &outside, 0), Result::InvalidCall);
    // The texture was made with one level, so level 1 does not exist.
    EXPECT_EQ(managed->lockRect(1, locked, nullptr, 0), Result::InvalidCall);
    Rect inside = {2, 3, 4, 5};
    ASSERT_EQ(managed->lockRect(0, locked, &inside, 0), Result::Ok);
    managed->unlockRect(0);
    LockedRect whole;
    ASSERT_EQ(managed->lockRect(0, whole, nullptr, Lock::ReadOnly), Result::Ok);
    // A row is 8 pixels of 4 bytes, 32 in all, so the rectangle at (2, 3) starts 3 * 32 + 2 * 4 =
    // 104 bytes into the level. The two locks are compared one after the other, which works
    // because the managed memory stays in the same place between them.
    EXPECT_EQ(static_cast<uint8_t*>(locked.bits) - static_cast<uint8_t*>(whole.bits), 3 * 32 + 2 * 4);
    managed->unlockRect(0);
    EXPECT_EQ(device_->createTexture(0, 8, 1, 0, Format::A8R8G8B8, Pool::Managed), nullptr);
    EXPECT_EQ(device_->createTexture(8, 8, 5, 0, Format::A8R8G8B8, Pool::Managed), nullptr);  // 4 levels at most
    EXPECT_EQ(device_->createTexture(8, 8, 1, 0, Format(12345), Pool::Managed), nullptr);
    // A render target is refused in the managed pool, and a volume cannot be a render target even
    // in the default one.
    EXPECT_EQ(device_->createTexture(8, 8, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Managed), nullptr);
    EXPECT_EQ(device_->createVolumeTexture(4, 4, 4, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default), nullptr);
    target->release();
    managed->release();
}

TEST_F(TextureTest, ImagesTooLargeToAddressAreRefusedInsteadOfMadeTooSmall) {
    // Each within the size limits, but one image holds 4 GB or more: a 32-bit byte count wraps
    // to a few bytes, and a lock would hand out pitches over memory that was never made.
    // System memory, so that no GL storage is asked for.
    struct Case {
        uint32_t width, height, depth;
        Format format;
    };
    // The first two hold exactly 2^32 bytes, such as 16384 * 16384 * 16, which wraps to 0 in 32
    // bits. The third is 2^32 plus one slice of 2048 * 2048 and wraps to 4194304, a size that
    // looks quite valid.
    const Case cases[] = {{16384, 16384, 1, Format::A32B32G32R32F},
                          {1024, 1024, 1024, Format::A8R8G8B8},
                          {2048, 2048, 1025, Format::L8},
                          // Half a byte a pixel as blocks, but four once decoded for GL.
                          {1024, 1024, 1024, Format::Dxt1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
        // The two create calls return different types, and the cast to the common base lets one
        // expression hold either.
        BaseTexture* texture = c.depth == 1
                                   ? static_cast<BaseTexture*>(device_->createTexture(c.width, c.height, 1, 0, c.format,
                                                                                      Pool::SystemMem))
                                   : device_->createVolumeTexture(c.width, c.height, c.depth, 1, 0, c.format, Pool::SystemMem);
        EXPECT_EQ(texture, nullptr);
        // If a texture was made after all, it is released at once, as the loop goes on after a
        // failed check and these images are huge.
        if (texture) texture->release();
    }
    // The largest images that can be addressed are still made, their levels at full size.
    VolumeTexture* volume = device_->createVolumeTexture(256, 256, 256, 0, 0, Format::A8R8G8B8, Pool::SystemMem);
    ASSERT_NE(volume, nullptr);
    LockedBox box;
    ASSERT_EQ(volume->lockBox(0, box, nullptr, 0), Result::Ok);
    // 256 pixels of 4 bytes make a row of 1024, and 256 rows make a slice of 262144 bytes.
    EXPECT_EQ(box.rowPitch, 1024);
    EXPECT_EQ(box.slicePitch, 256 * 1024);
    // 262144 * 256 - 1 = 67108863 is the last byte of level 0. The write proves that memory stands
    // behind the reported pitches.
    static_cast<uint8_t*>(box.bits)[size_t(box.slicePitch) * 256 - 1] = 0xAB;  // the last byte is there
    volume->unlockBox(0);
    volume->release();
}

TEST_F(TextureTest, FloatTargetsReadBackTheirValues) {
    Texture* target = device_->createTexture(4, 4, 1, Usage::RenderTarget, Format::R32F, Pool::Default);
    Surface* surface = target->surfaceLevel(0);
    device_->setRenderTarget(0, surface);
    device_->clear(ClearFlags::Target, 0xFF000000u, 1.0f, 0);
    // Far above 1, so a path that went through 8-bit colours or clamped to the unit range would
    // lose it.
    PixelShader* ps = pixelShader("void main() { outColor0 = vec4(1234.5, 0.0, 0.0, 1.0); }\n");
    useScreenProgram(false);
    device_->setPixelShader(ps);
    // The square covers the left two columns only, so row[0] holds the shader's value and row[3]
    // still the 0 of the clear.
    drawRect(0, 0, 2, 4, 0.5f, 0xFFFFFFFFu);
    // A read-back goes into a plain surface in system memory with the size and format of the
    // target; the values arrive as floats, with no conversion.
    Surface* copy = device_->createOffscreenPlainSurface(4, 4, Format::R32F, Pool::SystemMem);
    ASSERT_EQ(device_->getRenderTargetData(surface, copy), Result::Ok);
    LockedRect locked;
    ASSERT_EQ(copy->lockRect(locked, nullptr, Lock::ReadOnly), Result::Ok);
    const float* row = static_cast<const float*>(locked.bits);
    EXPECT_FLOAT_EQ(row[0], 1234.5f);
    EXPECT_FLOAT_EQ(row[3], 0.0f);
    copy->unlockRect();
    Surface* wrongSize = device_->createOffscreenPlainSurface(2, 2, Format::R32F, Pool::SystemMem);
    // The sizes must match: a 2 x 2 surface is refused, not filled with a part of the target.
    EXPECT_EQ(device_->getRenderTargetData(surface, wrongSize), Result::InvalidCall);
    Surface* back = device_->backBuffer(0);
    // The back buffer is bound again before the float target is released.
    device_->setRenderTarget(0, back);
    for (Resource* r : std::initializer_list<Resource*>{back, wrongSize, copy, ps, surface, target}) r->release();
}

TEST_F(TextureTest, AFloatClearKeepsItsValuesOutOfTheUnitRangeAndStaysInTheViewport) {
    Texture* target = device_->createTexture(4, 4, 1, Usage::RenderTarget, Format::R32F, Pool::Default);
    Surface* surface = target->surfaceLevel(0);
    device_->setRenderTarget(0, surface);
    device_->clear(ClearFlags::Target, 0xFF000000u, 1.0f, 0);
    // The viewport is the right half, columns 2 and 3, after the whole target was cleared to 0.
    device_->setViewport({2, 0, 2, 4, 0.0f, 1.0f});
    // Exactly representable as a float, so the values can be compared without a tolerance.
    const float far[4] = {1000.25f, 1000.25f, 1000.25f, 1000.25f};
    // clear takes a packed 8-bit colour, which cannot say more than 1 for a channel; this call
    // takes the floats themselves.
    device_->clearTargets(far);
    Surface* copy = device_->createOffscreenPlainSurface(4, 4, Format::R32F, Pool::SystemMem);
    ASSERT_EQ(device_->getRenderTargetData(surface, copy), Result::Ok);
    LockedRect locked;
    ASSERT_EQ(copy->lockRect(locked, nullptr, Lock::ReadOnly), Result::Ok);
    for (int y = 0; y < 4; ++y) {
        // Rows are found through the pitch, in bytes, so the check holds even if the surface pads
        // its rows.
        const float* row = reinterpret_cast<const float*>(static_cast<const char*>(locked.bits) + y * locked.pitch);
        // The left half must still hold the 0 of the first clear, which shows that the float clear
        // kept to the viewport.
        const float expected[4] = {0.0f, 0.0f, 1000.25f, 1000.25f};
        for (int x = 0; x < 4; ++x) EXPECT_EQ(row[x], expected[x]) << x << ", " << y;
    }
    copy->unlockRect();
    Surface* back = device_->backBuffer(0);
    device_->setRenderTarget(0, back);
    for (Resource* r : std::initializer_list<Resource*>{back, copy, surface, target}) r->release();
}

}  // namespace Tolm::Gpu::Test
