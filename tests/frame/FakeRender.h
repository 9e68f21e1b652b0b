#pragma once
// A renderer that records each call (its name, the object it concerns, one value, the thread it
// ran on and whether that thread held the device), with render queues and a texture that record
// too, their releases included.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nullrender/NullRender.h"
#include "render/IRenderTexture.h"
#include "render/RenderWindow.h"
#include "render/queue/RenderQueue.h"

namespace Tolm::Test {

struct Call {
    std::string name;
    const void* object = nullptr;
    double value = 0.0;
    std::thread::id thread;
    // Whether the calling thread was the last to take the device: nobody holds it until a
    // thread takes it, as the real device is let go by the thread that made it.
    bool byDeviceHolder = false;
};

class Journal {
public:
    void add(std::string name, const void* object = nullptr, double value = 0.0) {
        std::lock_guard lock(mutex_);
        const std::thread::id thread = std::this_thread::get_id();
        calls_.push_back({std::move(name), object, value, thread, thread == deviceHolder_});
    }
    // The calling thread takes the device ("takeDevice").
    void takeDevice() {
        std::lock_guard lock(mutex_);
        deviceHolder_ = std::this_thread::get_id();
        calls_.push_back({"takeDevice", nullptr, 0.0, deviceHolder_, true});
    }
    std::vector<Call> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Call> calls_;
    std::thread::id deviceHolder_;
};

// A 2D quad as the queue received it.
struct RecordedQuad {
    const void* texture;
    const void* second;
    int flags;
    float colour[4];
    float corners[4][2];
};

class RecordingQueue final : public Tolm_render::RenderQueue {
public:
    explicit RecordingQueue(Journal& journal) : RenderQueue(0, false), journal_(journal) {}
    ~RecordingQueue() override { journal_.add("releaseQueue", this); }
    void lockBuffers() override { journal_.add("lock", this); }
    void unlockBuffers() override { journal_.add("unlock", this); }
    void reset() override { journal_.add("reset", this); }
    void setFlags(const uint16_t* flags) override { journal_.add("setFlags", this, *flags); }
    void setViewport(const int32_t* rect) override {
        journal_.add("viewport", this, rect[0] + 10000.0 * rect[1]);
        journal_.add("viewportEnd", this, rect[2] + 10000.0 * rect[3]);
    }
    void setTime(float time) override { journal_.add("setTime", this, time); }
    void addQuad2DEx(const float corners[4][2], float, const float[4][4], const float colours[4][4], const void* first,
                     const void* second, int32_t flags) override {
        RecordedQuad quad{first, second, flags, {colours[0][0], colours[0][1], colours[0][2], colours[0][3]}, {}};
        for (int i = 0; i < 4; ++i) {
            quad.corners[i][0] = corners[i][0];
            quad.corners[i][1] = corners[i][1];
        }
        quads.push_back(quad);
        journal_.add("quad", this);
    }
    std::vector<RecordedQuad> quads;  // main thread

private:
    Journal& journal_;
};

class RecordingTexture final : public Tolm_render::IRenderTexture {
public:
    explicit RecordingTexture(Journal& journal) : journal_(journal) {}
    ~RecordingTexture() override { journal_.add("releaseTexture", this); }
    int64_t managedMemorySize() const override { return 0; }
    int64_t memorySize() const override { return 4; }
    int32_t getWidth() const override { return 1; }
    int32_t getHeight() const override { return 1; }
    int32_t getFormat() const override { return 1; }
    int32_t getType() const override { return 1; }
    bool readPixels(void*) override { return false; }
    bool writePixels(const void* source) override {
        journal_.add("writePixels", this, *static_cast<const uint32_t*>(source));
        return true;
    }

private:
    Journal& journal_;
};

// A renderer with one 1280 x 720 window that draws nothing, handed to the engine by its render
// factory.
class StubRender : public Tolm_render::NullRender {
public:
    StubRender() : NullRender(NotInstalled{}) {
        window.desc().width = 1280;
        window.desc().height = 720;
    }
    Tolm_render::RenderWindow* getWindow(int32_t index) override { return index == 0 ? &window : nullptr; }
    // Makes no textures, so the engine's white quad stays untextured.
    Tolm_render::IRenderTexture* createTexture(const Tolm_render::TextureDesc&) override { return nullptr; }

    Tolm_render::RenderWindow window;
};

class RecordingRender final : public StubRender {
public:
    void shutdown() override { journal.add("shutdown"); }
    void takeDeviceThread() override { journal.takeDevice(); }
    void setTargetWindow(Tolm_render::RenderWindow* target) override { journal.add("targetWindow", target); }
    void setTargetTexture(Tolm_render::RenderTexture* target, int32_t face) override {
        journal.add("targetTexture", target, face);
    }
    void renderQueue(Tolm_render::RenderQueue* queue) override { journal.add("render", queue); }
    // A present that loses the device reports it at once and returns only once the main thread
    // has asked whether to reset (after five seconds should it never ask): it is still running
    // when the next frame begins, however the threads are scheduled.
    void present() override {
        if (loseOnPresent.exchange(false)) {
            resetAsked = false;
            lost = true;
            for (int i = 0; i < 5000 && !resetAsked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        journal.add("present");
    }
    Tolm_render::IRenderTexture* createTexture(const Tolm_render::TextureDesc& desc) override {
        journal.add("createTexture", nullptr, desc.format * 10000 + desc.type * 1000 + desc.flags * 10 + desc.width);
        if (!textureCreates) return nullptr;
        return new RecordingTexture(journal);
    }
    Tolm_render::RenderQueue* createRenderQueue() override {
        auto* queue = new RecordingQueue(journal);
        journal.add("createQueue", queue);
        return queue;
    }
    bool needsReset() override {
        resetAsked = true;
        return lost.load();
    }
    void reset() override {
        journal.add("resetDevice");
        lost = false;
    }

    Journal journal;
    bool textureCreates = true;
    std::atomic<bool> loseOnPresent{false};
    std::atomic<bool> lost{false};
    std::atomic<bool> resetAsked{false};
};

}  // namespace Tolm::Test
