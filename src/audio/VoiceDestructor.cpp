#include "audio/VoiceDestructor.h"

namespace Tolm {

VoiceDestructor::VoiceDestructor() : Thread("voice destructor") {}

VoiceDestructor::~VoiceDestructor() { stop(); }

void VoiceDestructor::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        stop_ = true;
    }
    wake_.notify_all();
    join();
}

void VoiceDestructor::startOnce() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (started_) return;
        started_ = true;
    }
    start(false);
}

void VoiceDestructor::post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;  // the process is ending
        if (started_) {
            work_.push_back(std::move(work));
            wake_.notify_one();
            return;
        }
    }
    work();
}

int VoiceDestructor::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !work_.empty(); });
        while (!stop_ && !work_.empty()) {
            std::function<void()> next = std::move(work_.front());
            work_.pop_front();
            lock.unlock();
            next();
            lock.lock();
        }
        if (stop_) return 0;
    }
}

VoiceDestructor& voiceDestructor() {
    static VoiceDestructor* const thread = new VoiceDestructor();
    static const struct Stopper {
        ~Stopper() { thread->stop(); }
    } stopper;
    return *thread;
}

}  // namespace Tolm
