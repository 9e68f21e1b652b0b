#pragma once
// The background loader's speed in the test's hands, so that a test of the start plays the
// path it means to whatever the machine's speed: the loads of a slow machine, held by a gate
// until the test opens it, or those of a fast one, waited for on the spot.
#include <condition_variable>
#include <mutex>
#include <vector>

#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/bgloader/ZQ_BGLauncher.h"
#include "engine/core/Eventually.h"
#include "game/shell/Modul.h"
#include "startup/EngineStatics.h"

namespace ModesTest {

// Waits (in real time) until every screen is loaded and nothing is left queued: true once so.
inline bool finishLoads(const std::vector<Modul*>& screens) {
    return Tolm::Test::eventually([&] {
        for (Modul* screen : screens)
            if (!screen->isLoaded()) return false;
        return Tolm::backgroundLoader().isIdle();
    });
}

// A task queued in front of every request the game makes (key 0, below every load class) that
// keeps the worker until the test opens the gate, so the loads queued behind it wait however
// fast the machine is. Whatever the worker had already taken runs on; screens the test needs
// before the hold are loaded before the gate is made. The gate opens by itself when it goes, so
// the loader can drain.

class LoaderGate : public ZQ_BGLauncher::Task {
public:
    explicit LoaderGate(ZQ_BGLauncher& loader) : loader_(loader) {
        setName("test gate");
        loader_.enqueue(this, 0);
    }
    ~LoaderGate() override {
        open();
        if (!loader_.cancel(this)) loader_.waitFor(this);
    }
    LoaderGate(const LoaderGate&) = delete;
    LoaderGate& operator=(const LoaderGate&) = delete;

    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

    void run() override {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    ZQ_BGLauncher& loader_;
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace ModesTest
