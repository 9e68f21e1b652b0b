/*
 * Gives each GPU test its own window and device, a small program for drawing rectangles in pixel
 * coordinates, and a way to read a surface back into memory. A test selects the program with
 * useScreenProgram, draws with drawRect, and compares the Picture returned by readBack. Pictures
 * from failing tests are written out as PNG files. The shaders are built on first use and live
 * until TearDown.
 */
#include "GpuFixture.h"

#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/gpu/Window.h"

namespace Tolm::Gpu::Test {

void GpuTest::SetUp() {
    // SDL unloads the GL library with the last GL window; one extra load for the whole run
    // keeps the driver resident, so leak reports inside it name their library (see lsan.supp).
    static const bool glLoaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    // A fatal failure in SetUp makes the test framework skip the test body, but TearDown still
    // runs.
    ASSERT_TRUE(glLoaded) << SDL_GetError();
    window_ = createWindow({"gpu test", kSize, kSize, false, false});
    ASSERT_NE(window_, nullptr);
    PresentParameters params;
    params.window = window_;
    params.backBufferWidth = kSize;
    params.backBufferHeight = kSize;
    device_ = Device::create(params);
    ASSERT_NE(device_, nullptr);
    device_->clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0xFF000000u, 1.0f, 0);
}

// Shaders and the declaration go before the device that made them, and the device before the
// window it was created on.
void GpuTest::TearDown() {
    releaseAndNull(screenVs_);
    releaseAndNull(colorPs_);
    releaseAndNull(texturedPs_);
    releaseAndNull(screenDecl_);
    delete device_;
    destroyWindow(window_);
}

// Copies a surface to system memory and returns its pixels as 0xAARRGGBB, top row first; null
// means the back buffer. The pixels are read as 4 bytes each, so the format must be laid out that
// way.
Picture GpuTest::readBack(Surface* target) {
    Picture picture;
    Surface* source = target;
    // Either branch leaves this function holding one reference, so the single release at the end
    // is right for both.
    if (!source) source = device_->backBuffer(0);
    else source->addRef();
    picture.width = source->width();
    picture.height = source->height();
    Surface* copy = device_->createOffscreenPlainSurface(picture.width, picture.height, source->format(), Pool::SystemMem);
    EXPECT_EQ(device_->getRenderTargetData(source, copy), Result::Ok);
    LockedRect locked;
    EXPECT_EQ(copy->lockRect(locked, nullptr, Lock::ReadOnly), Result::Ok);
    picture.pixels.resize(size_t(picture.width) * picture.height);
    for (uint32_t y = 0; y < picture.height; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.bits) + size_t(y) * locked.pitch;
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = row + x * 4;
            // Blue comes first in memory: the bytes 99 66 33 FF become 0xFF336699.
            picture.pixels[y * picture.width + x] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    copy->unlockRect();
    copy->release();
    source->release();
    return picture;
}

// HasFailure covers the whole test so far, so after one failure later pictures are kept as well,
// even those whose own checks passed.
void GpuTest::keepIfFailed(const Picture& picture, const char* label) {
    if (HasFailure()) keep(picture, label);
}

// The name is built from suite, test and label, so a label reused in a loop overwrites the picture
// of the earlier round.
void GpuTest::keep(const Picture& picture, const char* label) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + label + ".png";
    // Parameterised test names contain slashes, which would be taken for directories.
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    std::filesystem::create_directories(TOLM_PICTURE_DIR);
    FILE* file = std::fopen((std::filesystem::path(TOLM_PICTURE_DIR) / name).c_str(), "wb");
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pngInfo = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, so the writer and the file are released
    // here too.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pngInfo);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    png_set_IHDR(png, pngInfo, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, pngInfo);
    std::vector<uint8_t> row(picture.width * 4);
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            uint32_t c = picture.at(x, y);
            // PNG wants the bytes as red, green, blue, alpha, so the packed pixel is taken apart.
            row[x * 4 + 0] = uint8_t(c >> 16);
            row[x * 4 + 1] = uint8_t(c >> 8);
            row[x * 4 + 2] = uint8_t(c);
            row[x * 4 + 3] = uint8_t(c >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &pngInfo);
    std::fclose(file);
    std::printf("picture written to %s\n", name.c_str());
}

VertexShader* GpuTest::vertexShader(const char* body) { return device_->createVertexShader(body); }
PixelShader* GpuTest::pixelShader(const char* body) { return device_->createPixelShader(body); }

void GpuTest::useScreenProgram(bool textured) {
    if (!screenVs_) {
        // vc[0] = (2 / width, -2 / height, -1, 1): pixels of the viewport to clip space.
        screenVs_ = vertexShader(
            "out vec4 vColor;\n"
            "out vec2 vUv;\n"
            "void main() {\n"
            "    gl_Position = vec4(inPosition.x * vc[0].x + vc[0].z, inPosition.y * vc[0].y + vc[0].w, inPosition.z, 1.0);\n"
            "    vColor = inColor0;\n"
            "    vUv = inTexCoord0.xy;\n"
            "}\n");
        colorPs_ = pixelShader(
            "in vec4 vColor;\n"
            "in vec2 vUv;\n"
            "void main() { outColor0 = vColor; }\n");
        texturedPs_ = pixelShader(
            "in vec4 vColor;\n"
            "in vec2 vUv;\n"
            "void main() { outColor0 = vColor * texture(s2d0, vUv); }\n");
        // The byte offsets must match ScreenVertex: three floats of position, a 4-byte colour at
        // 12, then two floats at 16.
        const VertexElement elements[] = {
            {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
            {0, 12, DeclType::Color, 0, DeclUsage::Color, 0},
            {0, 16, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
            kDeclEnd,
        };
        screenDecl_ = device_->createVertexDeclaration(elements);
    }
    device_->setVertexShader(screenVs_);
    device_->setPixelShader(textured ? texturedPs_ : colorPs_);
    device_->setVertexDeclaration(screenDecl_);
}

// Needs useScreenProgram first. Coordinates are pixels relative to the current viewport, which is
// read on every call. With a width of 64, x = 0 maps to -1 and x = 64 to 1; y runs the other way,
// so y = 0 is the top at +1.
void GpuTest::drawRect(float x0, float y0, float x1, float y1, float z, uint32_t color, float u0, float v0, float u1, float v1) {
    Viewport vp = device_->viewport();
    float toClip[4] = {2.0f / float(vp.width), -2.0f / float(vp.height), -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    // Both triangles run clockwise as seen on the target, so a cull mode treats the two halves
    // alike.
    const ScreenVertex v[6] = {
        {x0, y0, z, color, u0, v0}, {x1, y0, z, color, u1, v0}, {x1, y1, z, color, u1, v1},
        {x0, y0, z, color, u0, v0}, {x1, y1, z, color, u1, v1}, {x0, y1, z, color, u0, v1},
    };
    device_->drawPrimitiveUP(PrimitiveType::TriangleList, 2, v, sizeof(ScreenVertex));
}

::testing::AssertionResult colorNear(uint32_t actual, uint32_t expected, int tolerance) {
    // Each byte is compared on its own, alpha included, and the first one outside the tolerance
    // fails the whole colour.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%08X is not near 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace Tolm::Gpu::Test
