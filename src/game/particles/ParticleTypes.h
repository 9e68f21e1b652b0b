#pragma once
// Particle definitions and the live records the manager animates: systems of emitter
// definitions, placed emitter instances, particles and the trail segments they leave.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"

namespace Tolm {
class Image;
}

// A pair of values to draw from: random(first, second) = first + u |second - first|.
struct ParticleRange {
    float first = 0.0f;
    float second = 0.0f;
    friend bool operator==(const ParticleRange&, const ParticleRange&) = default;
};

// Launch directions in the emitter's local frame, radians.
struct ParticleZone {
    float yawFrom = 0.0f;
    float yawTo = 0.0f;
    float pitchFrom = 0.0f;
    float pitchTo = 0.0f;
    friend bool operator==(const ParticleZone&, const ParticleZone&) = default;
};

enum ParticleBlend : int32_t {
    kBlendNone = 0,
    kBlendAlpha = 1,
    kBlendAdditive = 2,
    kBlendMultiply = 3,
    kBlendMultiply2x = 4,
    kBlendComposite = 5,
    kBlendDudv = 6,
};

struct ParticleEmitterDef {
    int32_t quadKind = 0;  // 0 particle, 1 decal, 2 grass, 3 shadowed
    bool glow = false;     // carried by the files only
    Tolm::Image* image = nullptr;  // not owned; filled by whoever loads the system
    int32_t blendMode = kBlendAlpha;
    ParticleRange size{1.0f, 1.0f};
    bool reserved[2] = {false, false};
    bool smoothTrail = false;
    bool addVelocityB = false;
    bool inheritVelocity = false;
    std::vector<ParticleZone> zones;
    ParticleRange burstInterval{0.1f, 0.1f};
    ParticleRange particlesPerBurst{1.0f, 1.0f};
    ParticleRange firstBurstDelay{0.0f, 0.0f};
    float airDrag = 0.5f;  // 0 to 1; 1 or more acts as 1, below 0 (or NaN) as 0
    ParticleRange launchSpeed{5.0f, 5.0f};
    ParticleRange startAngle{0.0f, 0.0f};
    ParticleRange angularSpeed{0.0f, 0.0f};
    float angularBraking = 0.0f;
    float trailLifetime = 0.0f;
    float trailInterval = 0.0f;
    std::vector<float> alphaCurve;
    std::vector<float> sizeCurve;
    std::vector<float> accelCurve[3];
    ParticleRange lifetime{2.0f, 2.0f};
    int32_t deathSpawnEmitter = -1;
    int32_t deathSpawnCount = 0;
    // Velocity relaxation for the current time step; derived, never stored in a file.
    float dragRetention = 0.0f;
    float dragBias = 0.0f;

    // Every stored field (not the image or the derived drag values).
    bool sameDefinition(const ParticleEmitterDef& other) const;
};

struct ParticleSystemDef {
    std::string name;
    std::vector<ParticleEmitterDef> emitters;
    std::vector<float> wind[3];
};

class ParticleManager;

struct ParticleEmitterInstance {
    int32_t systemIndex = -1;
    std::vector<float> burstTimers;
    float cycleClock = 60.0f;
    bool finished = false;
    int32_t id = 0;
    float intensity = 1.0f;
    float speedScale = 1.0f;
    float sizeScale = 1.0f;
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float boxSize[3] = {0.0f, 0.0f, 0.0f};
    Tolm::Matrix34 transform;
    Tolm::Vec3 velocityA;
    Tolm::Vec3 velocityB;
    bool bouncePlane = false;
    float bounceHeight = -0.01f;

    // Binds to the first system of that name and draws each emitter's first-burst delay;
    // false, and nothing changed but the index (-1), when there is none.
    bool bindSystem(const std::string& name, const ParticleManager& manager);
};

struct Particle_Instance {
    Tolm::Vec3 axis;
    Tolm::Vec3 position;
    Tolm::Vec3 velocity;
    float remainingLife = 0.0f;
    float totalLife = 0.0f;
    float angle = 0.0f;
    float angularSpeed = 0.0f;
    float trailTimer = 0.0f;
    float sizeFactor = 0.0f;
    uint16_t instanceIndex = 0;
    uint8_t systemIndex = 0;
    uint8_t emitterIndex = 0;
    uint32_t birthUpdate = 0;  // the update whose particle pass spawned it; 0 for bursts
};

struct ParticleTrailSegment {
    Tolm::Vec3 axis;
    Tolm::Vec3 position;
    float angle = 0.0f;
    float remainingLife = 0.0f;
    float alpha = 0.0f;
    float size = 0.0f;
    uint16_t instanceIndex = 0;
    uint8_t systemIndex = 0;
    uint8_t emitterIndex = 0;
};

// Samples a curve at the particle's age fraction 1 - remaining / total; an empty curve gives
// the default and a one-sample curve its sample.
float sampleParticleCurve(const std::vector<float>& curve, float remaining, float total, float fallback);
// Three curves sampled together, the x curve's length deciding (see the .cpp).
Tolm::Vec3 sampleParticleCurves(const std::vector<float> (&curves)[3], float remaining, float total, float fallback);
