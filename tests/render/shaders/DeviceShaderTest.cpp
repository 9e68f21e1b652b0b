// Device shaders behind the database's shader objects belong to one device: a context that
// ends lets them go, a database reload lets the replaced ones go, and a later device gets
// shaders of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/Window.h"
#include "render/DX9Context.h"
#include "render/image/Image.h"
#include "render/image/PngFile.h"
#include "render/shaders/ShaderDatabase.h"
#include "render/shaders/ShaderDatabaseWriter.h"
#include "render/shaders/ShaderKey.h"
#include "render/shaders/ShaderObjects.h"

using namespace Tolm_render;
namespace Gpu = Tolm::Gpu;

namespace {

constexpr uint32_t kSize = 16;

const char* const kVertexText = "void main() { gl_Position = vec4(inPosition.xyz, 1.0); }\n";
const char* const kPixelText = "void main() { outColor0 = vec4(0.0, 1.0, 0.0, 1.0); }\n";

// Fills the back buffer with the two shaders and returns it (ARGB, top row first); the
// picture is kept as <label>.png in the working folder.
std::vector<uint32_t> drawFrame(Gpu::Device* device, Gpu::VertexShader* vs, Gpu::PixelShader* ps, const std::string& label) {
    const Gpu::VertexElement elements[] = {{0, 0, Gpu::DeclType::Float3, 0, Gpu::DeclUsage::Position, 0}, Gpu::kDeclEnd};
    Gpu::VertexDeclaration* declaration = device->createVertexDeclaration(elements);
    device->clear(Gpu::ClearFlags::Target | Gpu::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    device->setRenderState(Gpu::RenderState::CullMode, Gpu::Cull::None);
    device->setVertexShader(vs);
    device->setPixelShader(ps);
    device->setVertexDeclaration(declaration);
    const float triangle[] = {-1, -1, 0.5f, 3, -1, 0.5f, -1, 3, 0.5f};
    device->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, 1, triangle, 12);
    device->setVertexShader(nullptr);
    device->setPixelShader(nullptr);
    device->setVertexDeclaration(nullptr);
    declaration->release();

    Gpu::Surface* back = device->backBuffer(0);
    Gpu::Surface* copy = device->createOffscreenPlainSurface(kSize, kSize, back->format(), Gpu::Pool::SystemMem);
    std::vector<uint32_t> pixels(kSize * kSize, 0);
    Gpu::LockedRect locked;
    if (device->getRenderTargetData(back, copy) == Gpu::Result::Ok &&
        copy->lockRect(locked, nullptr, Gpu::Lock::ReadOnly) == Gpu::Result::Ok) {
        for (uint32_t y = 0; y < kSize; ++y) std::memcpy(&pixels[y * kSize], static_cast<const uint8_t*>(locked.bits) + y * locked.pitch, kSize * 4);
        copy->unlockRect();
    }
    copy->release();
    back->release();

    Image image;
    image.format = Gpu::Format::X8R8G8B8;
    image.width = image.height = static_cast<int>(kSize);
    image.mipLevels = 1;
    if (layoutImage(image)) {
        std::memcpy(image.bytes.data(), pixels.data(), image.bytes.size());
        const std::vector<uint8_t> png = writePng(image);
        std::filesystem::create_directories(TOLM_PICTURE_DIR);
        std::ofstream(std::filesystem::path(TOLM_PICTURE_DIR) / ("DeviceShader_" + label + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    return pixels;
}

// A database of its own holding "solid.fx" (the engine's one stays the run folder's for the
// program's other tests), and that entry's shader objects.
struct SolidDatabase {
    SolidDatabase() {
        ShaderDatabaseWriter writer;
        if (!writer.add(makeShaderKey("solid.fx", "VS", "PS", {}, nullptr), kVertexText, kPixelText, {})) return;
        bytes = writer.build();
        if (!database.loadFromMemory(bytes.data(), bytes.size())) return;
        const ShaderParamTable* bindings = nullptr;
        (void)database.lookup("solid.fx", "VS", "PS", {}, nullptr, &vs, &ps, &bindings);
    }
    std::vector<uint8_t> bytes;
    ShaderDatabase database{"unused"};
    VertexShaderObject* vs = nullptr;
    PixelShaderObject* ps = nullptr;
};

}  // namespace

TEST(DeviceShader, EachContextDrawsWithShadersOfItsOwnDevice) {
    SolidDatabase solid;
    VertexShaderObject* vs = solid.vs;
    PixelShaderObject* ps = solid.ps;
    ASSERT_TRUE(vs && ps);

    SDL_Window* window = Gpu::createWindow({"device shader test", kSize, kSize, false, false});
    ASSERT_NE(window, nullptr);
    for (const char* label : {"first", "second"}) {
        Tolm::RenderParams params;
        params.windows[0].window = window;
        params.windows[0].width = static_cast<int32_t>(kSize);
        params.windows[0].height = static_cast<int32_t>(kSize);
        dx9Context = new DX9Context();
        ASSERT_TRUE(dx9Context->create(params));
        Gpu::Device* device = dx9Context->device();
        Gpu::VertexShader* vertex = vs->deviceShader(device);
        ASSERT_NE(vertex, nullptr);
        EXPECT_EQ(vertex->device(), device) << label;
        const std::vector<uint32_t> frame = drawFrame(device, vertex, ps->deviceShader(device), label);
        EXPECT_EQ(frame[kSize * kSize / 2 + kSize / 2] & 0xFFFFFF, 0x00FF00u) << label << " context";
        dx9Context->shutdown();
        delete dx9Context;
        dx9Context = nullptr;
    }
    Gpu::destroyWindow(window);
}

// A shader object asked by a second device while the first one's shader is still held (its
// device ended without the database letting go) makes one for the second.
TEST(DeviceShader, ShaderOfAnEndedDeviceIsNotHandedToTheNext) {
    SDL_Window* window = Gpu::createWindow({"device shader test", kSize, kSize, false, false});
    ASSERT_NE(window, nullptr);
    Gpu::PresentParameters params;
    params.window = window;
    params.backBufferWidth = params.backBufferHeight = kSize;
    VertexShaderObject vs(kVertexText);
    PixelShaderObject ps(kPixelText);

    Gpu::Device* first = Gpu::Device::create(params);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(vs.deviceShader(first), nullptr);
    ASSERT_NE(ps.deviceShader(first), nullptr);
    delete first;

    Gpu::Device* second = Gpu::Device::create(params);
    ASSERT_NE(second, nullptr);
    Gpu::VertexShader* vertex = vs.deviceShader(second);
    Gpu::PixelShader* pixel = ps.deviceShader(second);
    ASSERT_TRUE(vertex && pixel);
    EXPECT_EQ(vertex->device(), second);
    EXPECT_EQ(pixel->device(), second);
    const std::vector<uint32_t> frame = drawFrame(second, vertex, pixel, "next");
    EXPECT_EQ(frame[kSize * kSize / 2 + kSize / 2] & 0xFFFFFF, 0x00FF00u);
    vs.releaseDeviceShader();
    ps.releaseDeviceShader();
    delete second;
    Gpu::destroyWindow(window);
}

// A reload frees the database's shader objects while the device lives on: their device shaders
// go with them instead of staying behind on the device.
TEST(DeviceShader, AReloadLetsTheReplacedDeviceShadersGo) {
    SolidDatabase solid;
    VertexShaderObject* vs = solid.vs;
    PixelShaderObject* ps = solid.ps;
    ASSERT_TRUE(vs && ps);

    SDL_Window* window = Gpu::createWindow({"device shader test", kSize, kSize, false, false});
    ASSERT_NE(window, nullptr);
    Gpu::PresentParameters params;
    params.window = window;
    params.backBufferWidth = params.backBufferHeight = kSize;
    Gpu::Device* device = Gpu::Device::create(params);
    ASSERT_NE(device, nullptr);
    Gpu::VertexShader* vertex = vs->deviceShader(device);
    Gpu::PixelShader* pixel = ps->deviceShader(device);
    ASSERT_TRUE(vertex && pixel);
    // The test's own references, so the shaders can be watched after the reload.
    vertex->addRef();
    pixel->addRef();
    ASSERT_TRUE(solid.database.loadFromMemory(solid.bytes.data(), solid.bytes.size()));
    EXPECT_EQ(vertex->release(), 0u);
    EXPECT_EQ(pixel->release(), 0u);
    delete device;
    Gpu::destroyWindow(window);
}
