#pragma once
// A pool voice over an engine source voice. The engine calls back on its mixing thread; those
// callbacks only touch atomics and hand work to the destructor thread, which takes the audio
// lock. Everything tied to one engine source voice (its callback record, its stream blocks,
// the sample block it plays) lives until that engine voice is destroyed on that thread.
#include <atomic>
#include <cstdint>
#include <FAudio.h>
#include <memory>

#include "audio/HWVoice.h"

namespace Tolm {

class XABus;

class XAVoice final : public HWVoice {
public:
    static constexpr int kStreamBlockBytes = 0x8000;
    static constexpr int kMaxOutputs = 8;

    XAVoice() = default;
    // The voice's index in the pool; set once when the pool is built.
    void setIndex(int index) { index_ = index; }

    void setState(int state) override;
    int state() override { return state_; }
    void setFrequencyRatio(float ratio) override;
    void setOutputMatrix(const float* levels, int outputIndex) override;
    void seek(float seconds) override;
    float position() override;
    float length() override;
    void setBuffer(HWBuffer* buffer, int channelIndex, bool loop) override;
    void setStreaming(int channels, int rate) override;
    int bytesWanted(int* type) override;
    void submit(const void* data, int length) override;
    void setOutputs(AudioBus* const* buses, int count) override;

    // When this voice sends to bus, its engine voice is handed to the destructor thread (ahead
    // of the bus's own) and its outputs are cleared.
    void detachFrom(XABus* bus);

    // The pitch ratio last sent to the voice; the mixer's tests read it back.
    float frequencyRatio() const { return ratio_; }

    struct SourceVoice;

private:
    static void onBufferEnd(FAudioVoiceCallback* callback, void* context);
    static void onStreamEnd(FAudioVoiceCallback* callback);
    static void onNothing(FAudioVoiceCallback*) {}
    static void onNothingWithContext(FAudioVoiceCallback*, void*) {}
    static void onVoiceError(FAudioVoiceCallback*, void*, uint32_t) {}
    static void onPassStart(FAudioVoiceCallback*, uint32_t) {}

    void releaseSource();
    bool createSource(const FAudioWaveFormatEx* format);
    void submitWorkingCopy();

    int index_ = -1;
    SourceVoice* source_ = nullptr;
    uint32_t generation_ = 0;
    FAudioWaveFormatExtensible format_{};
    int state_ = 0;
    FAudioBuffer bufferDescription_{};
    FAudioBuffer working_{};
    bool submitted_ = false;
    uint64_t sampleBase_ = 0;
    float ratio_ = 1.0f;
    XABus* outputs_[kMaxOutputs] = {};
};

}  // namespace Tolm
