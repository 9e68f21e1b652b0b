#include "scene/KeySampling.h"

#include <algorithm>
#include <cmath>

namespace Tolm {

namespace {

// Times the samplers can wrap: finite and not below 0.
double usableTime(float time) { return std::isfinite(time) && time > 0.0f ? static_cast<double>(time) : 0.0; }

}  // namespace

Vec3 interpolateKey(const Vec3& a, const Vec3& b, float f) { return a * (1.0f - f) + b * f; }

float interpolateKey(float a, float b, float f) { return a * (1.0f - f) + b * f; }

Vec4 interpolateKey(const Vec4& a, const Vec4& b, float f) { return a * (1.0f - f) + b * f; }

Quat interpolateKey(const Quat& a, const Quat& b, float f) {
    if (a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < 0.0f) f = -f;
    const float g = 1.0f - std::fabs(f);
    return {a.w * g + b.w * f, a.x * g + b.x * f, a.y * g + b.y * f, a.z * g + b.z * f};
}

KeyPosition perFramePosition(int count, float time) {
    if (count < 2) return {};
    const double t = usableTime(time);
    const double whole = std::floor(t);
    const int i0 = static_cast<int>(std::fmod(whole, static_cast<double>(count - 1)));
    return {i0, i0 + 1, static_cast<float>(t - whole)};
}

KeyPosition reducedPosition(std::span<const std::uint16_t> frames, float time) {
    const std::size_t n = frames.size();
    if (n < 2 || frames[n - 1] == 0) return {};
    const double t = usableTime(time);
    const double whole = std::floor(t);
    const double wrapped = t - whole + std::fmod(whole, static_cast<double>(frames[n - 1]));
    const auto above = std::upper_bound(frames.begin(), frames.end(), wrapped,
                                        [](double value, std::uint16_t frame) { return value < frame; });
    const auto k = static_cast<int>(above - frames.begin());
    if (k == 0) return {};
    const double f = (wrapped - frames[k - 1]) / static_cast<double>(frames[k] - frames[k - 1]);
    return {k - 1, k, static_cast<float>(f)};
}

bool validKeyFrames(std::size_t keyCount, std::span<const std::uint16_t> frames) {
    if (frames.empty()) return true;
    if (frames.size() != keyCount) return false;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i] <= frames[i - 1]) return false;
    }
    return true;
}

}  // namespace Tolm
