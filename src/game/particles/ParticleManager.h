#pragma once
// The particle system of a level (or of the viewer): its systems, the placed emitter
// instances and the particles and trail segments they produce. Main thread only.
//
// Particles and segments live in arrays that keep their storage; removal swaps in the last
// live entry, so a running effect allocates nothing once the arrays have grown.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"
#include "game/particles/ParticleTypes.h"

// One quad as the renderer's 3D quad path takes it.
struct ParticleQuad {
    Tolm::Image* image = nullptr;
    int32_t blendMode = 0;
    Tolm::Vec3 corners[4];
    float colour[4] = {};
    int32_t quadKind = 0;
};

// Where ParticleManager::draw hands its quads: the game passes the image quad drawer, tests a
// recorder.
class ParticleQuadSink {
public:
    virtual ~ParticleQuadSink() = default;
    virtual void drawQuad(const ParticleQuad& quad) = 0;
};

inline constexpr int32_t kParticleCap = 10000000;
inline constexpr int32_t kParticleTrailCap = 10000000;

// The level script's density factor and the tuning file's quality factor; both multiply
// every burst of every manager.
void setParticleDensity(float factor);
float particleDensity();
void setParticleQualityScale(float factor);
// The tuning file's last particle value, kept squared.
void setSquaredParticleValue(float value);
float squaredParticleValue();

class ParticleManager {
public:
    // particleCap: the most particles it ever holds; bursts and death spawns are cut to the room
    // left. The game's managers use kParticleCap, tests and fuzzing a smaller one.
    explicit ParticleManager(int32_t particleCap = kParticleCap);

    // Copies the system in; false (nothing added) when one of that name exists.
    bool addSystem(const ParticleSystemDef& system);
    // Removes the system with its particles, trail segments and instances; false when none
    // has that name.
    bool removeSystem(const std::string& name);

    // Copies the instance in; false when a live instance has the same id.
    bool addInstance(const ParticleEmitterInstance& instance);
    // The first live instance with the id; valid until the next update, addInstance or
    // removeSystem.
    ParticleEmitterInstance* findInstance(int32_t id);
    bool stopInstance(int32_t id);

    // Drops every particle, segment and instance and the wind; systems stay.
    void clear();
    void update(float dt);
    // camera: the camera's world transform, viewing direction in its first column.
    void draw(const Tolm::Matrix34& camera, ParticleQuadSink& sink) const;

    const std::vector<ParticleSystemDef>& systems() const { return systems_; }
    const std::vector<ParticleEmitterInstance>& instances() const { return instances_; }
    int32_t particleCount() const { return liveParticles_; }
    int32_t trailCount() const { return liveTrails_; }
    const Particle_Instance& particle(int32_t i) const { return particles_[static_cast<size_t>(i)]; }
    const ParticleTrailSegment& trail(int32_t i) const { return trails_[static_cast<size_t>(i)]; }
    Tolm::Vec3& wind() { return wind_; }
    float& dragBias() { return dragBias_; }

    void emitBursts(int32_t instanceIndex, float dt);
    void spawnParticle(const Tolm::Matrix34& transform, int32_t instanceIndex, int32_t systemIndex,
                       int32_t emitterIndex, const Tolm::Vec3& extraVelocity);
    void emitTrail(Particle_Instance& particle, float dt);

private:
    // The children of a particle that died in the update that made it; the next update starts
    // by spawning as many as the cap leaves room for, so a chain of short lives takes one step.
    struct DeferredSpawn {
        Tolm::Vec3 position;
        Tolm::Vec3 velocity;
        int32_t count = 0;
        uint16_t instanceIndex = 0;
        uint8_t systemIndex = 0;
        // Whole, so that an index past the record's 8 bits is refused at spawn, not cut to another.
        int32_t emitterIndex = 0;
    };

    // What the particle pass needs of one emitter, gathered once per update so that the
    // per-particle work reads one small record.
    struct EmitterStep {
        const ParticleEmitterDef* def = nullptr;
        float kept = 0.0f;  // k f, the share of the velocity difference to the air kept per step
        bool toAir = false;  // k = 0: the velocity becomes the air's
        bool trails = false;
        bool evenCurves = false;  // the three acceleration curves share a length of 2 or more
        const float* accel[3] = {};  // their samples when they do
        size_t accelCount = 0;
        float braking = 0.0f;
    };
    // The air's velocity and bounce plane of each instance for this update.
    struct InstanceStep {
        Tolm::Vec3 air;
        bool bounce = false;
        float bounceHeight = 0.0f;
    };

    void refreshDragCache(float dt);
    void prepareSteps(float dt);
    // Appends the particle's segment and restarts its trail timer (the checks are the caller's).
    void appendTrailSegment(Particle_Instance& particle);
    void advanceParticles(float dt);
    void spawnDeathChildren(const Particle_Instance& parent, bool defer);
    void retireInstances(float dt);
    // Moves the last instance into slot j, pointing everything that named it there.
    void removeInstanceSlot(size_t j);
    void removeParticleAt(int32_t i);
    // Slots this update may still fill.
    int32_t roomLeft() const { return particleCap_ - liveParticles_ - newbornsGone_; }
    void removeTrailAt(int32_t i);

    std::vector<ParticleSystemDef> systems_;
    std::vector<ParticleEmitterInstance> instances_;
    std::vector<Particle_Instance> particles_;
    int32_t particleCap_;
    int32_t liveParticles_ = 0;
    // Particles born in this update that already died: they keep their slot until the update
    // ends, so that one update never makes more particles than the cap (children dying at once
    // would otherwise free their slots for more children over and over).
    int32_t newbornsGone_ = 0;
    std::vector<ParticleTrailSegment> trails_;
    int32_t liveTrails_ = 0;
    std::vector<DeferredSpawn> deferred_;
    std::vector<DeferredSpawn> deferredNext_;
    std::vector<uint32_t> instanceRefs_;
    std::vector<EmitterStep> emitterSteps_;
    std::vector<uint32_t> systemFirstStep_;
    std::vector<InstanceStep> instanceSteps_;
    float lastTimeStep_ = -1.0f;
    Tolm::Vec3 wind_;
    float dragBias_ = 0.5f;
    uint32_t updateSerial_ = 0;
    uint32_t spawnSerial_ = 0;  // the stamp new particles get: the update in progress, else 0
    bool reportedIndexOverflow_ = false;
};
