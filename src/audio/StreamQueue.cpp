#include "audio/StreamQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "audio/AudioDevice.h"
#include "audio/HWVoice.h"
#include "audio/SampleConversion.h"
#include "audio/SampleType.h"
#include "audio/SoundLoader.h"
#include "audio/XAVoice.h"
#include "engine/core/Log.h"

namespace Tolm {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kStackKb = 256;  // the sanitizers' instrumentation needs far more stack
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kStackKb = 256;
#else
constexpr int kStackKb = 64;
#endif
#else
constexpr int kStackKb = 64;
#endif

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The last frame a position may name when a stream cannot tell its length: far past any sound,
// and low enough that the voice's frame counts added to it stay inside 64 bits.
constexpr int64_t kLastFrame = std::numeric_limits<int64_t>::max() / 2;

// The frame at a time in a sound of frames frames (-1 when unknown). A time is converted only
// once it is known to fit: NaN and times before the start give the start, +inf and times past
// the end the end.
int64_t frameAt(float seconds, int rate, int64_t frames) {
    if (!(seconds > 0.0f) || rate <= 0) return 0;
    const int64_t end = frames >= 0 ? std::min(frames, kLastFrame) : kLastFrame;
    const double frame = std::trunc(static_cast<double>(rate) * seconds);
    return frame < static_cast<double>(end) ? static_cast<int64_t>(frame) : end;
}

// The queues alive, each counted from its construction to the end of its destructor on its own
// thread. Never destroyed: a thread may still leave while the static objects go.
struct LiveQueues {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};
LiveQueues& liveQueues() {
    static auto* queues = new LiveQueues;
    return *queues;
}

constexpr const char* kThreadName = "audio stream";

std::atomic<void (*)()> firstReadHook{nullptr};

void callHook(const std::atomic<void (*)()>& hook) {
    if (void (*call)() = hook.load(std::memory_order_acquire)) call();
}

}  // namespace

void StreamQueue::setStartHooksForTests(void (*started)(), void (*firstRead)()) {
    setThreadCreatedHook(started != nullptr ? kThreadName : nullptr, started);
    firstReadHook.store(firstRead, std::memory_order_release);
}

bool StreamQueue::waitUntilNoneRun(int timeoutMs) {
    LiveQueues& live = liveQueues();
    std::unique_lock lock(live.mutex);
    return live.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return live.count == 0; });
}

StreamQueue::StreamQueue(VoiceHandle handle, int channels, int rate)
    : Thread(kThreadName, kStackKb),
      channels_(channels),
      rate_(rate),
      handle_(handle),
      block_(new uint8_t[XAVoice::kStreamBlockBytes]) {
    logInfo(engineLog, "Allocated QPBC %p [%d %d]\n", static_cast<void*>(this), channels, rate);
    {
        std::lock_guard lock(liveQueues().mutex);
        ++liveQueues().count;
    }
    lockAudio();
    int index = -1;
    if (voiceByHandle(handle_, &index) != nullptr) setVoiceStreamQueue(index, this);
    unlockAudio();
}

StreamQueue* StreamQueue::open(VoiceHandle handle, int channels, int rate, SoundLoader* loader, int64_t frames,
                               float startSeconds, bool loop) {
    auto* queue = new StreamQueue(handle, channels, rate);
    queue->enqueue(loader, frames, startSeconds, loop);
    if (queue->start(true)) return queue;
    // No thread will feed the voice, nor end the queue's life.
    queue->submitBlocks(nullptr, 0);
    delete queue;
    return nullptr;
}

StreamQueue::~StreamQueue() {
    logInfo(engineLog, "Releasing QPBC %p\n", static_cast<void*>(this));
    // The members go first, so that what they close (the loaders' files) is closed by the time
    // a waiter sees the count drop.
    queue_.clear();
    LiveQueues& live = liveQueues();
    std::lock_guard lock(live.mutex);
    --live.count;
    live.ended.notify_all();
}

void StreamQueue::enqueue(SoundLoader* loader, int64_t frames, float startSeconds, bool loop) {
    SoundLoader* copy = loader != nullptr ? loader->clone() : nullptr;
    MutexLock lock(queueMutex_);
    if (copy != nullptr) {
        Entry entry;
        entry.loader.reset(copy);
        entry.loop = loop;
        entry.frames = frames;
        entry.startFrame = frameAt(startSeconds, rate_, frames);
        entry.seekPending = true;
        // Until the first frames are read, the voice is about to play from the start point.
        if (queue_.empty() && segments_.empty()) beginSegment(entry.startFrame);
        queue_.push_back(std::move(entry));
    }
}

void StreamQueue::seek(float seconds) {
    MutexLock lock(queueMutex_);
    if (queue_.empty()) return;
    Entry& front = queue_.front();
    front.startFrame = frameAt(seconds, rate_, front.frames);
    front.seekPending = true;
}

float StreamQueue::position(float voiceSeconds) {
    MutexLock lock(queueMutex_);
    if (rate_ <= 0) return voiceSeconds;
    const int64_t played = std::llround(static_cast<double>(voiceSeconds) * rate_);
    dropPlayedSegments(played);
    if (segments_.empty()) return 0.0f;
    // The frame the voice plays next, in the run that holds it.
    const Segment& run = segments_.front();
    const int64_t frame = run.sourceFrame + std::max<int64_t>(played - run.voiceFrame, 0);
    return static_cast<float>(static_cast<double>(frame) / rate_);
}

void StreamQueue::beginSegment(int64_t sourceFrame) {
    // A run that has not produced a frame yet is replaced by the one that follows it.
    if (!segments_.empty() && segments_.back().voiceFrame == readFrames_) segments_.pop_back();
    segments_.push_back({readFrames_, sourceFrame});
}

void StreamQueue::dropPlayedSegments(int64_t played) {
    while (segments_.size() > 1 && segments_[1].voiceFrame <= played) segments_.pop_front();
}

int StreamQueue::fetchBlocks(int* type) {
    int wanted = -1;
    lockAudio();
    int index = -1;
    HWVoice* voice = voiceByHandle(handle_, &index);
    const bool registered = voice != nullptr && voiceStreamQueue(index) == this;
    if (registered) {
        wanted = voice->bytesWanted(type);
        // A voice that will take no more blocks no longer needs this queue.
        if (wanted < 0) setVoiceStreamQueue(index, nullptr);
        // Keeps the segment list short even when nobody asks for the position.
        const int64_t played = std::llround(static_cast<double>(voice->position()) * rate_);
        MutexLock lock(queueMutex_);
        dropPlayedSegments(played);
    } else {
        logInfo(engineLog, "stream tag [%d] or context [%d] mismatch, voice probably stopped\n", voice == nullptr ? 1 : 0,
                voice != nullptr ? 1 : 0);
    }
    unlockAudio();
    return wanted;
}

void StreamQueue::submitBlocks(const uint8_t* block, int bytes) {
    lockAudio();
    int index = -1;
    HWVoice* voice = voiceByHandle(handle_, &index);
    if (voice != nullptr && voiceStreamQueue(index) == this) {
        if (bytes == 0) setVoiceStreamQueue(index, nullptr);
        voice->submit(block, bytes);
    }
    unlockAudio();
}

void StreamQueue::unregister() {
    lockAudio();
    int index = -1;
    if (voiceByHandle(handle_, &index) != nullptr && voiceStreamQueue(index) == this) setVoiceStreamQueue(index, nullptr);
    unlockAudio();
}

int StreamQueue::fill(uint8_t* block, int frames, int type) {
    const int frameBytes = channels_ * convertibleSampleBytes(type);
    int result = 0;
    bool justWrapped = false;
    while (result < frames) {
        SoundLoader* loader = nullptr;
        bool seekNow = false;
        int64_t target = 0;
        {
            MutexLock lock(queueMutex_);
            if (queue_.empty()) break;
            Entry& front = queue_.front();
            loader = front.loader.get();
            if (front.seekPending) {
                seekNow = true;
                target = front.startFrame;
                front.seekPending = false;
                front.startFrame = 0;
            }
        }
        if (seekNow) {
            const int64_t reached = loader->seek(target);
            MutexLock lock(queueMutex_);
            beginSegment(reached);
        }
        const int got = loader->readInterleavedAs(block + static_cast<size_t>(result) * frameBytes, frames - result, type);
        if (got > 0) {
            MutexLock lock(queueMutex_);
            result += got;
            readFrames_ += got;
            if (!queue_.empty()) queue_.front().delivered = true;
            justWrapped = false;
            continue;
        }
        // The front loader is exhausted.
        std::unique_ptr<SoundLoader> finished;
        bool wrap = false;
        bool neverDelivered = false;
        {
            MutexLock lock(queueMutex_);
            if (queue_.size() == 1 && queue_.front().loop) {
                wrap = true;
                neverDelivered = !queue_.front().delivered;
            } else {
                finished = std::move(queue_.front().loader);
                queue_.pop_front();
            }
        }
        if (wrap) {
            // An empty looping file must not spin: no frame right after a wrap ends the fill.
            if (justWrapped) {
                silentLoop_ = neverDelivered;
                break;
            }
            justWrapped = true;
            const int64_t reached = loader->seek(0);
            MutexLock lock(queueMutex_);
            beginSegment(reached);
        }
    }
    return result;
}

int StreamQueue::run() {
    bool firstRead = true;
    for (;;) {
        int type = kSampleS16LE;
        const int wanted = fetchBlocks(&type);
        if (wanted < 0) break;
        if (wanted == 0) {
            sleepMs(10);
            continue;
        }
        const int bits = sampleBits(type);
        if (bits != 16 || channels_ < 1) break;
        // One voice carries up to 8 channels, so a chain here is always a single voice fed
        // interleaved frames.
        const int wantedFrames = wanted * 8 / bits / channels_;
        const int frames = fill(block_.get(), wantedFrames, type);
        if (firstRead) {
            firstRead = false;
            callHook(firstReadHook);
        }
        if (frames == 0 && silentLoop_) {
            unregister();
            break;
        }
        const int samples = frames * channels_;
        submitBlocks(block_.get(), samples * bits / 8);
        if (samples == 0) logInfo(engineLog, "QPBC: got EOF and no EOF lock, signalling end of stream\n");
    }
    logInfo(engineLog, "QPBC break due to stream stop\n");
    return 0;
}

}  // namespace Tolm
