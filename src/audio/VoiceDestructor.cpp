/*
 * Runs posted work in order on one background thread, or on the caller's thread while that thread
 * is not started. The mutex guards the queue and both flags, and is released whenever work runs.
 */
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

bool VoiceDestructor::startOnce() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (started_) return true;
        // Set before the thread exists, so work posted during the start is queued rather than run
        // ahead of its turn.
        started_ = true;
    }
    if (start(false)) return true;
    // Nothing will take what was posted meanwhile: it runs here, in order.
    std::deque<std::function<void()>> orphaned;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        started_ = false;
        // Emptied under the same lock that clears started_, so no item is left behind and later
        // posts run directly.
        orphaned.swap(work_);
    }
    for (std::function<void()>& work : orphaned) work();
    return false;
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
        // stop_ is checked between items, so a stop waits for the running item but not for the
        // queue.
        while (!stop_ && !work_.empty()) {
            std::function<void()> next = std::move(work_.front());
            work_.pop_front();
            // Released so that posting does not wait for the work, and the work may itself post.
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
