/*
 * Re-encodes blocks of audio samples from one fixed-size type to another. convertSamples checks
 * both types, moves the bytes when they match, and otherwise picks the convertFrom instance for
 * the source type. That loop hands one sample at a time to writeSample, which reads it through
 * Source and encodes it for the destination. Integer destinations are reached through a signed
 * 16-bit value, even from float, while float to float keeps the full value. Little-endian data is
 * used unswapped, so the code relies on a little-endian host.
 */
#include "audio/SampleConversion.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/SampleType.h"

namespace Tolm {
namespace {

uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }
uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

float floatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
uint32_t bitsFromFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A float sample as a 16-bit value: truncated, then clamped.
int32_t floatTo16(float x) {
    // Full scale is 32767 on both sides: 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives 16383
    // after the fraction is dropped.
    const float scaled = x * 32767.0f;
    // The negated test is also true for NaN, which becomes silence. Both limits must be tested
    // before the cast, since casting an out-of-range float to an integer is undefined.
    if (!(scaled > -32768.0f)) return std::isnan(scaled) ? 0 : -32768;
    if (scaled >= 32767.0f) return 32767;
    return static_cast<int32_t>(scaled);
}

// Every source sample is read either as a float (float sources) or as a signed 16-bit
// value with 8-bit sources scaled up; the table of conversions follows from these two forms.
template <int T> struct Source;
template <> struct Source<kSampleU8> {
    using Raw = uint8_t;
    static constexpr bool isFloat = false;
    // Centres the unsigned byte on zero, then scales it: 0 gives -32768, 128 gives 0 and 255 gives
    // 32512.
    static int32_t as16(const uint8_t* p) { return (static_cast<int32_t>(*p) - 128) * 256; }
    // Not called for integer sources, but writeSample names both readers in one expression, so
    // each Source needs both to compile.
    static float asFloat(const uint8_t*) { return 0; }
};
template <> struct Source<kSampleS8> {
    using Raw = int8_t;
    static constexpr bool isFloat = false;
    static int32_t as16(const uint8_t* p) { return static_cast<int32_t>(static_cast<int8_t>(*p)) * 256; }
    static float asFloat(const uint8_t*) { return 0; }
};
template <> struct Source<kSampleS16LE> {
    using Raw = int16_t;
    static constexpr bool isFloat = false;
    static int32_t as16(const uint8_t* p) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return static_cast<int16_t>(v);
    }
    static float asFloat(const uint8_t*) { return 0; }
};
template <> struct Source<kSampleS16BE> {
    using Raw = int16_t;
    static constexpr bool isFloat = false;
    static int32_t as16(const uint8_t* p) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return static_cast<int16_t>(swap16(v));
    }
    static float asFloat(const uint8_t*) { return 0; }
};
template <> struct Source<kSampleF32LE> {
    using Raw = float;
    static constexpr bool isFloat = true;
    static float asFloat(const uint8_t* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return floatFromBits(v);
    }
    static int32_t as16(const uint8_t* p) { return floatTo16(asFloat(p)); }
};
template <> struct Source<kSampleF32BE> {
    using Raw = float;
    static constexpr bool isFloat = true;
    static float asFloat(const uint8_t* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return floatFromBits(swap32(v));
    }
    static int32_t as16(const uint8_t* p) { return floatTo16(asFloat(p)); }
};

template <int S>
void writeSample(const uint8_t* src, int dstType, uint8_t* dst) {
    using In = Source<S>;
    switch (dstType) {
        // The shift keeps the high byte and rounds towards minus infinity: -32768 gives 0, -1
        // gives 127 and 32767 gives 255.
        case kSampleU8: *dst = static_cast<uint8_t>((In::as16(src) >> 8) + 128); break;
        case kSampleS8: *dst = static_cast<uint8_t>(In::as16(src) >> 8); break;
        case kSampleS16LE:
        case kSampleS16BE: {
            uint16_t v = static_cast<uint16_t>(In::as16(src));
            if (dstType == kSampleS16BE) v = swap16(v);
            std::memcpy(dst, &v, 2);
            break;
        }
        case kSampleF32LE:
        case kSampleF32BE: {
            // Integers divide by 32768, so -32768 gives exactly -1.0 and 32767 stays just below
            // 1.0. Since floatTo16 multiplies by 32767, a trip through 16 bits and back is not
            // exact.
            const float f = In::isFloat ? In::asFloat(src) : static_cast<float>(In::as16(src)) / 32768.0f;
            uint32_t v = bitsFromFloat(f);
            if (dstType == kSampleF32BE) v = swap32(v);
            std::memcpy(dst, &v, 4);
            break;
        }
        default: break;
    }
}

template <int S>
void convertFrom(const uint8_t* src, uint8_t* dst, int dstType, size_t count) {
    const size_t inBytes = sizeof(typename Source<S>::Raw);
    const size_t outBytes = static_cast<size_t>(convertibleSampleBytes(dstType));
    // Walking backwards keeps unread input intact in place: from 8 to 16 bits, sample 1 goes from
    // byte 1 to bytes 2 and 3 before sample 0 fills bytes 0 and 1.
    if (outBytes >= inBytes) {
        for (size_t i = count; i-- > 0;) {
            // A local copy, big enough for the widest source type, separates input from output
            // where the two overlap.
            uint8_t sample[4];
            std::memcpy(sample, src + i * inBytes, inBytes);
            writeSample<S>(sample, dstType, dst + i * outBytes);
        }
    } else {
        // Narrowing goes forwards: from float to 16 bits, sample 1 is read from bytes 4 to 7 and
        // lands on bytes 2 and 3, which sample 0 no longer needs.
        for (size_t i = 0; i < count; ++i) {
            uint8_t sample[4];
            std::memcpy(sample, src + i * inBytes, inBytes);
            writeSample<S>(sample, dstType, dst + i * outBytes);
        }
    }
}

}  // namespace

int convertibleSampleBytes(int type) {
    switch (type) {
        case kSampleU8:
        case kSampleS8: return 1;
        case kSampleS16LE:
        case kSampleS16BE: return 2;
        case kSampleF32LE:
        case kSampleF32BE: return 4;
        default: return 0;
    }
}

bool convertSamples(const void* src, int srcType, void* dst, int dstType, size_t count) {
    // Both types are checked before anything is written, because writeSample silently ignores a
    // destination it does not know.
    if (convertibleSampleBytes(srcType) == 0 || convertibleSampleBytes(dstType) == 0) return false;
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    if (srcType == dstType) {
        // memmove allows any overlap here, whereas the converting loops rely on both blocks
        // starting at the same address or being apart.
        if (in != out) std::memmove(out, in, count * static_cast<size_t>(convertibleSampleBytes(srcType)));
        return true;
    }
    switch (srcType) {
        case kSampleU8: convertFrom<kSampleU8>(in, out, dstType, count); break;
        case kSampleS8: convertFrom<kSampleS8>(in, out, dstType, count); break;
        case kSampleS16LE: convertFrom<kSampleS16LE>(in, out, dstType, count); break;
        case kSampleS16BE: convertFrom<kSampleS16BE>(in, out, dstType, count); break;
        case kSampleF32LE: convertFrom<kSampleF32LE>(in, out, dstType, count); break;
        case kSampleF32BE: convertFrom<kSampleF32BE>(in, out, dstType, count); break;
        default: return false;
    }
    return true;
}

}  // namespace Tolm
