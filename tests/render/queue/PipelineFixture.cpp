/*
 * Runs drawing tests inside the built run folder, against one shared shader database, and turns
 * what was drawn into vectors or PNG pictures. SetUp enters the folder and fixes the shader
 * settings before the base fixture starts; TearDown drops the device shaders first and restores
 * the folder last. The helpers change the state of the shared dx9Context, so a caller sets render
 * target, depth test and program before drawClipRect, while drawQueueQuads sets its own and
 * unbinds at the end. Both setCamera and drawQueueQuads write a camera into frame_.
 */
#include "PipelineFixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DefaultTextures.h"
#include "PictureFolder.h"
#include "render/image/HalfFloat.h"
#include "render/DX9Context.h"
#include "render/VertexLayout.h"
#include "render/image/DdsFile.h"
#include "render/image/PngFile.h"
#include "render/programs/FrameValues.h"
#include "render/programs/QuadPrograms.h"
#include "render/queue/RenderQueue.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/ShaderDatabase.h"

namespace Tolm_render::Test {

namespace fs = std::filesystem;
namespace Gpu = Tolm::Gpu;

namespace {

// The run folder the database build step fills: <build>/run beside <build>/bin.
fs::path runFolder() {
    // With TOLM_BIN set to /b/bin the result is /b/run. The value must have no trailing slash,
    // since the parent of /b/bin/ is /b/bin itself.
    const char* bin = std::getenv("TOLM_BIN");
    return bin != nullptr ? fs::path(bin).parent_path() / "run" : fs::path(TOLM_RUN_DIR);
}

}  // namespace

void PipelineTest::SetUp() {
    const fs::path run = runFolder();
    // A failure here leaves previousFolder_ empty. GoogleTest still calls TearDown, which then
    // leaves the working directory alone.
    ASSERT_TRUE(fs::exists(run / "shaders.cache")) << "no shader database in " << run << "; build target shader-cache";
    previousFolder_ = fs::current_path().string();
    fs::current_path(run);
    setGlobalShaderSettings({true, 3, 1.0f});  // what the database was built for
    // The missed keys live in the shared database, so those of an earlier test would otherwise
    // show up in a test that expects the list to be empty.
    ShaderDatabase::instance().clearMissedKeys();
    RenderTest::SetUp();
    frame_.targetWidth = frame_.targetHeight = kSize;
}

void PipelineTest::TearDown() {
    ShaderDatabase::instance().releaseDeviceShaders();
    // useShaderDatabase sets otherShaderDatabase_ again while it reloads the usual cache, so the
    // flag can be cleared only after that call.
    if (otherShaderDatabase_) {
        useShaderDatabase((runFolder() / "shaders.cache").string());
        setGlobalShaderSettings({true, 3, 1.0f});
        otherShaderDatabase_ = false;
    }
    RenderTest::TearDown();
    if (!previousFolder_.empty()) fs::current_path(previousFolder_);
}

// An unreadable file stops here before the loaded database is touched. The assertions return from
// this function alone, so a caller goes on after a failure unless it checks for one.
void PipelineTest::useShaderDatabase(const std::string& cachePath) {
    std::ifstream in(cachePath, std::ios::binary);
    ASSERT_TRUE(in) << cachePath;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ShaderDatabase::instance().releaseDeviceShaders();
    ASSERT_TRUE(ShaderDatabase::instance().loadFromMemory(bytes.data(), bytes.size())) << cachePath;
    otherShaderDatabase_ = true;
}

void PipelineTest::prepareEngineFolder() {
    writeTextureFile("normalfit.dds", writeDds(TolmTex::makeNormalFit(256)));
    // The link target is made absolute because a relative one would be resolved from the folder
    // that holds the link, not from the working directory.
    fs::create_directory_symlink(fs::absolute(runFolder() / "Engine" / "shaders"), engineFolder_ + "/shaders");
}

Gpu::Texture* PipelineTest::renderTarget(Gpu::Format format, uint32_t width, uint32_t height) {
    Gpu::Texture* texture = device_->createTexture(width, height, 1, Gpu::Usage::RenderTarget, format, Gpu::Pool::Default);
    EXPECT_NE(texture, nullptr);
    return texture;
}

// Copies the target into system memory and appends it row by row, so a 16 x 16 A16B16G16R16F
// target gives 16 * 16 * 4 = 1024 floats. Pass only the formats listed in the header: others would
// be read as four 32-bit floats per pixel. A failed lock gives an empty vector.
std::vector<float> PipelineTest::readFloats(Gpu::Surface* surface) {
    const Gpu::Format format = surface->format();
    const int channels = format == Gpu::Format::R32F ? 1 : format == Gpu::Format::G32R32F ? 2 : 4;
    std::vector<float> values;
    Gpu::Surface* copy = device_->createOffscreenPlainSurface(surface->width(), surface->height(), surface->format(),
                                                              Gpu::Pool::SystemMem);
    EXPECT_EQ(device_->getRenderTargetData(surface, copy), Gpu::Result::Ok);
    Gpu::LockedRect locked{};
    if (copy->lockRect(locked, nullptr, Gpu::Lock::ReadOnly) == Gpu::Result::Ok) {
        const bool half = format == Gpu::Format::A16B16G16R16F;
        for (uint32_t y = 0; y < surface->height(); ++y) {
            // Rows start pitch bytes apart, which may be more than the pixels of one row take up.
            const uint8_t* bytes = static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
            const size_t count = surface->width() * static_cast<size_t>(channels);
            if (half) {
                const size_t at = values.size();
                values.resize(at + count);
                // The pointer is taken after the resize, which may have moved the values.
                halfToFloatArray(values.data() + at, reinterpret_cast<const uint16_t*>(bytes), count);
            } else {
                const auto* row = reinterpret_cast<const float*>(bytes);
                values.insert(values.end(), row, row + count);
            }
        }
        copy->unlockRect();
    }
    copy->release();
    return values;
}

RenderTexture* PipelineTest::solidTexture(uint32_t argb) {
    RenderTexture* texture = dx9Context->createTexture(kTexture2D, 1, kTextureCpuWritable, 1, 1, "solid");
    EXPECT_NE(texture, nullptr);
    if (texture != nullptr) {
        EXPECT_TRUE(texture->writePixels(&argb));
    }
    return texture;
}

std::string PipelineTest::savePicture(const std::string& name, const std::vector<uint32_t>& argb, int width,
                                      int height) {
    Image image;
    image.format = Gpu::Format::A8R8G8B8;
    image.width = width;
    image.height = height;
    image.mipLevels = 1;
    EXPECT_TRUE(layoutImage(image));
    // Ends at the shorter of the two buffers, so a pixel count that does not match the size stays
    // within both.
    for (size_t i = 0; i < argb.size() && i * 4 + 3 < image.bytes.size(); ++i) {
        // Bytes go blue first: 0xFF102030 is stored as 30 20 10 FF.
        image.bytes[i * 4 + 0] = static_cast<uint8_t>(argb[i]);
        image.bytes[i * 4 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        image.bytes[i * 4 + 2] = static_cast<uint8_t>(argb[i] >> 16);
        image.bytes[i * 4 + 3] = 0xFF;  // pictures are for viewing: alpha would hide them
    }
    const fs::path folder = fs::path(pictureFolder());
    fs::create_directories(folder);
    const fs::path path = folder / (name + ".png");
    const std::vector<uint8_t> png = writePng(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return path.string();
}

// Uses the first value of each group of stride floats, such as red of a four-channel target, and
// drops an incomplete group at the end. stride must be at least 1, or the loop would not advance,
// and maximum must not be 0.
std::string PipelineTest::saveFloatPicture(const std::string& name, const std::vector<float>& values, int stride,
                                           float maximum, int width, int height) {
    std::vector<uint32_t> argb;
    for (size_t i = 0; i + stride - 1 < values.size(); i += static_cast<size_t>(stride)) {
        // With maximum 2 the value 0.5 gives 0.25 * 255 = 63.75, cut to 63, so the pixel is
        // 0xFF3F3F3F.
        const auto grey = static_cast<uint32_t>(std::clamp(values[i] / maximum, 0.0f, 1.0f) * 255.0f);
        argb.push_back(0xFF000000u | grey << 16 | grey << 8 | grey);
    }
    return savePicture(name, argb, width, height);
}

// v runs against y: the y0 edge takes uv[3] and the y1 edge uv[1], so y0 = -1 and y1 = 1 put v0 at
// the top of the target.
void PipelineTest::drawClipRect(float x0, float y0, float x1, float y1, float z, const float uv[4]) {
    static const VertexElement elements[] = {{kUsagePosition, kDeclFloat3}, {kUsageTexCoord0, kDeclFloat2}, {kUsageEnd, 0}};
    const VertexElement* lists[4] = {elements, nullptr, nullptr, nullptr};
    dx9Context->setVertexDeclaration(dx9Context->getVertexDeclaration(lists));
    // The screen-quad vertex stage takes clip z as the negated third component.
    const float v[] = {x0, y0, -z, uv[0], uv[3], x0, y1, -z, uv[0], uv[1], x1, y1, -z, uv[2], uv[1],
                       x0, y0, -z, uv[0], uv[3], x1, y1, -z, uv[2], uv[1], x1, y0, -z, uv[2], uv[3]};
    // Each vertex is 3 position and 2 texture floats, hence the stride of 20 bytes.
    dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, 2, v, 20);
}

// quadCount must not exceed the quads in the queue's vertex buffer. frame_ keeps the queue's
// camera afterwards, so call setCamera again before drawing with the fixture's own.
std::vector<uint32_t> PipelineTest::drawQueueQuads(const RenderQueue& queue, RenderTexture* texture, int quadCount) {
    Gpu::Surface* back = device_->backBuffer(0);
    dx9Context->setRenderTargets(nullptr, back, nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, false, false, 0xFF000000u, 1.0f, 0);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setCullMode(kCullNone);
    setFrameCamera(frame_, queue.camera());
    dx9Context->resetStateCache();
    Quad3DProgramSet quads(*dx9Context->programs().quad3D);
    std::vector<uint32_t> pixels;
    if (quads.apply(frame_, texture, nullptr, kSize, kSize, 0, 0, false)) {
        const VertexElement* lists[4] = {queue.vertexBuffer().elementList(), nullptr, nullptr, nullptr};
        dx9Context->setVertexDeclaration(dx9Context->getVertexDeclaration(lists));
        dx9Context->setStreamSource(0, queue.vertexBuffer().buffer(), 0, sizeof(QuadVertex));
        dx9Context->setIndices(RenderQueue::sharedIndexBuffer()->buffer());
        // A quad has 4 vertices and 2 triangles, so quadCount 3 covers 12 vertices and 6
        // triangles.
        dx9Context->drawIndexedPrimitive(Gpu::PrimitiveType::TriangleList, 4 * quadCount, 0, 2 * quadCount);
        pixels = readSurface(back);
    } else {
        // This failure does not return, so the unbinding and the release below still run and the
        // caller gets an empty vector.
        ADD_FAILURE() << "the 3D quad program does not apply";
    }
    dx9Context->unbindAll();
    back->release();
    return pixels;
}

int PipelineTest::unlinkedPairs(const std::set<std::pair<Gpu::VertexShader*, Gpu::PixelShader*>>& pairs) {
    static const VertexElement elements[] = {{kUsagePosition, kDeclFloat3}, {kUsageEnd, 0}};
    const VertexElement* lists[4] = {elements, nullptr, nullptr, nullptr};
    const float triangle[] = {0, 0, 0.5f, 0.1f, 0, 0.5f, 0, 0.1f, 0.5f};
    int unlinked = 0;
    for (const auto& [vertex, pixel] : pairs) {
        dx9Context->setVertexShader(vertex);
        dx9Context->setPixelShader(pixel);
        dx9Context->setVertexDeclaration(dx9Context->getVertexDeclaration(lists));
        const uint64_t before = device_->counters().drawCalls;
        dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, 1, triangle, 12);
        // The counter stands still when the device skipped the draw, and the comparison then adds
        // 1.
        unlinked += device_->counters().drawCalls == before;
    }
    return unlinked;
}

// Aspect ratio 1 fits the square target size from SetUp. After a direct change to camera_,
// setFrameCamera must run again or frame_ keeps the old view.
void PipelineTest::setCamera(float fov, float zNear, float zFar) {
    camera_.set(Tolm::Matrix34(), Tolm::Matrix44::perspective(fov, 1.0f, zNear, zFar));
    setFrameCamera(frame_, camera_);
}

}  // namespace Tolm_render::Test
