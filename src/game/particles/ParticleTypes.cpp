/*
 * Reads particle curves at a particle's age and compares emitter definitions. The age fraction is
 * spread over the whole curve, so the number of samples sets its detail and not its duration. The
 * three-axis version works out one index and weight for all axes and hands an axis of another
 * length to the single-curve version.
 */
#include "game/particles/ParticleTypes.h"

namespace {

float sampleOrDefault(const std::vector<float>& curve, size_t index, float fallback) {
    if (curve.empty()) return fallback;
    // An index past the end takes the last sample, so a shorter y or z curve holds its final
    // value.
    return curve[index < curve.size() ? index : curve.size() - 1];
}

}  // namespace

float sampleParticleCurve(const std::vector<float>& curve, float remaining, float total, float fallback) {
    const size_t n = curve.size();
    if (n == 0) return fallback;
    if (n == 1) return curve[0];
    const float s = 1.0f - remaining / total;
    if (!(s > 0.0f)) return curve[0];  // NaN from a zero total reads the first sample
    if (s >= 1.0f) return curve[n - 1];
    // With 3 samples and 0.5 left of 2, s = 0.75, x = 1.5, i = 1 and w = 0.5: halfway between
    // curve[1] and curve[2]. s is below 1 here, which keeps i + 1 inside the curve.
    const float x = s * static_cast<float>(n - 1);
    const size_t i = static_cast<size_t>(x);
    const float w = x - static_cast<float>(i);
    return curve[i] * (1.0f - w) + curve[i + 1] * w;
}

Tolm::Vec3 sampleParticleCurves(const std::vector<float> (&curves)[3], float remaining, float total,
                                float fallback) {
    const std::vector<float>& cx = curves[0];
    const size_t n = cx.size();
    if (n == 0) return {fallback, fallback, curves[2].empty() ? fallback : curves[2][0]};
    const float s = 1.0f - remaining / total;
    if (n == 1 || !(s > 0.0f))
        return {cx[0], sampleOrDefault(curves[1], 0, fallback), sampleOrDefault(curves[2], 0, fallback)};
    // The end is handled apart because the blend below would read cx[n], one past the last sample.
    if (s >= 1.0f) {
        return {cx[n - 1], sampleOrDefault(curves[1], n - 1, fallback), sampleOrDefault(curves[2], n - 1, fallback)};
    }
    const float x = s * static_cast<float>(n - 1);
    const size_t i = static_cast<size_t>(x);
    const float w = x - static_cast<float>(i);
    Tolm::Vec3 out;
    out.x = cx[i] * (1.0f - w) + cx[i + 1] * w;
    // y and z are expected to match x in length; a differing curve is sampled on its own
    // rather than read past its end.
    for (int axis = 1; axis < 3; ++axis) {
        const std::vector<float>& c = curves[axis];
        // The shared i and w fit a curve only when it has n samples.
        out[axis] = c.size() == n ? c[i] * (1.0f - w) + c[i + 1] * w
                                  : sampleParticleCurve(c, remaining, total, fallback);
    }
    return out;
}

// Floats are compared exactly, without a tolerance, and a NaN in a compared field makes a
// definition differ even from itself. The list is written by hand: a new stored field must be
// added here, or two definitions that differ only in it count as equal.
bool ParticleEmitterDef::sameDefinition(const ParticleEmitterDef& o) const {
    return quadKind == o.quadKind && glow == o.glow && blendMode == o.blendMode && size == o.size &&
           reserved[0] == o.reserved[0] && reserved[1] == o.reserved[1] && smoothTrail == o.smoothTrail &&
           addVelocityB == o.addVelocityB && inheritVelocity == o.inheritVelocity && zones == o.zones &&
           burstInterval == o.burstInterval && particlesPerBurst == o.particlesPerBurst &&
           firstBurstDelay == o.firstBurstDelay && airDrag == o.airDrag && launchSpeed == o.launchSpeed &&
           startAngle == o.startAngle && angularSpeed == o.angularSpeed && angularBraking == o.angularBraking &&
           trailLifetime == o.trailLifetime && trailInterval == o.trailInterval && alphaCurve == o.alphaCurve &&
           sizeCurve == o.sizeCurve && accelCurve[0] == o.accelCurve[0] && accelCurve[1] == o.accelCurve[1] &&
           accelCurve[2] == o.accelCurve[2] && lifetime == o.lifetime && deathSpawnEmitter == o.deathSpawnEmitter &&
           deathSpawnCount == o.deathSpawnCount;
}
