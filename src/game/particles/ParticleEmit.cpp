// Bursts, spawning and trail segments of the particle manager.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "game/particles/ParticleManager.h"

namespace {

// Callers take the result as a share from 0 to 1: less 0.5 it centres an offset in the box, and
// times the total zone area it picks a zone.
float uniform() { return static_cast<float>(Tolm::randomInt()) / 32767.0f; }
float random(const ParticleRange& range) { return Tolm::randomRange(range.first, range.second); }

// The particles of one burst: the wanted count (after every factor) truncated, one more when
// its fraction exceeds the fresh draw u, and never more than the room left under the cap.
// Counts come from files, so they may be huge or not numbers at all.
int32_t particlesOfBurst(float wanted, float u, int32_t room) {
    // The negated test also turns a NaN count into no particles.
    if (!(wanted > 0.0f) || room <= 0) return 0;
    // Compared before the cast, because converting a float too large for int32_t is undefined.
    if (wanted >= static_cast<float>(room)) return room;
    int32_t n = static_cast<int32_t>(wanted);
    // Wanted 2.7 gives 3 when u is 0.5 and 2 when u is 0.8, so small fractional counts still
    // average out over many bursts instead of being lost.
    if (wanted - static_cast<float>(n) > u) ++n;
    return std::min(n, room);
}

// These factors are shared by all managers. A new density or quality acts on later bursts only;
// live particles stay.
float gDensity = 1.0f;
float gQuality = 1.0f;
float gSquaredValue = 0.0f;

}  // namespace

void setParticleDensity(float factor) { gDensity = factor; }
float particleDensity() { return gDensity; }
void setParticleQualityScale(float factor) { gQuality = factor; }
// Only the square is kept, so the sign is lost: -3 reads back as 9.
void setSquaredParticleValue(float value) { gSquaredValue = value * value; }
float squaredParticleValue() { return gSquaredValue; }

// Counts down each emitter's timer and fires at most one burst per emitter and call.
// retireInstances calls it for unfinished instances after the particles have moved, so what is
// born here first advances in the next update.
void ParticleManager::emitBursts(int32_t instanceIndex, float dt) {
    ParticleEmitterInstance& instance = instances_[static_cast<size_t>(instanceIndex)];
    // An instance whose system was not found has nothing to emit.
    if (instance.systemIndex < 0 || static_cast<size_t>(instance.systemIndex) >= systems_.size()) return;
    const ParticleSystemDef& system = systems_[static_cast<size_t>(instance.systemIndex)];
    // The timers are sized when the instance is bound to a system, so their number need not match
    // the system's emitters; the smaller count keeps both indices in range.
    const size_t emitterCount = std::min(system.emitters.size(), instance.burstTimers.size());
    for (size_t k = 0; k < emitterCount; ++k) {
        const ParticleEmitterDef& emitter = system.emitters[k];
        instance.cycleClock -= dt;
        if (instance.cycleClock < 0.0f) instance.cycleClock += 60.0f;

        float& timer = instance.burstTimers[k];
        timer -= dt;
        // Without room the timer keeps falling, so the burst is overdue and fires once room
        // returns.
        if (!(timer < 0.0f) || roomLeft() <= 0) continue;
        // Added rather than assigned, so the overrun counts towards the next burst: a timer at
        // -0.02 with an interval of 0.5 becomes 0.48. A timer far behind catches up by one burst a
        // call.
        timer += random(emitter.burstInterval);

        const float c = random(emitter.particlesPerBurst) * gDensity * gQuality;
        const float wanted = c * instance.intensity;
        const int32_t n = particlesOfBurst(wanted, uniform(), roomLeft());

        // Passed on as velocity that is added after the launch speed has been scaled.
        Tolm::Vec3 extra;
        if (emitter.inheritVelocity) extra += instance.velocityA;
        if (emitter.addVelocityB) extra += instance.velocityB;

        for (int32_t i = 0; i < n; ++i) {
            Tolm::Vec3 offset;
            // A box size of 4 gives offsets from -2 to 2 about the instance's origin. The
            // instance's transform is applied to the offset afterwards, so the box turns with the
            // instance.
            offset.x = (uniform() - 0.5f) * instance.boxSize[0];
            offset.y = (uniform() - 0.5f) * instance.boxSize[1];
            offset.z = (uniform() - 0.5f) * instance.boxSize[2];
            // The spawn may grow the particle array but never the instance list.
            Tolm::Matrix34 transform = instance.transform;
            transform.setTranslation(instance.transform.transformPoint(offset));
            spawnParticle(transform, instanceIndex, instance.systemIndex, static_cast<int32_t>(k), extra);
        }
    }
}

// Writes one new particle behind the live ones. It may reallocate particles_, so a caller must not
// use a reference into that array afterwards.
void ParticleManager::spawnParticle(const Tolm::Matrix34& transform, int32_t instanceIndex, int32_t systemIndex,
                                    int32_t emitterIndex, const Tolm::Vec3& extraVelocity) {
    if (roomLeft() <= 0) return;
    // The limits are those of the record's 16-bit and 8-bit index fields. Without them instance
    // 65536 would be stored as 0 and the particle would follow the wrong instance. The error is
    // logged once per manager, not once per particle.
    if (instanceIndex < 0 || instanceIndex > 65535 || systemIndex < 0 || systemIndex > 255 || emitterIndex < 0 ||
        emitterIndex > 255) {
        if (!reportedIndexOverflow_) {
            Tolm::logError(Tolm::engineLog, "Za maly rozmiar id w Particle_Instance\n");
            reportedIndexOverflow_ = true;
        }
        return;
    }
    // Indices that fit the record but name nothing are a caller's slip; there is nothing to spawn.
    if (static_cast<size_t>(instanceIndex) >= instances_.size() || static_cast<size_t>(systemIndex) >= systems_.size() ||
        static_cast<size_t>(emitterIndex) >= systems_[static_cast<size_t>(systemIndex)].emitters.size())
        return;
    const ParticleEmitterDef& emitter =
        systems_[static_cast<size_t>(systemIndex)].emitters[static_cast<size_t>(emitterIndex)];
    const ParticleEmitterInstance& instance = instances_[static_cast<size_t>(instanceIndex)];

    Particle_Instance p;
    p.instanceIndex = static_cast<uint16_t>(instanceIndex);
    p.systemIndex = static_cast<uint8_t>(systemIndex);
    p.emitterIndex = static_cast<uint8_t>(emitterIndex);
    // spawnSerial_ holds the running update's number while particles advance and 0 during bursts.
    // advanceParticles uses this stamp to recognise a particle born in the same update.
    p.birthUpdate = spawnSerial_;
    p.position = transform.translation();
    p.axis = transform.column(2);
    p.totalLife = p.remainingLife = random(emitter.lifetime);

    // Zones are chosen in proportion to their area.
    const ParticleZone* zone = nullptr;
    float total = 0.0f;
    for (const ParticleZone& z : emitter.zones)
        total += std::fabs(z.yawTo - z.yawFrom) * std::fabs(z.pitchTo - z.pitchFrom);
    // With zone areas 1 and 3 the total is 4. A draw of 0.5 gives a pick of 2; taking off 1 leaves
    // 1, taking off 3 gives -2, so the second zone is chosen.
    float pick = uniform() * total;
    for (const ParticleZone& z : emitter.zones) {
        pick -= std::fabs(z.yawTo - z.yawFrom) * std::fabs(z.pitchTo - z.pitchFrom);
        if (pick <= 0.0f) {
            zone = &z;
            break;
        }
    }
    // Rounding can leave a sliver of the pick after the last zone; it belongs to that zone.
    if (zone == nullptr && !emitter.zones.empty()) zone = &emitter.zones.back();

    // Without zones the particle keeps the record's default velocity, size factor and spin, and
    // the extra velocity is not added either.
    if (zone != nullptr) {
        const float yaw = Tolm::randomRange(zone->yawFrom, zone->yawTo);
        const float pitch = Tolm::randomRange(zone->pitchFrom, zone->pitchTo);
        const float speed = random(emitter.launchSpeed);
        // Yaw turns about the local z axis and pitch lifts towards it, in radians: both at 0
        // launch along local x.
        const Tolm::Vec3 local{speed * std::cos(yaw) * std::cos(pitch), speed * std::sin(yaw) * std::cos(pitch),
                               speed * std::sin(pitch)};
        p.velocity = transform.transformVector(local) * instance.speedScale + extraVelocity;
        p.sizeFactor = random(emitter.size);
        p.angularSpeed = random(emitter.angularSpeed);
        p.angle = random(emitter.startAngle);
    }

    // Slots from liveParticles_ up to the array's size are leftovers of dead particles. They are
    // reused first, and the array grows only when there are none.
    if (static_cast<size_t>(liveParticles_) == particles_.size()) particles_.push_back(p);
    else particles_[static_cast<size_t>(liveParticles_)] = p;
    ++liveParticles_;
}

// advanceParticles makes this same test itself from its prepared step data, so a change to the
// trail condition has to be made in both places.
void ParticleManager::emitTrail(Particle_Instance& particle, float dt) {
    particle.trailTimer -= dt;
    const ParticleEmitterDef& emitter = systems_[particle.systemIndex].emitters[particle.emitterIndex];
    if (liveTrails_ < kParticleTrailCap && emitter.trailLifetime > 0.0f && particle.trailTimer <= 0.0f)
        appendTrailSegment(particle);
}

// Callers check the trail cap and that the emitter's trail lifetime is above 0; this method does
// neither. Position, angle, alpha and size are copied as they are now, so the segment stays as it
// was while the particle moves on.
void ParticleManager::appendTrailSegment(Particle_Instance& particle) {
    const ParticleEmitterDef& emitter = systems_[particle.systemIndex].emitters[particle.emitterIndex];
    ParticleTrailSegment segment;
    segment.axis = particle.axis;
    segment.position = particle.position;
    segment.angle = particle.angle;
    segment.remainingLife = emitter.trailLifetime;
    segment.alpha = sampleParticleCurve(emitter.alphaCurve, particle.remainingLife, particle.totalLife, 1.0f);
    segment.size = sampleParticleCurve(emitter.sizeCurve, particle.remainingLife, particle.totalLife, 1.0f) *
                   particle.sizeFactor * instances_[particle.instanceIndex].sizeScale;
    segment.instanceIndex = particle.instanceIndex;
    segment.systemIndex = particle.systemIndex;
    segment.emitterIndex = particle.emitterIndex;
    if (static_cast<size_t>(liveTrails_) == trails_.size()) trails_.push_back(segment);
    else trails_[static_cast<size_t>(liveTrails_)] = segment;
    ++liveTrails_;
    // Added rather than assigned, to keep the rhythm: a timer at -0.01 with an interval of 0.1
    // becomes 0.09.
    particle.trailTimer += emitter.trailInterval;
}
