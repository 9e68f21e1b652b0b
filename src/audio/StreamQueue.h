#pragma once
// The thread that feeds a streamed sound's voice: it reads frames from its own clones of the
// sound's loaders, converts them to 16-bit PCM and submits them one 0x8000-byte block at a
// time. Loaders play one after the other; the last one may loop. The thread ends by itself
// (and deletes the queue) when its voice stops, is taken over, or its stream ends, and when a
// looping sound holds no frame to play (its voice then plays silence until it is stopped).
//
// Locks: the audio lock is never taken while the queue mutex is held. The queue's loaders are
// read and moved only by the queue's own thread; a seek from the main thread is handed over
// under the queue mutex and applied by the thread before its next read.
#include <cstdint>
#include <deque>
#include <memory>

#include "audio/VoicePool.h"
#include "engine/core/Mutex.h"
#include "engine/core/Thread.h"

namespace Tolm {

class SoundLoader;

class StreamQueue final : public Thread {
public:
    // Makes a queue holding a clone of loader (as enqueue queues it), registers it as the
    // stream queue of the handle's first voice (when the handle resolves) and starts its
    // thread. The sound is queued before the thread starts, so its first read always finds it.
    // Null when the system refuses the thread: nothing would feed the voice, so its stream is
    // ended at once, as one with nothing to play, and the queue is gone. Otherwise the queue
    // may already have ended (and be gone) by the time this returns, when its voice has.
    static StreamQueue* open(VoiceHandle handle, int channels, int rate, SoundLoader* loader, int64_t frames,
                             float startSeconds, bool loop);

    // Queues a clone of loader, a sound of frames frames (-1 when unknown), starting at
    // startSeconds, to play after those queued; the caller keeps its loader.
    void enqueue(SoundLoader* loader, int64_t frames, float startSeconds, bool loop);
    // Moves the front loader to a time before the thread's next read. NaN and times before
    // the start go to the start, +inf and times past the end to the end.
    void seek(float seconds);
    // Waits until no stream thread runs any more, at most timeoutMs; false when one still does.
    // Their voices stopped, the threads end by themselves (the orderly exit waits here).
    static bool waitUntilNoneRun(int timeoutMs);

    // The stream's audible position, in seconds, given the seconds its voice has played:
    // blocks already queued keep playing after a seek or a wrap, so the position follows the
    // frames heard, not the frames read.
    float position(float voiceSeconds);

    // For tests of a start against its thread's first read, null in the game (each costs a
    // stream one atomic load): started runs on the starting thread as soon as the thread exists,
    // before anything else of open's runs; firstRead on the stream's thread right after its
    // first read, before it submits what it read.
    static void setStartHooksForTests(void (*started)(), void (*firstRead)());

protected:
    int run() override;

private:
    struct Entry {
        std::unique_ptr<SoundLoader> loader;
        bool loop = false;
        int64_t frames = -1;  // the loader's length, -1 when unknown
        int64_t startFrame = 0;
        bool seekPending = false;
        bool delivered = false;  // some frame was read from it
    };

    StreamQueue(VoiceHandle handle, int channels, int rate);
    // Deleted by its own thread when run returns.
    ~StreamQueue() override;

    // Where a run of consecutive source frames begins in the voice's output.
    struct Segment {
        int64_t voiceFrame = 0;
        int64_t sourceFrame = 0;
    };

    int fetchBlocks(int* type);
    // Notes that the frames read from now on continue at sourceFrame. Queue mutex held.
    void beginSegment(int64_t sourceFrame);
    // Drops the segments before the one holding the frame the voice plays next. Queue mutex
    // held.
    void dropPlayedSegments(int64_t played);
    int fill(uint8_t* block, int frames, int type);
    void submitBlocks(const uint8_t* block, int bytes);
    // Lets go of the voice without ending its stream (see silentLoop_).
    void unregister();

    Mutex queueMutex_;
    int channels_;
    int rate_;
    int64_t readFrames_ = 0;  // frames read for the voice since the stream started
    std::deque<Segment> segments_;  // in voice-frame order
    std::deque<Entry> queue_;
    VoiceHandle handle_;
    std::unique_ptr<uint8_t[]> block_;
    // The looping sole entry gave no frame, not even right after going back to its start: the
    // sound holds nothing to play (empty, or samples no stream converts). Ending the voice's
    // stream would only have the mixer start the looped sound again on every frame, with a new
    // thread each time; the voice is left playing silence instead, like a static loop of nothing.
    // Read and written by the queue's own thread only.
    bool silentLoop_ = false;
};

}  // namespace Tolm
