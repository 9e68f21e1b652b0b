#include "ReadBackRender.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/core/TaskRunner.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Surface.h"
#include "render/CreateRender.h"
#include "render/DX9Context.h"
#include "render/RenderWindow.h"
#include "render/image/Image.h"
#include "render/image/PngFile.h"

namespace MissionRun {

namespace {

// Requests are numbered: the main thread waits for the frame read for its latest one, so a
// frame a request before it still had coming is never taken for it.
struct Hand {
    std::mutex mutex;
    std::condition_variable ready;
    uint64_t asked = 0;  // the latest request, on the main thread
    uint64_t armed = 0;  // the request the device thread reads the next frame for
    uint64_t read = 0;   // the request the frame read last was for
    bool wanted = false;
    Frame frame;
    // The flow's "frames late": the passes begun, and the pass whose frame the device thread
    // is handed next.
    std::condition_variable passSeen;
    bool late = false;
    uint64_t passes = 0;
    uint64_t passOfWindowFrame = 0;
};

// How long a late frame drawn outside a pass waits for a pass that will not come before the
// next frame.
constexpr auto kLateFrameLimit = std::chrono::milliseconds(250);

Hand& hand() {
    static Hand h;
    return h;
}

// Window 0's back buffer on the device thread, as A8R8G8B8 top row first.
Frame readBackBuffer(Tolm_render::RenderWindow* window) {
    using namespace Tolm::Gpu;
    Frame frame;
    Device* device = Tolm_render::dx9Context != nullptr ? Tolm_render::dx9Context->device() : nullptr;
    Surface* source = window != nullptr ? window->backBuffer() : nullptr;
    if (device == nullptr || source == nullptr) return frame;
    Surface* copy = device->createOffscreenPlainSurface(source->width(), source->height(), source->format(), Pool::SystemMem);
    LockedRect locked;
    if (copy != nullptr && device->getRenderTargetData(source, copy) == Result::Ok &&
        copy->lockRect(locked, nullptr, Lock::ReadOnly) == Result::Ok) {
        frame.width = static_cast<int>(source->width());
        frame.height = static_cast<int>(source->height());
        frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(frame.pixels.data() + static_cast<size_t>(y) * frame.width,
                        static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                        static_cast<size_t>(frame.width) * 4);
        copy->unlockRect();
    }
    if (copy != nullptr) copy->release();
    return frame;
}

class ReadBackRender : public Tolm_render::IRender {
public:
    explicit ReadBackRender(Tolm_render::IRender* inner) : inner_(inner) { config = inner->config; }

    const Tolm::RenderParams& getParams() const override { return inner_->getParams(); }
    void shutdown() override { inner_->shutdown(); }
    // The engine sets the window target on the main thread, just before it hands the frame over.
    void setTargetWindow(Tolm_render::RenderWindow* window) override {
        {
            Hand& h = hand();
            std::lock_guard<std::mutex> lock(h.mutex);
            h.passOfWindowFrame = h.passes;
        }
        targetIsWindow_ = true;
        inner_->setTargetWindow(window);
    }
    void setTargetTexture(Tolm_render::RenderTexture* texture, int32_t face) override {
        targetIsWindow_ = false;
        inner_->setTargetTexture(texture, face);
    }
    // On the software rasterizer drawing is most of a run's time, and only the frames asked
    // for are looked at: queues for the window are drawn only then. Queues for textures are
    // always drawn, since a texture may be drawn once and shown for many frames.
    void renderQueue(Tolm_render::RenderQueue* queue) override {
        if (targetIsWindow_) {
            Hand& h = hand();
            std::unique_lock<std::mutex> lock(h.mutex);
            if (h.late) h.passSeen.wait_for(lock, kLateFrameLimit, [&] { return h.passes > h.passOfWindowFrame; });
            if (!h.wanted) return;
            windowDrawn_ = true;
        }
        inner_->renderQueue(queue);
    }
    void present() override {
        Hand& h = hand();
        {
            std::lock_guard<std::mutex> lock(h.mutex);
            // A frame asked for after its queue went by undrawn is read at the next one.
            if (h.wanted && windowDrawn_) {
                h.frame = readBackBuffer(inner_->getWindow(0));
                h.wanted = false;
                h.read = h.armed;
                h.ready.notify_all();
            }
        }
        if (!windowDrawn_) return;
        windowDrawn_ = false;
        inner_->present();
    }
    Tolm_render::RenderWindow* getWindow(int32_t index) override { return inner_->getWindow(index); }
    int32_t reserved8(int32_t value) override { return inner_->reserved8(value); }
    Tolm_render::Material* createMaterial(const Tolm_render::MaterialDesc& desc) override {
        return inner_->createMaterial(desc);
    }
    int32_t getTextureFlags(const Tolm_render::MaterialDesc& desc, int32_t index) override {
        return inner_->getTextureFlags(desc, index);
    }
    Tolm_render::IRenderTexture* createTextureFromFile(Tolm::IFile* file, int32_t flags) override {
        return inner_->createTextureFromFile(file, flags);
    }
    Tolm_render::IRenderTexture* createTexture(const Tolm_render::TextureDesc& desc) override {
        return inner_->createTexture(desc);
    }
    Tolm_render::IRenderMesh* createMesh(const Loader::MeshData& data) override { return inner_->createMesh(data); }
    Tolm_render::RenderQueue* createRenderQueue() override { return inner_->createRenderQueue(); }
    Tolm_render::RenderEffect* createEffect(const char* name) override { return inner_->createEffect(name); }
    const Tolm_render::RenderCaps* getCaps() override { return inner_->getCaps(); }
    int32_t bytesPerPixel(int32_t format) override { return inner_->bytesPerPixel(format); }
    void emptyHookA(int32_t value) override { inner_->emptyHookA(value); }
    bool alwaysTrueA() override { return inner_->alwaysTrueA(); }
    bool alwaysTrueB() override { return inner_->alwaysTrueB(); }
    void emptyHookB(int32_t a, int32_t b) override { inner_->emptyHookB(a, b); }
    bool needsReset() override { return inner_->needsReset(); }
    void reset() override { inner_->reset(); }
    void takeDeviceThread() override { inner_->takeDeviceThread(); }

private:
    Tolm_render::IRender* inner_;
    // Set while the device runner is idle, read on it.
    bool targetIsWindow_ = true;
    bool windowDrawn_ = false;
};

// The main thread hands the device thread one frame ahead of the one it draws: the frame of
// the pass before may not have reached the renderer yet, and a request it found would read that
// frame, older than the state the caller asked in. Made a task of the device runner, the request
// comes after every frame handed over before it and before every frame handed over after it,
// however late the runner is.
void armRequest(void* number) {
    Hand& h = hand();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.armed = reinterpret_cast<uintptr_t>(number);
    h.wanted = true;
}

}  // namespace

Tolm_render::IRender* makeReadBackRender(const Tolm::RenderParams& params) {
    // Kept for the process, as the engine keeps the renderer it wraps.
    static std::unique_ptr<ReadBackRender> made;
    Tolm_render::IRender* inner = Tolm_render::createRender(params);
    if (inner == nullptr) return nullptr;
    made = std::make_unique<ReadBackRender>(inner);
    return made.get();
}

void requestFrame() {
    Hand& h = hand();
    uintptr_t number = 0;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        number = static_cast<uintptr_t>(++h.asked);
    }
    Tolm::deviceTaskRunner.enqueue({&armRequest, reinterpret_cast<void*>(number), u"Arm read-back", 0});
}

void passBegun() {
    Hand& h = hand();
    std::lock_guard<std::mutex> lock(h.mutex);
    ++h.passes;
    h.passSeen.notify_all();
}

void setFramesLate(bool late) {
    Hand& h = hand();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.late = late;
}

bool takeFrame(Frame& out) {
    Hand& h = hand();
    std::unique_lock<std::mutex> lock(h.mutex);
    if (!h.ready.wait_for(lock, std::chrono::seconds(20), [&] { return h.read == h.asked; })) return false;
    out = std::move(h.frame);
    h.frame = {};
    return !out.pixels.empty();
}

bool savePng(const Frame& frame, const char* path) {
    Tolm_render::Image image;
    image.format = Tolm::Gpu::Format::A8R8G8B8;
    image.width = frame.width;
    image.height = frame.height;
    image.mipLevels = 1;
    if (!Tolm_render::layoutImage(image)) return false;
    // The window shows colour alone: the alpha the 2D passes leave in the back buffer would make
    // a viewer blend the picture with its own background.
    std::vector<uint32_t> opaque(frame.pixels.begin(), frame.pixels.end());
    for (uint32_t& argb : opaque) argb |= 0xFF000000u;
    std::memcpy(image.data(0, 0), opaque.data(), opaque.size() * 4);
    const std::vector<uint8_t> png = Tolm_render::writePng(image);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace MissionRun
