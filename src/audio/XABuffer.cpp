/*
 * Holds a whole sound as one block of interleaved samples, together with the two engine structures
 * that describe it. The constructor sizes the block, fills it with silence and completes the
 * structures except for the rates, which depend on the source; fill then sets those and reads
 * samples into the same block. A voice copies both structures, so fill has to run before the
 * buffer is given to one.
 */
#include "audio/XABuffer.h"

#include <cstring>

#include "audio/BasicSoundLoader.h"
#include "audio/SampleType.h"

namespace Tolm {

XABuffer::XABuffer(int playableType, int frames, int channels, int loopStartFrame) : playableType_(playableType) {
    const int bits = sampleBits(playableType);
    // Multiplied in 64 bits before dividing: 1000 stereo 16-bit frames give 1000 * 2 * 16 / 8 =
    // 4000 bytes.
    length_ = static_cast<uint32_t>(int64_t{frames} * channels * bits / 8);
    // The trailing () zeroes the block, which is silence for 16-bit and float samples.
    data_ = std::shared_ptr<uint8_t[]>(new uint8_t[length_ > 0 ? length_ : 1]());
    if (playableType == kSampleU8) std::memset(data_.get(), 0x80, length_);  // 8-bit silence
    std::memset(&description_, 0, sizeof description_);
    description_.Flags = FAUDIO_END_OF_STREAM;
    description_.AudioBytes = length_;
    description_.pAudioData = data_.get();
    description_.PlayBegin = 0;
    description_.PlayLength = static_cast<uint32_t>(frames);
    description_.LoopBegin = static_cast<uint32_t>(loopStartFrame);
    description_.LoopLength = static_cast<uint32_t>(frames - loopStartFrame);
    description_.LoopCount = 0;
    description_.pContext = this;
    std::memset(&format_, 0, sizeof format_);
    format_.Format.wFormatTag = FAUDIO_FORMAT_EXTENSIBLE;
    format_.Format.nChannels = static_cast<uint16_t>(channels);
    format_.Format.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    format_.Format.wBitsPerSample = static_cast<uint16_t>(bits);
    format_.Format.cbSize = 22;
    format_.Samples.wValidBitsPerSample = static_cast<uint16_t>(bits);
    format_.dwChannelMask = 0;
    format_.SubFormat = playableType == kSampleF32LE ? DATAFORMAT_SUBTYPE_IEEE_FLOAT : DATAFORMAT_SUBTYPE_PCM;
}

bool XABuffer::fill(BasicSoundLoader* source) {
    int type = 0, channels = 0, rate = 0;
    int64_t frames = 0, bytes = 0;
    source->format(&type, &channels, &rate, &frames, &bytes);
    format_.Format.nSamplesPerSec = static_cast<uint32_t>(rate);
    format_.Format.nAvgBytesPerSec = static_cast<uint32_t>(rate) * format_.Format.nBlockAlign;
    source->readInterleavedAs(data_.get(), static_cast<int>(description_.PlayLength), playableType_);
    return true;
}

}  // namespace Tolm
