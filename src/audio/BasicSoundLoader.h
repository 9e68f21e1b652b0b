#pragma once
// A pull source of sample frames: it reports its format, reads frames interleaved (channels
// alternating in one buffer) or planar (one buffer per channel), converts on the way to any
// of the sample types 1 to 6, and is used by one thread at a time.
#include <cstdint>

namespace Tolm {

class BasicSoundLoader {
public:
    BasicSoundLoader() = default;
    BasicSoundLoader(const BasicSoundLoader&) = delete;
    BasicSoundLoader& operator=(const BasicSoundLoader&) = delete;
    virtual ~BasicSoundLoader() = default;

    // Reads up to frames frames converted to type. The wanted type equal to the native type
    // reads natively; a pair of types outside 1 to 6 reads nothing. Returns the frames read.
    virtual int readPlanarAs(void** buffers, int frames, int type);
    virtual int readInterleavedAs(void* buffer, int frames, int type);
    // Native reads. Each is built on the other by default; a loader supplies at least one.
    virtual int readPlanar(void** buffers, int frames);
    virtual int readInterleaved(void* buffer, int frames);

    // Sample type, channels, rate, frame count and byte length; the counts are -1 when the
    // source cannot tell.
    virtual void format(int* type, int* channels, int* rate, int64_t* frames, int64_t* bytes) = 0;
    // Copies the raw format description (at most capacity bytes); 0 by default.
    virtual int formatBlock(void* destination, int capacity);
    // A name for messages, or null.
    virtual const char* name() const;

protected:
    static constexpr int kScratchBytes = 4096;
};

}  // namespace Tolm
