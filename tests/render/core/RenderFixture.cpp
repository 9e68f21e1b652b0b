/*
 * Gives each device test a fresh temporary engine folder, a window and a global device context,
 * and removes them afterwards. SetUp runs the two hooks at fixed points: files are placed once the
 * Textures folder exists, and parameters are adjusted just before the context is created. TearDown
 * undoes the steps in reverse. The free functions supply predictable images and fixture bytes, and
 * the surface helpers turn rendered pixels into ARGB values for checks or PNG files.
 */
#include "RenderFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>

#include "PictureFolder.h"
#include "platform/gpu/Window.h"
#include "render/image/PngFile.h"

namespace Tolm_render::Test {

namespace {

// Keeps the loaded GL driver mapped until the process ends. SDL unloads it with the last
// window; leaks the sanitizer then finds inside it would name an unloaded module, which the
// suppressions for system libraries cannot match.
void pinGlDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // RTLD_NOLOAD only finds a library that is already mapped, and RTLD_NODELETE then
            // keeps it mapped whatever is closed later. The handle is dropped because nothing
            // needs it.
            if (info->dlpi_name && (std::strstr(info->dlpi_name, "_dri.so") || std::strstr(info->dlpi_name, "libgallium")))
                (void)dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            // Zero continues the walk, so every matching library is pinned.
            return 0;
        },
        nullptr);
}

}  // namespace

void RenderTest::SetUp() {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char folder[] = "/tmp/tolm_render_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    engineFolder_ = std::string(folder) + "/Engine";
    ASSERT_EQ(mkdir(engineFolder_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((engineFolder_ + "/Textures").c_str(), 0755), 0);
    prepareEngineFolder();

    window_ = Tolm::Gpu::createWindow({"render test", kSize, kSize, false, false});
    ASSERT_NE(window_, nullptr);
    params_.windows[0].window = window_;
    params_.windows[0].width = kSize;
    params_.windows[0].height = kSize;
    params_.name = engineFolder_;
    prepareParams(params_);
    dx9Context = new DX9Context;
    ASSERT_TRUE(dx9Context->create(params_));
    device_ = dx9Context->device();
    // Comes after the context is created, when the driver has been loaded and can be found.
    pinGlDriver();
}

// Runs even when SetUp stopped at a failed ASSERT, so each part is checked before it is released.
// The context goes before the window it was created on.
void RenderTest::TearDown() {
    if (dx9Context) {
        dx9Context->shutdown();
        delete dx9Context;
        dx9Context = nullptr;
    }
    if (window_) Tolm::Gpu::destroyWindow(window_);
    // The temporary folder above the engine folder; symbolic links inside are removed, not
    // followed.
    if (!engineFolder_.empty()) std::filesystem::remove_all(std::filesystem::path(engineFolder_).parent_path());
}

void RenderTest::writeTextureFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(engineFolder_ + "/Textures/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint32_t> RenderTest::readSurface(Tolm::Gpu::Surface* surface) {
    using namespace Tolm::Gpu;
    std::vector<uint32_t> pixels;
    // The pixels are copied to a system-memory surface of the same size and format, which can then
    // be locked for reading.
    Surface* copy = device_->createOffscreenPlainSurface(surface->width(), surface->height(), surface->format(), Pool::SystemMem);
    EXPECT_EQ(device_->getRenderTargetData(surface, copy), Result::Ok);
    LockedRect locked{};
    if (copy->lockRect(locked, nullptr, Lock::ReadOnly) == Result::Ok) {
        for (uint32_t y = 0; y < surface->height(); ++y)
            for (uint32_t x = 0; x < surface->width(); ++x) {
                // Rows are found through the pitch, which may be larger than width * 4.
                const uint8_t* p = static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch + x * 4;
                pixels.push_back(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
        copy->unlockRect();
    }
    copy->release();
    // Empty if the lock failed, so callers should check the size before indexing.
    return pixels;
}

void RenderTest::keepPicture(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height, const char* label) {
    Image image;
    image.format = Tolm::Gpu::Format::A8R8G8B8;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.mipLevels = 1;
    // A pixel count that does not match the size skips the picture without failing the test.
    if (!layoutImage(image) || image.bytes.size() != pixels.size() * 4) return;
    std::memcpy(image.bytes.data(), pixels.data(), image.bytes.size());  // B, G, R, A in memory
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + label + ".png";
    for (char& c : name) {
        // Parameterized tests have slashes in their names, which would otherwise point into
        // subfolders.
        if (c == '/') c = '_';
    }
    const std::vector<uint8_t> file = writePng(image);
    std::filesystem::create_directories(pictureFolder());
    std::ofstream(std::filesystem::path(pictureFolder()) / name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

Image patternImage(ImageKind kind, Tolm::Gpu::Format format, int size, int depth, int mips) {
    Image image;
    image.kind = kind;
    image.format = format;
    image.width = image.height = size;
    image.depth = kind == ImageKind::Volume ? depth : 1;
    image.faces = kind == ImageKind::Cube ? 6 : 1;
    image.mipLevels = mips;
    EXPECT_TRUE(layoutImage(image));
    // Since 7 is odd, the values 3, 10, 17 and so on repeat only after 256 bytes, so shifted or
    // swapped data shows up.
    for (size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return image;
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> readFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(TOLM_RENDER_TEST_DATA) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace Tolm_render::Test
