/*
 * Owns the process-wide audio state: the engine, its mastering voice, the root bus, and the lock
 * that groups voice changes into operation sets. Either initAudio or startAudioWithBackend fills
 * it once. A null engine marks silent running: rootBus and createBus then return null and
 * unlockAudio commits nothing. Between lockAudio and the matching unlockAudio, calls tagged with
 * currentOperationSet are held back and take effect together at the outermost unlock.
 */
#include "audio/AudioDevice.h"

#include <atomic>
#include <climits>
#include <thread>

#include "audio/AudioBackend.h"
#include "audio/SampleType.h"
#include "audio/VoiceDestructor.h"
#include "audio/XABuffer.h"
#include "audio/XABus.h"

namespace Tolm {
namespace {

constexpr int kMasterChannels = 8;
constexpr int kRootStage = 1000000;
constexpr int kStartedVoiceCount = 128;
constexpr int64_t kMaxBufferBytes = int64_t{FAUDIO_MAX_BUFFER_BYTES} - 1;

// Filled by position, so the order must match the fields of AudioBackend; start and stop share a
// signature, and swapping them would still compile.
const AudioBackend kEngineBackend = {
    FAudio_CreateSourceVoice,
    FAudio_CreateSubmixVoice,
    FAudioVoice_DestroyVoice,
    FAudioSourceVoice_Start,
    FAudioSourceVoice_Stop,
    FAudioSourceVoice_SubmitSourceBuffer,
    FAudioSourceVoice_FlushSourceBuffers,
    FAudioSourceVoice_Discontinuity,
    FAudioSourceVoice_GetState,
    FAudioSourceVoice_SetFrequencyRatio,
    FAudioVoice_SetOutputVoices,
    FAudioVoice_SetOutputMatrix,
    FAudioVoice_SetEffectChain,
    FAudio_CommitOperationSet,
};

struct AudioState {
    const AudioBackend* backend = &kEngineBackend;
    FAudio* engine = nullptr;
    FAudioMasteringVoice* master = nullptr;
    XABus* root = nullptr;
    int voiceCount = 0;
    bool started = false;

    // Guarded by the mutex: the nesting depth of lockAudio and the current set.
    Mutex mutex;
    int depth = 0;
    uint32_t currentSet = 0;
    uint32_t setCounter = 0;
    // Atomic because currentOperationSet reads it without taking the mutex.
    std::atomic<std::thread::id> owner{};
};

// Never freed, like the engine itself: voices and threads may use it while the process exits.
AudioState& state() {
    static AudioState* const instance = new AudioState();
    return *instance;
}

void startPool(FAudioMasteringVoice* master) {
    AudioState& s = state();
    s.master = master;
    s.root = new XABus(master, kMasterChannels, kRootStage);
    s.voiceCount = kStartedVoiceCount;
}

}  // namespace

const AudioBackend& engineBackend() { return kEngineBackend; }

uint32_t initAudio() {
    AudioState& s = state();
    if (s.started) return 0;
    // Set before the attempt, so a failed start is not retried: later calls return 0 at once.
    s.started = true;
    // Without the destructor thread no voice would ever be freed: the system runs silent.
    if (!voiceDestructor().startOnce()) return FAUDIO_E_OUT_OF_MEMORY;
    FAudio* engine = nullptr;
    uint32_t result = FAudioCreate(&engine, 0, FAUDIO_DEFAULT_PROCESSOR);
    if (result != 0) return result;
    FAudioMasteringVoice* master = nullptr;
    result = FAudio_CreateMasteringVoice(engine, &master, kMasterChannels, FAUDIO_DEFAULT_SAMPLERATE, 0, 0, nullptr);
    if (result != 0) {
        // No audio device: the system runs silent.
        FAudio_Release(engine);
        return result;
    }
    // Stored only once the mastering voice exists, so a failed start leaves it null.
    s.engine = engine;
    startPool(master);
    return result;
}

void startAudioWithBackend(const AudioBackend& backend, FAudio* engine, FAudioMasteringVoice* master) {
    AudioState& s = state();
    s.started = true;
    // Only the address is kept, so the table must outlive all audio use.
    s.backend = &backend;
    s.engine = engine;
    voiceDestructor().startOnce();
    startPool(master);
}

void lockAudio() {
    AudioState& s = state();
    s.mutex.lock();
    // Only the outermost lock opens a set; nested locks on the same thread join it, which needs a
    // mutex that the same thread can take again.
    if (s.depth++ == 0) {
        // 0 means "at once" and -1 is no set at all; neither may name a set.
        do {
            // The counter may wrap: after 0xFFFFFFFE it passes over 0xFFFFFFFF and 0 and lands on
            // 1.
            ++s.setCounter;
        } while (s.setCounter == FAUDIO_COMMIT_NOW || s.setCounter == FAUDIO_INVALID_OPSET);
        s.currentSet = s.setCounter;
        s.owner.store(std::this_thread::get_id());
    }
}

void unlockAudio() {
    AudioState& s = state();
    if (--s.depth == 0) {
        // Committed while the mutex is still held, so no other thread can open a new set before
        // this one is applied.
        if (s.engine != nullptr) s.backend->commitOperationSet(s.engine, s.currentSet);
        s.currentSet = 0;
        s.owner.store(std::thread::id());
    }
    s.mutex.unlock();
}

Mutex& audioMutex() { return state().mutex; }

uint32_t currentOperationSet() {
    AudioState& s = state();
    // A thread that does not hold the lock gets "at once", so its calls never slip into another
    // thread's set; currentSet is read only by the thread that wrote it.
    if (s.owner.load() != std::this_thread::get_id()) return FAUDIO_COMMIT_NOW;
    return s.currentSet;
}

XABus* rootBus() { return state().engine != nullptr ? state().root : nullptr; }

XABus* createBus(int channels, int sampleRate, XABus* const* parents, int parentCount) {
    if (state().engine == nullptr) return nullptr;
    return new XABus(parents, parentCount, channels, sampleRate);
}

HWBuffer* createBuffer(int64_t, int type, int64_t frames, int channels, int64_t loopStartFrame) {
    const int playable = playableType(type);
    if (playable == kSampleNone || playable == kSampleCompressed) return nullptr;
    if (frames < 0 || frames > INT32_MAX || channels < 1 || channels > FAUDIO_MAX_AUDIO_CHANNELS) return nullptr;
    // Computed in 64 bits, so the size check sees the true length: 48000 stereo frames of 16 bits
    // give 192000 bytes.
    const int64_t length = frames * channels * sampleBits(playable) / 8;
    if (length > kMaxBufferBytes) return nullptr;
    // Clamped to 0..frames: with 1000 frames, -5 becomes 0 and 1500 becomes 1000.
    const int64_t loopStart = loopStartFrame < 0 ? 0 : (loopStartFrame > frames ? frames : loopStartFrame);
    return new XABuffer(playable, static_cast<int>(frames), channels, static_cast<int>(loopStart));
}

FAudio* audioEngine() { return state().engine; }

const AudioBackend& audioBackend() { return *state().backend; }

int voiceCount() { return state().voiceCount; }

}  // namespace Tolm
