#pragma once
// A mixing bus: sounds and other buses send to it, it sends to its parents.
namespace Tolm {

class AudioBus {
public:
    AudioBus() = default;
    AudioBus(const AudioBus&) = delete;
    AudioBus& operator=(const AudioBus&) = delete;
    virtual ~AudioBus() = default;

    // Hands the engine voices of the sounds sending to the bus, then the bus's own, to the
    // destructor thread, and deletes the bus.
    virtual void release() = 0;
    // Levels (bus channels x parent channels, row per parent channel) towards one parent.
    virtual void setOutputMatrix(int parentIndex, const float* levels) = 0;
};

}  // namespace Tolm
