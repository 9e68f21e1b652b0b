#pragma once
// RIFF/WAVE sounds: 8- and 16-bit PCM play; 4-bit and compressed formats open but no device
// buffer accepts them. Reads stay inside the "data" chunk (and inside the file), so trailing
// chunks never play as samples.
#include <cstdint>

#include "audio/SoundLoader.h"

namespace Tolm {

class WAVLoader final : public SoundLoader {
public:
    // Reads the header up to the "data" chunk. False for anything but "RIFF" size "WAVE",
    // a "data" chunk before "fmt ", a "fmt " chunk shorter than its format needs, a format
    // other than 8- or 16-bit PCM, 4-bit or the compressed tag, no channels or no rate, and a
    // file that ends before "data". Chunks are skipped by exactly their size (no pad byte).
    bool open(IFile* file) override;
    // Reads the header of the cloned file again: a file changed on disk to another sample
    // type, channel count or rate, or to no WAVE at all, gives a clone that reads nothing.
    SoundLoader* clone() override;
    int64_t tell() override;
    // Clamped to the frames of the data chunk.
    int64_t seek(int64_t frame) override;

    int readInterleaved(void* buffer, int frames) override;
    void format(int* type, int* channels, int* rate, int64_t* frames, int64_t* bytes) override;
    // Copies min(capacity, 248) bytes of the "fmt " body.
    int formatBlock(void* destination, int capacity) override;

    static constexpr int kMaxFormatBody = 248;

private:
    int bitsPerFrame() const;
    bool sameFormat(const WAVLoader& other) const;

    int type_ = 0;
    int channels_ = 0;
    int rate_ = 0;
    int64_t frames_ = 0;
    int64_t dataLength_ = 0;
    int64_t dataStart_ = 0;
    uint32_t formatId_ = 0;
    uint32_t formatSize_ = 0;
    uint8_t formatBody_[kMaxFormatBody] = {};
};

}  // namespace Tolm
