#pragma once
// A whole sound in memory in a type the engine plays (8-bit, 16-bit or float), with its
// engine buffer description and format. The sample block is shared with the engine voices
// that play it, so it outlives the buffer until the last such voice is destroyed.
#include <cstdint>
#include <FAudio.h>
#include <memory>

#include "audio/HWBuffer.h"

namespace Tolm {

class XABuffer final : public HWBuffer {
public:
    // Built by createBuffer; frames, channels and the loop start are already checked.
    XABuffer(int playableType, int frames, int channels, int loopStartFrame);

    // Takes the rate from the source's format and reads every frame, interleaved and
    // converted; frames the source does not deliver stay silent. Returns true.
    bool fill(BasicSoundLoader* source) override;
    bool isReady() override { return true; }

    const FAudioBuffer& description() const { return description_; }
    const FAudioWaveFormatExtensible& format() const { return format_; }
    const std::shared_ptr<uint8_t[]>& data() const { return data_; }
    int playableType() const { return playableType_; }
    int frames() const { return static_cast<int>(description_.PlayLength); }

private:
    std::shared_ptr<uint8_t[]> data_;
    uint32_t length_;
    FAudioBuffer description_;
    FAudioWaveFormatExtensible format_;
    int playableType_;
};

}  // namespace Tolm
