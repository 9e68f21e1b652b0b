/*
 * Plays a pool voice through an engine source voice, fed either by one static buffer or by a
 * stream of copied blocks. Choosing a sound replaces the engine voice and its record; starting it
 * queues a static buffer, while stream data arrives through submit, paced by bytesWanted. Engine
 * callbacks return finished blocks at once but pass the end of a sound to the destructor thread. A
 * generation number lets that later work recognise that the voice has moved on to another sound.
 */
#include "audio/XAVoice.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioBackend.h"
#include "audio/AudioDevice.h"
#include "audio/SampleType.h"
#include "audio/SpeakerFold.h"
#include "audio/VoiceDestructor.h"
#include "audio/VoicePool.h"
#include "audio/XABuffer.h"
#include "audio/XABus.h"

namespace Tolm {
namespace {

constexpr float kMaxFrequencyRatio = 4.0f;
constexpr int kStopped = 0;
constexpr int kPaused = 1;
constexpr int kPlaying = 2;

// Two blocks of one stream voice. A block is free while its pointer sits in a cell: the
// stream thread takes blocks (under the audio lock), the engine's callback puts them back.
struct StreamBlocks {
    // One allocation of 65536 bytes, cut into two blocks of 32768.
    std::unique_ptr<uint8_t[]> storage{new uint8_t[2 * XAVoice::kStreamBlockBytes]};
    std::atomic<uint8_t*> freeCells[2];
    bool endOfStream = false;
    FAudioWaveFormatEx format{};

    StreamBlocks(int channels, int rate) {
        freeCells[0].store(storage.get());
        freeCells[1].store(storage.get() + XAVoice::kStreamBlockBytes);
        format.wFormatTag = FAUDIO_FORMAT_PCM;
        format.nChannels = static_cast<uint16_t>(channels);
        format.nSamplesPerSec = static_cast<uint32_t>(rate);
        // Samples are 16-bit, so a stereo frame is 4 bytes, and 48000 frames per second make
        // 192000 bytes per second.
        format.nBlockAlign = static_cast<uint16_t>(2 * channels);
        format.nAvgBytesPerSec = static_cast<uint32_t>(rate) * format.nBlockAlign;
        format.wBitsPerSample = 16;
        format.cbSize = 0;
    }

    uint8_t* take() {
        for (auto& cell : freeCells) {
            // The exchange reads and empties the cell in one step, so a block cannot be taken
            // twice.
            if (uint8_t* block = cell.exchange(nullptr)) return block;
        }
        return nullptr;
    }
    void giveBack(uint8_t* block) {
        for (auto& cell : freeCells) {
            uint8_t* empty = nullptr;
            // Stores only into an empty cell, so the other block's pointer is never overwritten.
            // With two blocks and two cells, a block that is out always has a cell to return to.
            if (cell.compare_exchange_strong(empty, block)) return;
        }
    }
    bool anyFree() const { return freeCells[0].load() != nullptr || freeCells[1].load() != nullptr; }
};

}  // namespace

// Everything tied to one engine source voice. The engine hands the callback table's address
// back to the callbacks, so the table comes first in a standard-layout hook.
struct XAVoice::SourceVoice {
    struct Hook {
        FAudioVoiceCallback table;
        SourceVoice* record;
    } hook;
    XAVoice* owner;
    // The owner's generation when this record was made; onStreamEnd compares it later.
    uint32_t generation;
    FAudioSourceVoice* voice = nullptr;
    std::shared_ptr<uint8_t[]> samples;   // the static buffer's block while this voice may read it
    std::unique_ptr<StreamBlocks> blocks;  // null for static playback
};

// The context is the block pointer that submit put in pContext. A static buffer's context is its
// XABuffer instead, so the test for blocks must come before the cast is used.
void XAVoice::onBufferEnd(FAudioVoiceCallback* callback, void* context) {
    SourceVoice* record = reinterpret_cast<SourceVoice::Hook*>(callback)->record;
    if (record->blocks) record->blocks->giveBack(static_cast<uint8_t*>(context));
}

void XAVoice::onStreamEnd(FAudioVoiceCallback* callback) {
    SourceVoice* record = reinterpret_cast<SourceVoice::Hook*>(callback)->record;
    XAVoice* owner = record->owner;
    // Copied out because the record may be gone when the job runs; the job reaches only the pool
    // voice.
    const uint32_t generation = record->generation;
    // Freeing the chain changes the voice table: that happens on the destructor thread under
    // the audio lock, and only if the voice still plays the sound that ended.
    voiceDestructor().post([owner, generation] {
        lockAudio();
        // If the sound of generation 7 ends but the voice has since been given generation 8, the
        // numbers differ and the new sound keeps playing.
        if (owner->generation_ == generation && owner->source_ != nullptr) freeVoiceChain(owner->index_, owner);
        unlockAudio();
    });
}

void XAVoice::releaseSource() {
    if (source_ == nullptr) return;
    SourceVoice* record = source_;
    // Cleared at once, so the other methods treat the voice as having no source while the
    // destruction is still queued.
    source_ = nullptr;
    auto destroy = audioBackend().destroyVoice;
    voiceDestructor().post([record, destroy] {
        // The engine voice goes first: until it is destroyed the engine may use the callback
        // table, the blocks or the samples, which the record keeps alive.
        if (record->voice != nullptr) destroy(record->voice);
        delete record;
    });
}

// The caller must have run releaseSource, since source_ is overwritten. On failure source_ stays
// null, and the methods that need an engine voice then do nothing or return their default.
bool XAVoice::createSource(const FAudioWaveFormatEx* format) {
    if (audioEngine() == nullptr) return false;
    auto* record = new SourceVoice();
    record->hook.table = {onBufferEnd, onNothingWithContext, onNothingWithContext, onStreamEnd,
                          onVoiceError, onNothing,          onPassStart};
    record->hook.record = record;
    record->owner = this;
    // Raised before the engine is asked, so end-of-sound jobs of the previous source are outdated
    // even if creation fails.
    record->generation = ++generation_;
    if (audioBackend().createSourceVoice(audioEngine(), &record->voice, format, 0, kMaxFrequencyRatio,
                                         &record->hook.table, nullptr, nullptr) != 0) {
        delete record;
        return false;
    }
    source_ = record;
    return true;
}

void XAVoice::detachFrom(XABus* bus) {
    if (std::find(outputs_, outputs_ + kMaxOutputs, bus) == outputs_ + kMaxOutputs) return;
    // One matching output is enough to give up the whole engine voice; a new one comes with the
    // next setBuffer or setStreaming.
    releaseSource();
    std::fill(outputs_, outputs_ + kMaxOutputs, nullptr);
}

// Prepares a sound without queueing it; setState or seek submits it. bufferDescription_ keeps the
// buffer's own values for position, length and seek, while working_ is the copy adjusted for
// looping and the start point. A null buffer only releases the source.
void XAVoice::setBuffer(HWBuffer* buffer, int, bool loop) {
    releaseSource();
    submitted_ = false;
    if (buffer == nullptr) return;
    auto* xa = static_cast<XABuffer*>(buffer);
    format_ = xa->format();
    if (createSource(&format_.Format)) source_->samples = xa->data();
    outputs_[0] = rootBus();
    std::fill(outputs_ + 1, outputs_ + kMaxOutputs, nullptr);
    sampleBase_ = 0;
    bufferDescription_ = xa->description();
    working_ = bufferDescription_;
    if (loop) {
        working_.LoopCount = FAUDIO_LOOP_INFINITE;
    } else {
        // The engine requires both loop fields to be 0 when the loop count is 0.
        working_.LoopBegin = 0;
        working_.LoopLength = 0;
    }
}

void XAVoice::setStreaming(int channels, int rate) {
    auto blocks = std::make_unique<StreamBlocks>(channels, rate);
    releaseSource();
    submitted_ = false;
    std::memset(&format_, 0, sizeof format_);
    format_.Format = blocks->format;
    if (createSource(&format_.Format)) source_->blocks = std::move(blocks);
    outputs_[0] = rootBus();
    std::fill(outputs_ + 1, outputs_ + kMaxOutputs, nullptr);
    sampleBase_ = 0;
}

void XAVoice::submitWorkingCopy() {
    audioBackend().submitSourceBuffer(source_->voice, &working_, nullptr);
    submitted_ = true;
}

void XAVoice::setState(int state) {
    if (state == state_) return;
    state_ = state;
    if (source_ == nullptr) return;
    const AudioBackend& backend = audioBackend();
    switch (state) {
        case kStopped:
            backend.stop(source_->voice, 0, currentOperationSet());
            backend.flushSourceBuffers(source_->voice);
            // Freed last, after the engine voice has been stopped and its queue emptied.
            freeVoiceChain(index_, this);
            break;
        // The queue is kept, so playing again continues from the same place.
        case kPaused: backend.stop(source_->voice, 0, currentOperationSet()); break;
        case kPlaying:
            // A static buffer is queued once: resuming after a pause must not add it a second
            // time. Streams are queued by submit.
            if (!source_->blocks && !submitted_) submitWorkingCopy();
            backend.start(source_->voice, 0, currentOperationSet());
            break;
        default: break;
    }
}

void XAVoice::setFrequencyRatio(float ratio) {
    ratio_ = ratio;
    if (source_ != nullptr) audioBackend().setFrequencyRatio(source_->voice, ratio, currentOperationSet());
}

void XAVoice::setOutputs(AudioBus* const* buses, int count) {
    count = std::clamp(count, 0, kMaxOutputs);
    FAudioSendDescriptor sends[kMaxOutputs];
    int used = 0;
    for (int i = 0; i < kMaxOutputs; ++i) outputs_[i] = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* bus = static_cast<XABus*>(buses[i]);
        if (bus == nullptr) continue;
        bus->ensureVoice();
        // Outputs keep the caller's positions while sends is packed: {A, null, B} leaves B at
        // output 2 but makes it the second send. setOutputMatrix relies on those positions.
        outputs_[i] = bus;
        if (bus->voice() != nullptr) sends[used++] = {0, bus->voice()};
    }
    if (source_ == nullptr) return;
    const FAudioVoiceSends list = {static_cast<uint32_t>(used), sends};
    audioBackend().setOutputVoices(source_->voice, &list);
}

// Builds a matrix with one row per destination and one column per source channel, then scales each
// row by its level; levels must hold a value for every destination used. For stereo into 6
// channels, destination 3 takes both sources, so levels[3] = 0.5 leaves 0.5 in matrix[6] and
// matrix[7].
void XAVoice::setOutputMatrix(const float* levels, int outputIndex) {
    if (source_ == nullptr || outputIndex < 0 || outputIndex >= kMaxOutputs) return;
    XABus* output = outputs_[outputIndex];
    if (output == nullptr || output->voice() == nullptr) return;
    const int destinations = std::min(output->channels(), kMaxOutputs);
    const int sources = format_.Format.nChannels;
    if (sources < 1 || sources > kMaxOutputs) return;
    float matrix[kMaxOutputs * kMaxOutputs] = {};
    if (sources == 1) {
        for (int d = 0; d < destinations; ++d) matrix[d] = 1.0f;
    } else if (sources == 2 && destinations >= 2) {
        matrix[0 * 2 + 0] = 1.0f;
        matrix[1 * 2 + 1] = 1.0f;
        if (destinations >= 6) {
            matrix[3 * 2 + 0] = 1.0f;
            matrix[3 * 2 + 1] = 1.0f;
        }
    } else if (sources >= 3) {
        foldToSpeakers(sources, destinations, levels, matrix);
    }
    for (int d = 0; d < destinations; ++d) {
        for (int s = 0; s < sources; ++s) matrix[d * sources + s] *= levels[d];
    }
    audioBackend().setOutputMatrix(source_->voice, output->voice(), static_cast<uint32_t>(sources),
                                   static_cast<uint32_t>(destinations), matrix, currentOperationSet());
}

void XAVoice::seek(float seconds) {
    if (source_ == nullptr || source_->blocks) return;
    const AudioBackend& backend = audioBackend();
    const bool playing = state_ == kPlaying;
    // Committed immediately rather than with the current operation set, because flushing a voice
    // that is still running would leave the buffer being played in the queue.
    if (playing) backend.stop(source_->voice, 0, FAUDIO_COMMIT_NOW);
    FAudioVoiceState voiceState{};
    backend.getState(source_->voice, &voiceState, 0);
    backend.flushSourceBuffers(source_->voice);
    submitted_ = false;
    const uint32_t frames = bufferDescription_.PlayLength;
    const double wanted = static_cast<double>(format_.Format.nSamplesPerSec) * seconds;
    // A time before the start plays from the start; one past the end from the last frame.
    uint32_t begin = 0;
    // The last frame is the limit so that PlayLength stays at least 1; the engine reads 0 as the
    // whole buffer. With 1000 frames, a target of 5000 gives begin 999 and length 1.
    if (frames > 0 && wanted > 0) begin = wanted >= frames - 1 ? frames - 1 : static_cast<uint32_t>(wanted);
    working_.PlayBegin = begin;
    working_.PlayLength = frames - begin;
    // Chosen so that position reads begin right after the seek. At 48000 Hz, a seek to 2 s with
    // 144000 samples played gives 144000 - 96000 = 48000; after 4800 more samples, 148800 - 48000
    // = 100800, or 2.1 s. If begin is the larger, the unsigned wrap cancels out in position.
    sampleBase_ = voiceState.SamplesPlayed - begin;
    // When not playing, nothing is queued here: submitted_ is false, so the next start submits the
    // new range.
    if (playing) {
        submitWorkingCopy();
        backend.start(source_->voice, 0, currentOperationSet());
    }
}

float XAVoice::position() {
    if (source_ == nullptr) return 0.0f;
    const uint32_t rate = format_.Format.nSamplesPerSec;
    if (rate == 0) return 0.0f;
    FAudioVoiceState voiceState{};
    audioBackend().getState(source_->voice, &voiceState, 0);
    // A stream has no known length to wrap at, so its time is the engine's running sample count.
    if (source_->blocks) return static_cast<float>(static_cast<double>(voiceState.SamplesPlayed) / rate);
    uint64_t loopLength = bufferDescription_.LoopLength;
    if (loopLength == 0) loopLength = bufferDescription_.PlayLength;
    if (loopLength == 0) return 0.0f;
    const uint64_t played = (voiceState.SamplesPlayed - sampleBase_) % loopLength;
    return static_cast<float>(static_cast<double>(played) / rate);
}

float XAVoice::length() {
    if (source_ == nullptr || source_->blocks || format_.Format.nSamplesPerSec == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(bufferDescription_.PlayLength) / format_.Format.nSamplesPerSec);
}

// Tells the feeding thread what to do: -1 when there is no stream or it has ended, 0 while both
// blocks are out, otherwise the size of one block.
int XAVoice::bytesWanted(int* type) {
    *type = kSampleS16LE;
    if (source_ == nullptr || !source_->blocks || source_->blocks->endOfStream) return -1;
    return source_->blocks->anyFree() ? kStreamBlockBytes : 0;
}

// Copies the data into a free block, so the caller may reuse its memory at once. A length of 0 or
// less ends the stream, and data is then not read.
void XAVoice::submit(const void* data, int length) {
    if (source_ == nullptr || !source_->blocks) return;
    StreamBlocks& blocks = *source_->blocks;
    const AudioBackend& backend = audioBackend();
    if (length <= 0) {
        blocks.endOfStream = true;
        backend.discontinuity(source_->voice);
        // With nothing queued there is no buffer to carry the end of the stream, and the
        // engine would never report it: the chain ends here instead.
        FAudioVoiceState voiceState{};
        // The flag spares the engine the sample count, as only the queue length is needed.
        backend.getState(source_->voice, &voiceState, FAUDIO_VOICE_NOSAMPLESPLAYED);
        if (voiceState.BuffersQueued == 0) freeVoiceChain(index_, this);
        return;
    }
    if (blocks.format.nBlockAlign == 0) return;
    uint8_t* block = blocks.take();
    if (block == nullptr) return;
    // Anything beyond one block is dropped, so callers should stay within the size bytesWanted
    // returned.
    length = std::min(length, kStreamBlockBytes);
    std::memcpy(block, data, static_cast<size_t>(length));
    FAudioBuffer buffer{};
    buffer.Flags = 0;
    buffer.AudioBytes = static_cast<uint32_t>(length);
    buffer.pAudioData = block;
    // Counted in frames: a full stereo block is 32768 / 4 = 8192.
    buffer.PlayLength = static_cast<uint32_t>(length) / blocks.format.nBlockAlign;
    buffer.pContext = block;
    // A rejected buffer gets no end callback, so the block has to be returned here or the stream
    // would lose it.
    if (backend.submitSourceBuffer(source_->voice, &buffer, nullptr) != 0) blocks.giveBack(block);
}

}  // namespace Tolm
