#pragma once
// Sampling of animation key tracks at a time in frames. A track is either one key per frame
// from frame 0 (looping every n - 1 frames, the last key closing the loop) or keys at listed,
// strictly increasing frame numbers (looping every last-listed-frame frames). Times below 0,
// NaN and infinities count as 0.
#include <cstdint>
#include <span>

#include "engine/math/Transform.h"
#include "engine/math/Vector.h"

namespace Tolm {

// Interpolation of a key pair by f; quaternions take the shorter way (f negated when the
// keys' dot product is negative) and are not normalised.
Vec3 interpolateKey(const Vec3& a, const Vec3& b, float f);
float interpolateKey(float a, float b, float f);
Vec4 interpolateKey(const Vec4& a, const Vec4& b, float f);
Quat interpolateKey(const Quat& a, const Quat& b, float f);

// Where a per-frame track of count keys is sampled: keys i0 and i1 mixed by f.
struct KeyPosition {
    int i0 = 0;
    int i1 = 0;
    float f = 0.0f;
};
KeyPosition perFramePosition(int count, float time);
// Where a key-reduced track is sampled; frames must be strictly increasing. Times before the
// first listed frame take the first key.
KeyPosition reducedPosition(std::span<const std::uint16_t> frames, float time);

// The value at time; fallback when the track is empty.
template <typename Key>
Key samplePerFrame(std::span<const Key> keys, float time, const Key& fallback) {
    if (keys.empty()) return fallback;
    const KeyPosition at = perFramePosition(static_cast<int>(keys.size()), time);
    return interpolateKey(keys[at.i0], keys[at.i1], at.f);
}

// keys and frames have the same length (an empty frame list means a per-frame track).
template <typename Key>
Key sampleTrack(std::span<const Key> keys, std::span<const std::uint16_t> frames, float time, const Key& fallback) {
    if (keys.empty()) return fallback;
    if (frames.empty()) return samplePerFrame(keys, time, fallback);
    const KeyPosition at = reducedPosition(frames, time);
    return interpolateKey(keys[at.i0], keys[at.i1], at.f);
}

// A track holds listed frames only when they pair with the keys and strictly increase.
bool validKeyFrames(std::size_t keyCount, std::span<const std::uint16_t> frames);

}  // namespace Tolm
