#include "audio/Sound_Buffer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/HWBuffer.h"
#include "audio/HWVoice.h"
#include "audio/MemSoundLoader.h"
#include "audio/SampleType.h"
#include "audio/SoundLoader.h"
#include "audio/StreamQueue.h"
#include "engine/core/Log.h"
#include "engine/files/IFile.h"

namespace Tolm {
namespace {

constexpr int kReadStep = 4096;  // frames per read from a source of unknown length
constexpr int64_t kMaxSoundBytes = int64_t{FAUDIO_MAX_BUFFER_BYTES} - 1;

struct AudioLock {
    AudioLock() { lockAudio(); }
    ~AudioLock() { unlockAudio(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

// The loader for a file by its first four bytes, with the file moved back to its start.
SoundLoader* loaderFor(IFile* file) {
    uint8_t first[4];
    if (file->read(first, 4) != 4) return nullptr;
    file->seek(0);
    return createSoundLoader(first);
}

// A sound of more channels than one voice plays would wait for a voice for ever, holding its
// mixer slot: it is refused (logged) where it loads.
bool voicePlays(int channels, const SoundLoader& loader) {
    if (channels <= kMaxVoiceChannels) return true;
    const char* name = loader.name() != nullptr ? loader.name() : "?";
    logWarning(engineLog, "Sound %s refused: %d channels, a voice plays at most %d\n", name, channels, kMaxVoiceChannels);
    return false;
}

// Reads the source's frames (at most limit) into memory, in steps; the block grows
// geometrically, so a long sound is copied a bounded number of times, but never beyond the
// limit's bytes, so a true claim costs no more memory than its frames. The frames read, or -1
// for a sound too large for one buffer.
int64_t readWhole(BasicSoundLoader& loader, int64_t frameBytes, int64_t limit, std::vector<uint8_t>& memory) {
    const size_t most = limit <= kMaxSoundBytes / frameBytes ? static_cast<size_t>(limit * frameBytes) : SIZE_MAX;
    int64_t frames = 0;
    while (frames < limit) {
        const int step = static_cast<int>(std::min<int64_t>(kReadStep, limit - frames));
        const int64_t needed = (frames + step) * frameBytes;
        if (needed > kMaxSoundBytes) return -1;
        if (static_cast<size_t>(needed) > memory.size()) {
            if (static_cast<size_t>(needed) > memory.capacity())
                memory.reserve(std::min(std::max<size_t>(needed, memory.capacity() * 2), most));
            memory.resize(static_cast<size_t>(needed));
        }
        const int got = loader.readInterleaved(memory.data() + frames * frameBytes, step);
        if (got < 1) break;
        frames += got;
    }
    return frames;
}

}  // namespace

Sound_Buffer::Sound_Buffer() = default;

Sound_Buffer::~Sound_Buffer() { release(); }

bool Sound_Buffer::load(IFile* file) {
    release();
    if (file == nullptr) return false;
    std::unique_ptr<BasicSoundLoader> loader(loaderFor(file));
    if (!loader) return false;
    if (!static_cast<SoundLoader*>(loader.get())->attach(file, false)) return false;
    int64_t frames = -1, bytes = -1;
    loader->format(&type_, &channels_, &rate_, &frames, &bytes);
    if (!voicePlays(channels_, *static_cast<SoundLoader*>(loader.get()))) return false;

    std::vector<uint8_t> memory;
    const int64_t frameBytes = int64_t{sampleBits(type_)} * channels_ / 8;
    // A length that needs more sample bytes than the whole file is the claim of a compressed
    // stream (its last granule position), not something its data shows: a false one would cost
    // that much memory, up to the largest buffer from a file of a few bytes, and play as
    // silence. Such a source is read like one that cannot tell its length, up to its claim.
    const bool onlyClaimed = frames > 0 && frameBytes > 0 && frames > file->size() / frameBytes;
    if (frames == -1 || onlyClaimed) {
        if (frameBytes <= 0) return false;
        const int64_t read = readWhole(*loader, frameBytes, onlyClaimed ? frames : INT64_MAX, memory);
        if (read < 0) return false;
        if (!onlyClaimed) logInfo(engineLog, "Buffered %d samples from a stream source\n", static_cast<int>(read));
        frames = read;
        bytes = -1;
        loader = std::make_unique<MemSoundLoader>(memory.data(), type_, channels_, rate_, frames);
    }
    if (bytes == -1) bytes = int64_t{sampleBits(type_)} * channels_ * frames / 8;
    HWBuffer* buffer = createBuffer(bytes, type_, frames, channels_, 0);
    if (buffer == nullptr) return false;
    frames_ = static_cast<int>(frames);
    buffer->fill(loader.get());
    MutexLock lock(handOff_);
    pending_ = buffer;
    return true;
}

bool Sound_Buffer::openStream(IFile* file) {
    release();
    if (file == nullptr) return false;
    SoundLoader* loader = loaderFor(file);
    if (loader == nullptr) return false;
    if (!loader->attach(file->clone(), true)) {
        delete loader;
        return false;
    }
    int64_t frames = -1, bytes = -1;
    loader->format(&type_, &channels_, &rate_, &frames, &bytes);
    if (!voicePlays(channels_, *loader)) {
        delete loader;
        return false;
    }
    frames_ = frames >= 0 && frames <= INT_MAX ? static_cast<int>(frames) : -1;
    MutexLock lock(handOff_);
    streamLoader_ = loader;
    return true;
}

bool Sound_Buffer::streams() const {
    MutexLock lock(handOff_);
    return streamLoader_ != nullptr;
}

bool Sound_Buffer::isReady() {
    if (ready_ != nullptr) return true;
    if (!handOff_.tryLock()) return false;
    if (pending_ != nullptr) {
        ready_ = pending_;
        pending_ = nullptr;
    }
    handOff_.unlock();
    return ready_ != nullptr;
}

void Sound_Buffer::release() {
    HWBuffer* played = nullptr;
    HWBuffer* pending;
    SoundLoader* loader;
    {
        MutexLock lock(handOff_);
        // A load on the loader's thread starts here while the main thread may poll isReady,
        // whose first look at ready_ takes no lock: a sound never handed over leaves ready_
        // unwritten.
        if (ready_ != nullptr) {
            played = ready_;
            ready_ = nullptr;
        }
        pending = pending_;
        loader = streamLoader_;
        pending_ = nullptr;
        streamLoader_ = nullptr;
    }
    // The voices are stopped outside the sound's mutex, which is taken inside the audio lock.
    if (played != nullptr) {
        stopVoicesOfBuffer(played);
        delete played;
    }
    delete pending;
    delete loader;
}

HWVoice* Sound_Buffer::play(int priority, VoiceHandle* handle, bool loop) {
    AudioLock lock;
    VoiceHandle chain = -1;
    HWVoice* first = allocateVoices(priority, channels_, &chain);
    if (first == nullptr) return nullptr;
    *handle = chain;
    int index = -1;
    HWVoice* voice = voiceByHandle(chain, &index);
    const bool streamed = streams();
    for (int i = 0; voice != nullptr; ++i, voice = nextVoice(&index)) {
        setVoiceBuffer(index, ready_);
        if (streamed) {
            voice->setStreaming(channels_, rate_);
        } else {
            voice->setBuffer(ready_, i, loop);
        }
    }
    return first;
}

StreamQueue* Sound_Buffer::startStream(VoiceHandle handle, float startSeconds, bool loop) {
    // Only the sound's owner, the thread that starts its streams, opens or releases the loader:
    // it stays while the queue clones it.
    SoundLoader* loader;
    {
        MutexLock lock(handOff_);
        loader = streamLoader_;
    }
    if (loader == nullptr) return nullptr;
    return StreamQueue::open(handle, channels_, rate_, loader, frames_, startSeconds, loop);
}

void Sound_Buffer::seekStream(VoiceHandle* handle, float seconds) {
    AudioLock lock;
    int index = -1;
    HWVoice* voice = voiceByHandle(*handle, &index);
    if (voice == nullptr) {
        *handle = -1;
        return;
    }
    // The queue is told under the audio lock: its thread cannot end (and delete it) while the
    // voice table still names it.
    if (StreamQueue* queue = voiceStreamQueue(index)) {
        queue->seek(seconds);
        return;
    }
    for (; voice != nullptr; voice = nextVoice(&index)) voice->seek(seconds);
}

float Sound_Buffer::position(VoiceHandle* handle) {
    AudioLock lock;
    int index = -1;
    HWVoice* voice = voiceByHandle(*handle, &index);
    if (voice == nullptr) {
        *handle = -1;
        return 0.0f;
    }
    const float seconds = voice->position();
    if (StreamQueue* queue = voiceStreamQueue(index)) return queue->position(seconds);
    return seconds;
}

}  // namespace Tolm
