/*
 * Hands out voices from a fixed pool and keeps a parallel table of their priorities, serials,
 * chain links, buffers and stream queues. A handle packs a table index with a serial, and
 * voiceByHandle turns it back into a voice and the index the other functions take. A priority of
 * -1 marks a free entry. Changes to voices run under AudioLock, while single table reads and
 * writes take only the mutex.
 */
#include "audio/VoicePool.h"

#include <cstdio>

#include "audio/AudioDevice.h"
#include "audio/XAVoice.h"

namespace Tolm {
namespace {

// The serial fills the low 23 bits and the index sits above it: voice 3 with serial 5 gives 3 *
// 8388608 + 5 = 25165829. Handles of pool voices are not negative, so a negative one is refused at
// once.
constexpr int kSerialBits = 23;
constexpr int32_t kSerialMask = (1 << kSerialBits) - 1;

struct VoiceEntry {
    int32_t serial = 0;
    int16_t priority = -1;
    int16_t next = -1;
    int16_t previous = -1;
    HWBuffer* buffer = nullptr;
};

struct Pool {
    XAVoice voices[kVoicePoolSize];
    VoiceEntry entries[kVoicePoolSize];
    StreamQueue* streamQueues[kVoicePoolSize] = {};
    uint32_t serialCounter = 1;

    Pool() {
        for (int i = 0; i < kVoicePoolSize; ++i) voices[i].setIndex(i);
    }
    // The counter is unsigned, so it wraps without overflow, and the mask brings the serial back
    // to 0 after 8388607. Callers hold the audio lock.
    int32_t nextSerial() { return static_cast<int32_t>(serialCounter++) & kSerialMask; }
};

// Never freed: the destructor thread and engine callbacks may reach it while the process exits.
Pool& pool() {
    static Pool* const instance = new Pool();
    return *instance;
}

bool inPool(int index) { return index >= 0 && index < kVoicePoolSize; }

// The audio lock with an operation set for the length of a scope (joining the caller's set
// when it holds it); table reads only take the mutex (TableLock).
struct AudioLock {
    AudioLock() { lockAudio(); }
    ~AudioLock() { unlockAudio(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

using TableLock = MutexLock;

}  // namespace

HWVoice* voiceAt(int index) { return inPool(index) ? &pool().voices[index] : nullptr; }

// Takes the entry of lowest priority and, among equals, the one with the smallest serial, normally
// the oldest. With priorities 5, 2, 2 and serials 10, 9, 7 the third is chosen; a request of
// priority 2 takes it over, one of priority 1 fails. Free entries, at -1, come before any in use.
// The handle is written only on success.
HWVoice* allocateVoices(int priority, int channels, VoiceHandle* handle) {
    if (channels > kMaxVoiceChannels) return nullptr;
    AudioLock lock;
    Pool& p = pool();
    int chosen = -1;
    int chosenPriority = kMixerPriority + 1;
    for (int i = 0; i < voiceCount(); ++i) {
        const VoiceEntry& e = p.entries[i];
        // An entry at mixer priority is never taken over, whatever priority is asked for.
        if (e.priority == kMixerPriority) continue;
        if (e.priority < chosenPriority || (e.priority == chosenPriority && chosen >= 0 && e.serial < p.entries[chosen].serial)) {
            chosen = i;
            chosenPriority = e.priority;
        }
    }
    if (chosen < 0 || priority < chosenPriority) {
        std::printf("Could not allocate channel\n");
        std::fflush(stdout);
        return nullptr;
    }
    // Ends the whole chain the entry belonged to, so no other voice keeps a link to the reused
    // one.
    stopVoiceChain(chosen);
    VoiceEntry& e = p.entries[chosen];
    e.priority = static_cast<int16_t>(priority);
    // A new serial stops handles to the entry's former use from resolving.
    e.serial = p.nextSerial();
    p.voices[chosen].setChannelCount(channels);
    e.next = -1;
    e.previous = -1;
    *handle = (chosen << kSerialBits) | e.serial;
    return &p.voices[chosen];
}

// The lock ends on return, so a caller that needs the voice to stay its own holds the audio lock
// around both the lookup and the use, as StreamQueue::submitBlocks does.
HWVoice* voiceByHandle(VoiceHandle handle, int* index) {
    *index = -1;
    if (handle < 0) return nullptr;
    const int i = handle >> kSerialBits;
    TableLock lock(audioMutex());
    if (i >= voiceCount()) return nullptr;
    const VoiceEntry& e = pool().entries[i];
    // Both tests are needed: a stopped entry keeps its serial and is refused by its priority, a
    // reused one is refused by its serial.
    if (e.priority < 0 || e.serial != (handle & kSerialMask)) return nullptr;
    *index = i;
    return &pool().voices[i];
}

void stopVoiceChain(int index) {
    if (!inPool(index)) return;
    AudioLock lock;
    Pool& p = pool();
    // Walks back to the head first, so an index in the middle still stops the whole chain. The
    // step limit ends the walk even if the links form a ring.
    for (int steps = 0; p.entries[index].previous >= 0 && steps < kVoicePoolSize; ++steps) index = p.entries[index].previous;
    for (int steps = 0; index >= 0 && steps < kVoicePoolSize; ++steps) {
        // Read before the links are cleared below, or the rest of the chain would be lost.
        const int next = p.entries[index].next;
        p.voices[index].setState(0);
        p.streamQueues[index] = nullptr;
        p.entries[index].priority = -1;
        p.entries[index].next = -1;
        p.entries[index].previous = -1;
        index = next;
    }
}

void freeVoiceChain(int index, HWVoice* voice) {
    if (!inPool(index)) return;
    AudioLock lock;
    Pool& p = pool();
    // Only the head frees a chain; a call for a later member changes nothing.
    if (p.entries[index].previous >= 0) return;
    voice->setState(0);
    for (int steps = 0; index >= 0 && steps < kVoicePoolSize; ++steps) {
        VoiceEntry& e = p.entries[index];
        const int next = e.next;
        // Unlike stopVoiceChain, this also renews the serial and forgets the buffer.
        e.serial = p.nextSerial();
        e.priority = -1;
        e.buffer = nullptr;
        e.next = -1;
        e.previous = -1;
        p.streamQueues[index] = nullptr;
        p.voices[index].setState(0);
        index = next;
    }
}

void stopAllVoices() {
    AudioLock lock;
    for (int i = 0; i < kVoicePoolSize; ++i)
        if (pool().entries[i].priority >= 0) stopVoiceChain(i);
}

void stopVoicesOfBuffer(HWBuffer* buffer) {
    if (buffer == nullptr) return;
    AudioLock lock;
    Pool& p = pool();
    for (int i = 0; i < voiceCount(); ++i) {
        // The entry keeps its priority and serial, so handles to the voice still resolve.
        if (p.entries[i].buffer == buffer) p.voices[i].setState(0);
    }
}

void detachVoicesFrom(XABus* bus) {
    AudioLock lock;
    for (XAVoice& voice : pool().voices) voice.detachFrom(bus);
}

// Steps index along the chain; at the end it returns null and leaves index as it was.
HWVoice* nextVoice(int* index) {
    if (!inPool(*index)) return nullptr;
    TableLock lock(audioMutex());
    const int next = pool().entries[*index].next;
    if (!inPool(next)) return nullptr;
    *index = next;
    return &pool().voices[next];
}

void setVoiceBuffer(int index, HWBuffer* buffer) {
    if (!inPool(index)) return;
    TableLock lock(audioMutex());
    pool().entries[index].buffer = buffer;
}

StreamQueue* voiceStreamQueue(int index) {
    if (!inPool(index)) return nullptr;
    TableLock lock(audioMutex());
    return pool().streamQueues[index];
}

void setVoiceStreamQueue(int index, StreamQueue* queue) {
    if (!inPool(index)) return;
    TableLock lock(audioMutex());
    pool().streamQueues[index] = queue;
}

// Returns -1 for a free entry as well as for an index outside the pool.
int voicePriority(int index) {
    if (!inPool(index)) return -1;
    TableLock lock(audioMutex());
    return pool().entries[index].priority;
}

}  // namespace Tolm
