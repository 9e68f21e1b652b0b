/*
 * Measures how well interpolation between two kept frames reproduces the samples between them.
 * interpolate builds the candidate value, error compares it with the stored sample, and spanWithin
 * applies both across a whole gap. The samples are borrowed, not copied, and read as consecutive
 * groups of one, three or four floats.
 */
#include "loader/reduce/KeyFit.h"

#include <algorithm>
#include <cmath>

namespace Tolm {

int keyComponents(KeyChannel channel) {
    switch (channel) {
        case KeyChannel::Scale: return 1;
        case KeyChannel::Translation: return 3;
        case KeyChannel::Rotation: return 4;
    }
    // Reached only by a value outside the enumeration; a non-zero count keeps divisions by it
    // defined.
    return 1;
}

KeyFit::KeyFit(KeyChannel channel, const float* samples, int frames, int node, const KeyWeights* weights)
    : channel_(channel), samples_(samples), frames_(frames), components_(keyComponents(channel)),
      weighted_(weights != nullptr) {
    // A node without a row still uses the weighted error formulas, since weighted_ is already set;
    // its weight is then 1.
    if (weights != nullptr && node >= 0 && static_cast<std::size_t>(node) < weights->size())
        weights_ = &(*weights)[static_cast<std::size_t>(node)];
}

float KeyFit::weight(int frame) const {
    if (weights_ == nullptr || frame < 0 || static_cast<std::size_t>(frame) >= weights_->size()) return 1.0f;
    return (*weights_)[static_cast<std::size_t>(frame)];
}

void KeyFit::interpolate(int lo, int hi, int f, float out[kMaxComponents]) const {
    // hi must be greater than lo, or this divides by zero. With lo 10 and hi 14, frame 11 gives t
    // = 0.25.
    const float t = static_cast<float>(f - lo) / static_cast<float>(hi - lo);
    const float* a = sample(lo);
    const float* b = sample(hi);
    if (channel_ != KeyChannel::Rotation) {
        for (int c = 0; c < components_; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
        return;
    }
    // Quaternions q and -q are the same rotation: take the short way round.
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    float lengthSquared = 0.0f;
    for (int c = 0; c < 4; ++c) {
        out[c] = a[c] + (sign * b[c] - a[c]) * t;
        lengthSquared += out[c] * out[c];
    }
    // Blending unit quaternions shortens them (to about 0.707 halfway between two at right
    // angles), so the result is scaled back to length 1. A zero result is left alone.
    if (lengthSquared > 0.0f) {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        for (int c = 0; c < 4; ++c) out[c] *= inverse;
    }
}

float KeyFit::error(int f, const float value[kMaxComponents], int weightFrame) const {
    const float* v = sample(f);
    switch (channel_) {
        case KeyChannel::Scale: {
            const float e = std::fabs(value[0] - v[0]);
            return weighted_ ? e * weight(weightFrame) : e;
        }
        case KeyChannel::Translation: {
            const float dx = value[0] - v[0], dy = value[1] - v[1], dz = value[2] - v[2];
            // No weight multiplies this distance: an offset of (3, 4, 0) gives 5 here and 4 in the
            // unweighted form below.
            if (weighted_) return std::sqrt(dx * dx + dy * dy + dz * dz);
            return std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)});
        }
        case KeyChannel::Rotation: {
            if (weighted_) {
                // The angle 2 acos(|r . v|) between the two rotations, computed as
                // 4 atan2(|r - v|, |r + v|) (v on r's side), which stays exact for the small
                // angles a tolerance is made of where acos near 1 loses most of its digits.
                const float dot = value[0] * v[0] + value[1] * v[1] + value[2] * v[2] + value[3] * v[3];
                const float side = dot < 0.0f ? -1.0f : 1.0f;
                float apart = 0.0f, together = 0.0f;
                for (int c = 0; c < 4; ++c) {
                    const float d = value[c] - side * v[c], s = value[c] + side * v[c];
                    apart += d * d;
                    together += s * s;
                }
                // For unit quaternions an angle A apart the two lengths are 2 sin(A/4) and 2
                // cos(A/4), hence the factor 4. With a radius as the weight the angle becomes an
                // arc length: 0.01 at weight 200 gives 2.
                return 4.0f * std::atan2(std::sqrt(apart), std::sqrt(together)) * weight(weightFrame);
            }
            float e = 0.0f;
            for (int c = 0; c < 4; ++c) e = std::max(e, std::fabs(value[c] - v[c]));
            return e;
        }
    }
    return 0.0f;
}

bool KeyFit::spanWithin(int lo, int hi, float tolerance) const {
    float value[kMaxComponents];
    // Neighbouring key frames have nothing between them and always pass; an error equal to the
    // tolerance passes too.
    for (int f = lo + 1; f < hi; ++f) {
        interpolate(lo, hi, f, value);
        if (error(f, value) > tolerance) return false;
    }
    return true;
}

}  // namespace Tolm
