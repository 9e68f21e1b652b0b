// Feeds arbitrary bytes to the WAVE and Ogg Vorbis loaders: open, format, converted reads in
// both layouts, seeks, clones. The first input byte chooses a seekable or a stream file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/SampleType.h"
#include "audio/SoundLoader.h"
#include "engine/files/MemFile.h"

namespace {

constexpr int kMaxFrames = 1 << 15;  // bounds the decoding work per input

// Reads interleaved blocks until the loader returns nothing or the frame cap is reached, then
// makes one planar read from wherever that left the position.
void readSome(Tolm::SoundLoader& loader, int channels, int type) {
    // The count comes from the input and sizes both buffers below, so it is bounded before
    // anything is allocated.
    if (channels < 1 || channels > 255) return;
    // Four bytes fit the widest sample type asked for here, a 32-bit float, so 512 stereo frames
    // get 4096 bytes.
    std::vector<uint8_t> buffer(static_cast<size_t>(channels) * 512 * 4);
    int total = 0;
    while (total < kMaxFrames) {
        const int got = loader.readInterleavedAs(buffer.data(), 512, type);
        if (got <= 0) break;
        total += got;
    }
    std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(channels), std::vector<uint8_t>(300 * 4));
    std::vector<void*> pointers;
    for (auto& plane : planes) pointers.push_back(plane.data());
    loader.readPlanarAs(pointers.data(), 300, Tolm::kSampleS16LE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One byte picks the mode and at least four remain for createSoundLoader, which gets a pointer
    // without a length.
    if (size < 5) return 0;
    const bool seekable = (data[0] & 1) != 0;
    // Declared before the loaders, so it is destroyed after them and the file's bytes outlive
    // both.
    std::vector<uint8_t> bytes(data + 1, data + size);
    std::unique_ptr<Tolm::SoundLoader> loader(Tolm::createSoundLoader(bytes.data()));
    if (!loader) return 0;
    const uint32_t mode = seekable ? (Tolm::kFileDisk | Tolm::kFileRead) : Tolm::kFileRead;
    auto* file = new Tolm::MemFile(bytes.data(), static_cast<int32_t>(bytes.size()), mode, "fuzz.snd");
    if (!loader->attach(file, true)) return 0;
    int type = 0, channels = 0, rate = 0;
    int64_t frames = 0, length = 0;
    loader->format(&type, &channels, &rate, &frames, &length);
    uint8_t block[256];
    loader->formatBlock(block, sizeof block);
    readSome(*loader, channels, Tolm::kSampleS16LE);
    // A file that reports no positive length still gets a forward seek, to frame 7; the next call
    // tries a negative target.
    loader->seek(frames > 0 ? frames / 2 : 7);
    loader->seek(-3);
    std::unique_ptr<Tolm::SoundLoader> copy(loader->clone());
    if (copy) readSome(*copy, channels, Tolm::kSampleF32LE);
    loader->seek(0);
    readSome(*loader, channels, Tolm::kSampleU8);
    return 0;
}
