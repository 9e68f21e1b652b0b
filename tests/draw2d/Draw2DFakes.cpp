/*
 * Stands in for the renderer, its textures and the scene's quad queue, so 2D drawing can be tested
 * on plain memory. Textures keep the decoded pixels for reading back, and the queue copies each
 * quad into a list that a test inspects. A gate shared by the whole process can hold a thread
 * inside a texture's width query: a test closes it, starts the work, waits until a thread is
 * blocked, acts, then opens it. The fixture connects window, view and queue around each test.
 */
#include "draw2d/Draw2DFakes.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "draw2d/Image.h"
#include "engine/files/IFile.h"
#include "render/RenderView.h"
#include "render/image/ImageDecoder.h"
#include "render/image/PngFile.h"
#include "scene/SceneFrame.h"

namespace Tolm::Test {

std::atomic<int> FakeTexture::alive{0};

FakeTexture::FakeTexture(int width, int height, int imageWidth, int imageHeight, std::vector<uint32_t> pixels)
    : width_(width), height_(height), imageWidth_(imageWidth), imageHeight_(imageHeight), pixels_(std::move(pixels)) {
    ++alive;
}

FakeTexture::~FakeTexture() { --alive; }

// Passes the gate first, so while it is closed any caller stops here, the test's own thread
// included.
int32_t FakeTexture::getWidth() const {
    publishGate().pass();
    return width_;
}

// Bounds and row length come from the image, not from the texture, which may be larger. In an
// image 4 wide, pixel (1, 2) is index 9. Textures made without pixels read as 0 everywhere.
uint32_t FakeTexture::getPixel(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= imageWidth_ || y >= imageHeight_) return 0;
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(imageWidth_) + static_cast<size_t>(x);
    return index < pixels_.size() ? pixels_[index] : 0;
}

PublishGate& publishGate() {
    static PublishGate gate;
    return gate;
}

// Wakes nobody, since closing the gate cannot satisfy either wait.
void PublishGate::close() {
    std::lock_guard<std::mutex> lock(mutex);
    closed = true;
}

void PublishGate::open() {
    std::lock_guard<std::mutex> lock(mutex);
    closed = false;
    changed.notify_all();
}

// Returns at once if a thread is already held, so it does not matter who arrives first. It has no
// time limit: with no thread coming, it waits forever.
void PublishGate::waitUntilBlocked() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return waiting; });
}

// One condition variable serves both directions: the arriving thread wakes the test, and open
// wakes the thread. Each side rechecks its own condition, so notify_all is harmless to the other.
void PublishGate::pass() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!closed) return;
    waiting = true;
    changed.notify_all();
    changed.wait(lock, [this] { return !closed; });
    waiting = false;
}

Tolm_render::IRenderTexture* FakeRender::createTextureFromFile(Tolm::IFile* file, int32_t flags) {
    lastFlags = flags;
    if (!file) return nullptr;
    // Takes what is left from the current position, and nothing if the position is past the end.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(file->size() - file->tell(), 0)));
    if (!bytes.empty()) bytes.resize(static_cast<size_t>(file->read(bytes.data(), static_cast<int32_t>(bytes.size()))));
    Tolm_render::Image image;
    if (!Tolm_render::decodeImage(bytes.data(), bytes.size(), image)) return nullptr;
    std::vector<uint32_t> pixels;
    // An image decoded to another format still makes a texture, but one without pixels.
    if (image.format == Tolm::Gpu::Format::A8R8G8B8) {
        pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
        std::memcpy(pixels.data(), image.data(0, 0), pixels.size() * 4);
    }
    // A test can make the texture larger than its picture: an image 100 wide with textureWidth 128
    // reports 128, while pixel reads end at 100.
    const int width = textureWidth > 0 ? textureWidth : image.width;
    const int height = textureHeight > 0 ? textureHeight : image.height;
    return new FakeTexture(width, height, image.width, image.height, std::move(pixels));
}

Tolm_render::IRenderTexture* FakeRender::createTexture(const Tolm_render::TextureDesc& desc) {
    lastFlags = desc.flags;
    if (desc.width <= 0 || desc.height <= 0) return nullptr;
    return new FakeTexture(desc.width, desc.height, desc.width, desc.height);
}

// The arrays are copied because they belong to the caller. The texture is kept as a bare pointer,
// so it is good for comparing but not for use after the texture has gone.
int32_t FakeQueue::addQuad3D(const Tolm::Vec3 corners[4], const float texCoords[4][4], const float colors[4][4],
                             Tolm_render::IRenderTexture* texture, Tolm_render::IRenderTexture*, int32_t blendMode,
                             int32_t quadFlags) {
    Quad3DRecord record{};
    for (int i = 0; i < 4; ++i) record.corners[i] = corners[i];
    std::memcpy(record.texCoords, texCoords, sizeof record.texCoords);
    std::memcpy(record.colours, colors, sizeof record.colours);
    record.texture = texture;
    record.blendMode = blendMode;
    record.quadFlags = quadFlags;
    quads3D.push_back(record);
    return 0;
}

void FakeQueue::addQuad2DEx(const float corners[4][2], float z, const float texCoords[4][4], const float colors[4][4],
                            const void* first, const void*, int32_t flags) {
    Quad2DRecord record{};
    std::memcpy(record.corners, corners, sizeof record.corners);
    record.z = z;
    std::memcpy(record.texCoords, texCoords, sizeof record.texCoords);
    std::memcpy(record.colours, colors, sizeof record.colours);
    record.texture = first;
    record.flags = flags;
    quads2D.push_back(record);
}

void Draw2DTest::SetUp() {
    window_.desc().width = viewportWidth;
    window_.desc().height = viewportHeight;
    renderViews[0].setWindow(&window_);
    beginSceneFrame(nullptr, &queue_);
}

void Draw2DTest::TearDown() {
    endSceneFrame();
    // Replaces the frame's queue pointer with null, since queue_ and window_ are members that die
    // with the fixture.
    beginSceneFrame(nullptr, nullptr);
    renderViews[0].setWindow(nullptr);
}

// Centres the screen's 0 to 1 range and widens x by the aspect. At 800 by 600, (0.75, 0.25)
// becomes about (0.667, -0.5); y keeps its direction.
void Draw2DTest::toView(const float screen[2], float out[2]) {
    const float aspect = static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight);
    out[0] = (screen[0] - 0.5f) * 2.0f * aspect;
    out[1] = (screen[1] - 0.5f) * 2.0f;
}

// Empties the folder on every call, so call it once per test and keep the result. The slash at the
// end lets file names be appended directly.
std::string Draw2DTest::folder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterised tests have slashes in their names, which would otherwise make nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path path = std::filesystem::current_path() / "draw2d" / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string() + "/";
}

std::vector<uint8_t> pngOf(int width, int height, const std::vector<uint32_t>& argb) {
    Tolm_render::Image image;
    image.format = Tolm::Gpu::Format::A8R8G8B8;
    image.width = width;
    image.height = height;
    image.mipLevels = 1;
    // Sizes the byte buffer from the fields above, so they have to be set first.
    if (!Tolm_render::layoutImage(image)) return {};
    // Copies no more than both sides have: a 2 by 2 image takes 16 bytes, so a fifth colour is
    // ignored and three colours fill only 12.
    std::memcpy(image.bytes.data(), argb.data(), std::min(image.bytes.size(), argb.size() * 4));
    return Tolm_render::writePng(image);
}

// Binary mode keeps newline bytes as given, also for the text written through here.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace Tolm::Test
