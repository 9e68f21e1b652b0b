#pragma once
// A hardware voice of the pool: plays one static buffer or a stream of blocks. Every
// operation runs with the audio lock held (the voice table and the voices change only under
// it). A voice without an engine voice keeps the values it is given and does nothing else.
namespace Tolm {

class AudioBus;
class HWBuffer;

class HWVoice {
public:
    HWVoice() = default;
    HWVoice(const HWVoice&) = delete;
    HWVoice& operator=(const HWVoice&) = delete;

    virtual void setChannelCount(int) {}
    // 0 stopped (the voice's chain is freed), 1 paused, 2 playing.
    virtual void setState(int state) = 0;
    virtual int state() = 0;
    virtual void setFrequencyRatio(float ratio) = 0;
    // Levels per output channel of output bus outputIndex.
    virtual void setOutputMatrix(const float* levels, int outputIndex) = 0;
    // Static voices: moves the play position to a time in seconds (clamped to the buffer).
    virtual void seek(float seconds) = 0;
    virtual float position() = 0;
    virtual float length() = 0;
    // Plays a static buffer (null: none); the channel index takes no part.
    virtual void setBuffer(HWBuffer* buffer, int channelIndex, bool loop) = 0;
    // Plays a stream of 16-bit blocks of channels channels at rate.
    virtual void setStreaming(int channels, int rate) = 0;
    // Stream voices: bytes of one block when a block is free, 0 when none is, -1 after the
    // end of the stream; type receives the sample type the blocks hold.
    virtual int bytesWanted(int* type) {
        (void)type;
        return -1;
    }
    // Queues one block (length 0 ends the stream).
    virtual void submit(const void* data, int length) = 0;
    virtual ~HWVoice() = default;
    virtual void setOutputs(AudioBus* const* buses, int count) = 0;
};

}  // namespace Tolm
