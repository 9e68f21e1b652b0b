#pragma once
// The thread that destroys engine voices (and runs the work voice callbacks hand off), so
// that no caller, and never the engine's own mixing thread, destroys a voice. Work runs in the
// order it was posted; posting never blocks on anything but the queue's short lock.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/core/Thread.h"

namespace Tolm {

class VoiceDestructor final : public Thread {
public:
    VoiceDestructor();
    ~VoiceDestructor() override;

    // Starts the thread once; later calls do nothing and return true. False when the system
    // refused the thread: work posted then still runs at once, as before a start, and a later
    // call tries again.
    bool startOnce();
    // Stops and joins the thread (at process exit). Work still queued is dropped: the
    // engine and its voices end with the process.
    void stop();
    // Queues work for the thread. Before the thread starts the work runs at once; once it
    // is stopping (process exit) new work is dropped.
    void post(std::function<void()> work);

protected:
    int run() override;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stop_ = false;
    bool started_ = false;
};

// The one destructor thread of the process. It is stopped at exit but its object is never
// freed, so engine callbacks that arrive while the process exits find it still there.
VoiceDestructor& voiceDestructor();

}  // namespace Tolm
