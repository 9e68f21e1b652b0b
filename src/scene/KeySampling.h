#pragma once
// Sampling of animation key tracks at a time in frames. A track is either one key per frame
// from frame 0 (looping every n - 1 frames, the last key closing the loop) or keys at listed,
// strictly increasing frame numbers (looping every last-listed-frame frames). Times below 0,
// NaN and infinities count as 0.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "engine/math/Transform.h"
#include "engine/math/Vector.h"

namespace Tolm {

// Interpolation of a key pair by f; quaternions take the shorter way (f negated when the
// keys' dot product is negative) and are not normalised. Inline: sampling is the inner loop of
// every animated draw.
inline Vec3 interpolateKey(const Vec3& a, const Vec3& b, float f) { return a * (1.0f - f) + b * f; }
inline float interpolateKey(float a, float b, float f) { return a * (1.0f - f) + b * f; }
inline Vec4 interpolateKey(const Vec4& a, const Vec4& b, float f) { return a * (1.0f - f) + b * f; }
inline Quat interpolateKey(const Quat& a, const Quat& b, float f) {
    if (a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < 0.0f) f = -f;
    const float g = 1.0f - std::fabs(f);
    return {a.w * g + b.w * f, a.x * g + b.x * f, a.y * g + b.y * f, a.z * g + b.z * f};
}

// Where a per-frame track of count keys is sampled: keys i0 and i1 mixed by f.
struct KeyPosition {
    int i0 = 0;
    int i1 = 0;
    float f = 0.0f;
};

// A time split into whole frames and the fraction. Times the samplers cannot wrap (below 0,
// NaN, infinite) count as 0; from 2^31 frames on the fraction is lost anyway, and the whole
// part is taken modulo 2^31 so it is never converted out of range.
struct SplitTime {
    std::uint32_t whole = 0;
    float fraction = 0.0f;
};

inline SplitTime splitTime(float time) {
    if (time > 0.0f && time < 2147483648.0f) {
        const auto whole = static_cast<std::uint32_t>(time);
        return {whole, time - static_cast<float>(whole)};
    }
    if (!(time > 0.0f) || !std::isfinite(time)) return {};
    return {static_cast<std::uint32_t>(std::fmod(static_cast<double>(time), 2147483648.0)), 0.0f};
}

inline KeyPosition perFramePosition(int count, float time) {
    if (count < 2) return {};
    const SplitTime t = splitTime(time);
    const int i0 = static_cast<int>(t.whole % static_cast<std::uint32_t>(count - 1));
    return {i0, i0 + 1, t.fraction};
}

// Where a key-reduced track is sampled; frames must be strictly increasing. Times before the
// first listed frame take the first key.
inline KeyPosition reducedPosition(std::span<const std::uint16_t> frames, float time) {
    const std::size_t n = frames.size();
    if (n < 2 || frames[n - 1] == 0) return {};
    const SplitTime t = splitTime(time);
    const float wrapped = static_cast<float>(t.whole % frames[n - 1]) + t.fraction;
    const auto above = std::upper_bound(frames.begin(), frames.end(), wrapped,
                                        [](float value, std::uint16_t frame) { return value < frame; });
    const auto k = static_cast<int>(above - frames.begin());
    if (k == 0) return {};
    const float f = (wrapped - frames[k - 1]) / static_cast<float>(frames[k] - frames[k - 1]);
    return {k - 1, k, f};
}

// The value at time; fallback when the track is empty.
template <typename Key>
[[gnu::always_inline]] inline Key samplePerFrame(std::span<const Key> keys, float time, const Key& fallback) {
    if (keys.empty()) return fallback;
    const KeyPosition at = perFramePosition(static_cast<int>(keys.size()), time);
    return interpolateKey(keys[at.i0], keys[at.i1], at.f);
}

// keys and frames have the same length (an empty frame list means a per-frame track).
template <typename Key>
[[gnu::always_inline]] inline Key sampleTrack(std::span<const Key> keys, std::span<const std::uint16_t> frames, float time, const Key& fallback) {
    if (keys.empty()) return fallback;
    if (frames.empty()) return samplePerFrame(keys, time, fallback);
    const KeyPosition at = reducedPosition(frames, time);
    return interpolateKey(keys[at.i0], keys[at.i1], at.f);
}

// How many whole frames a track takes to come back to where it started: n - 1 for a per-frame
// track of n keys, the last listed frame for a listed-frame track, 1 for a track that holds
// one value (fewer than two keys, or a last listed frame of 0). Sampled at whole frames, the
// track repeats with this period.
inline std::uint32_t trackPeriod(std::size_t keyCount, std::span<const std::uint16_t> frames) {
    if (keyCount < 2) return 1;
    if (frames.empty()) return static_cast<std::uint32_t>(std::min<std::size_t>(keyCount - 1, UINT32_MAX));
    return frames.back() != 0 ? frames.back() : 1;
}

// A track holds listed frames only when they pair with the keys and strictly increase.
bool validKeyFrames(std::size_t keyCount, std::span<const std::uint16_t> frames);

}  // namespace Tolm
