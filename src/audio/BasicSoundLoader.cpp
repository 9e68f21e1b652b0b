/*
 * Supplies the default reads of a sample source, so that a loader need only provide its format and
 * one native read. The interleaved and planar reads are each built on the other through a
 * 4096-byte stack buffer, so a loader that overrode neither would recurse without end. The
 * converting reads sit on top of the native ones: in place when the wanted sample is at least as
 * wide as the native one, in chunks through the scratch when it is narrower. A short native read
 * ends a loop, and the frames delivered so far are returned.
 */
#include "audio/BasicSoundLoader.h"

#include <cstring>
#include <vector>

#include "audio/SampleConversion.h"
#include "audio/SampleType.h"

namespace Tolm {
namespace {

struct NativeFormat {
    int type = 0;
    int channels = 0;
    int bytes = 0;  // per sample; 0 when not 8, 16 or 32 bits
};

// A 16-bit type gives bytes 2; a width such as 4 or 24 bits gives 0, which stops the native reads
// from regrouping samples they cannot address as 1, 2 or 4 bytes.
NativeFormat nativeFormat(BasicSoundLoader& loader) {
    NativeFormat f;
    int rate = 0;
    int64_t frames = 0, length = 0;
    loader.format(&f.type, &f.channels, &rate, &frames, &length);
    const int bits = sampleBits(f.type);
    f.bytes = (bits == 8 || bits == 16 || bits == 32) ? bits / 8 : 0;
    return f;
}

}  // namespace

int BasicSoundLoader::formatBlock(void*, int) { return 0; }

const char* BasicSoundLoader::name() const { return nullptr; }

int BasicSoundLoader::readPlanar(void** buffers, int frames) {
    const NativeFormat f = nativeFormat(*this);
    if (f.channels < 1 || frames <= 0) return 0;
    // With one channel the two layouts are the same bytes, so the call goes straight across, even
    // for a type whose sample width is not known here.
    if (f.channels == 1) return readInterleaved(buffers[0], frames);
    if (f.bytes == 0) return 0;
    const int frameBytes = f.channels * f.bytes;
    // Only whole frames go through the scratch: 16-bit stereo has 4-byte frames, so 1024 fit. A
    // frame larger than the scratch gives 0 and nothing is read.
    const int step = kScratchBytes / frameBytes;
    if (step < 1) return 0;
    uint8_t scratch[kScratchBytes];
    int done = 0;
    while (done < frames) {
        const int want = frames - done < step ? frames - done : step;
        const int got = readInterleaved(scratch, want);
        if (got <= 0) break;
        for (int c = 0; c < f.channels; ++c) {
            // Earlier chunks already fill the first done frames of each plane, so this chunk
            // starts after them.
            uint8_t* out = static_cast<uint8_t*>(buffers[c]) + static_cast<size_t>(done) * f.bytes;
            for (int i = 0; i < got; ++i) {
                std::memcpy(out + i * f.bytes, scratch + i * frameBytes + c * f.bytes, f.bytes);
            }
        }
        done += got;
        if (got < want) break;
    }
    return done;
}

int BasicSoundLoader::readInterleaved(void* buffer, int frames) {
    const NativeFormat f = nativeFormat(*this);
    if (f.channels < 1 || frames <= 0) return 0;
    if (f.channels == 1) return readPlanar(&buffer, frames);
    if (f.bytes == 0) return 0;
    const int step = kScratchBytes / (f.channels * f.bytes);
    if (step < 1) return 0;
    uint8_t scratch[kScratchBytes];
    std::vector<void*> planes(static_cast<size_t>(f.channels));
    // Cuts the scratch into one plane of step frames per channel; for 16-bit stereo the second
    // plane starts at byte 2048.
    for (int c = 0; c < f.channels; ++c) planes[c] = scratch + static_cast<size_t>(c) * step * f.bytes;
    auto* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < frames) {
        const int want = frames - done < step ? frames - done : step;
        const int got = readPlanar(planes.data(), want);
        if (got <= 0) break;
        for (int i = 0; i < got; ++i) {
            for (int c = 0; c < f.channels; ++c) {
                std::memcpy(out, static_cast<uint8_t*>(planes[c]) + i * f.bytes, f.bytes);
                out += f.bytes;
            }
        }
        done += got;
        if (got < want) break;
    }
    return done;
}

int BasicSoundLoader::readInterleavedAs(void* buffer, int frames, int type) {
    const NativeFormat f = nativeFormat(*this);
    if (type == f.type) return readInterleaved(buffer, frames);
    const int inBytes = convertibleSampleBytes(f.type);
    const int outBytes = convertibleSampleBytes(type);
    if (inBytes == 0 || outBytes == 0 || f.channels < 1 || frames <= 0) return 0;
    // Native samples take no more room than the converted ones, so they can be read into the
    // caller's buffer first and converted there.
    if (outBytes >= inBytes) {
        const int got = readInterleaved(buffer, frames);
        if (got > 0 && !convertSamples(buffer, f.type, buffer, type, static_cast<size_t>(got) * f.channels)) return 0;
        return got > 0 ? got : 0;
    }
    // Native samples would overrun a buffer sized for the narrower type, so they pass through the
    // scratch. From 32-bit to 16-bit stereo a chunk is 512 frames and adds 2048 bytes to the
    // output.
    const int step = kScratchBytes / (f.channels * inBytes);
    if (step < 1) return 0;
    uint8_t scratch[kScratchBytes];
    auto* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < frames) {
        const int want = frames - done < step ? frames - done : step;
        const int got = readInterleaved(scratch, want);
        if (got <= 0) break;
        const size_t samples = static_cast<size_t>(got) * f.channels;
        if (!convertSamples(scratch, f.type, out, type, samples)) break;
        out += samples * outBytes;
        done += got;
        if (got < want) break;
    }
    return done;
}

int BasicSoundLoader::readPlanarAs(void** buffers, int frames, int type) {
    const NativeFormat f = nativeFormat(*this);
    if (type == f.type) return readPlanar(buffers, frames);
    const int inBytes = convertibleSampleBytes(f.type);
    const int outBytes = convertibleSampleBytes(type);
    if (inBytes == 0 || outBytes == 0 || f.channels < 1 || frames <= 0) return 0;
    if (outBytes >= inBytes) {
        const int got = readPlanar(buffers, frames);
        if (got <= 0) return 0;
        for (int c = 0; c < f.channels; ++c) {
            // Each plane is converted on its own, so the sample count is the frame count without
            // the channel factor.
            if (!convertSamples(buffers[c], f.type, buffers[c], type, static_cast<size_t>(got))) return 0;
        }
        return got;
    }
    const int step = kScratchBytes / (f.channels * inBytes);
    if (step < 1) return 0;
    uint8_t scratch[kScratchBytes];
    std::vector<void*> planes(static_cast<size_t>(f.channels));
    // The planes are spaced by the native sample size, since they hold the samples before
    // conversion.
    for (int c = 0; c < f.channels; ++c) planes[c] = scratch + static_cast<size_t>(c) * step * inBytes;
    int done = 0;
    while (done < frames) {
        const int want = frames - done < step ? frames - done : step;
        const int got = readPlanar(planes.data(), want);
        if (got <= 0) break;
        for (int c = 0; c < f.channels; ++c) {
            uint8_t* out = static_cast<uint8_t*>(buffers[c]) + static_cast<size_t>(done) * outBytes;
            // A failed conversion reports only the chunks completed for every channel, although
            // some planes may already hold samples of this one.
            if (!convertSamples(planes[c], f.type, out, type, static_cast<size_t>(got))) return done;
        }
        done += got;
        if (got < want) break;
    }
    return done;
}

}  // namespace Tolm
