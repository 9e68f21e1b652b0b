/*
 * Keeps the particle systems, their running instances, and the live particles and trail segments,
 * and moves them all on by one time step. An update ages the trails, advances the particles, then
 * fires bursts and drops finished instances. Live records fill the front of their arrays, and a
 * removal moves the last one into the gap. Particles, trails and held-back spawns name their
 * system and instance by index, so whatever moves or removes one of those must also correct these
 * records.
 */
#include "game/particles/ParticleManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/math/Random.h"

namespace {

float random(const ParticleRange& range) { return Tolm::randomRange(range.first, range.second); }

constexpr uint32_t kMaxInstanceIndex = 65535;

// Drag is a share of the velocity difference to the air lost per second, so only 0 to 1 has a
// meaning; files may hold any number. Past 1 the base of the retention's power turns negative
// and a fractional time step makes it NaN, so 1 or more stops the particle in the air as 1 does;
// below 0 (or NaN) the particle flies on as with no drag.
double usableDrag(float drag) {
    if (!(drag > 0.0f)) return 0.0;
    return drag < 1.0f ? static_cast<double>(drag) : 1.0;
}

}  // namespace

// The system must have been added to the manager before. Binding sizes one burst timer per emitter
// and draws its first delay. If the name is not found, the index becomes -1, which emitBursts
// takes as nothing to emit.
bool ParticleEmitterInstance::bindSystem(const std::string& name, const ParticleManager& manager) {
    const std::vector<ParticleSystemDef>& systems = manager.systems();
    for (size_t s = 0; s < systems.size(); ++s) {
        if (systems[s].name != name) continue;
        systemIndex = static_cast<int32_t>(s);
        const std::vector<ParticleEmitterDef>& emitters = systems[s].emitters;
        burstTimers.resize(emitters.size());
        for (size_t k = 0; k < emitters.size(); ++k) burstTimers[k] = random(emitters[k].firstBurstDelay);
        return true;
    }
    systemIndex = -1;
    return false;
}

ParticleManager::ParticleManager(int32_t particleCap) : particleCap_(particleCap) { clear(); }

bool ParticleManager::addSystem(const ParticleSystemDef& system) {
    // Names must stay unique because binding and removal look a system up by name and take the
    // first match.
    for (const ParticleSystemDef& existing : systems_)
        if (existing.name == system.name) return false;
    systems_.push_back(system);
    // A new system's drag cache is filled on the next update whatever its step.
    lastTimeStep_ = -1.0f;
    return true;
}

bool ParticleManager::addInstance(const ParticleEmitterInstance& instance) {
    if (findInstance(instance.id) != nullptr) return false;
    instances_.push_back(instance);
    return true;
}

ParticleEmitterInstance* ParticleManager::findInstance(int32_t id) {
    for (ParticleEmitterInstance& instance : instances_)
        if (!instance.finished && instance.id == id) return &instance;
    return nullptr;
}

bool ParticleManager::stopInstance(int32_t id) {
    ParticleEmitterInstance* instance = findInstance(id);
    if (instance == nullptr) return false;
    // Only a mark: the slot stays until retireInstances finds no particle, trail or held-back
    // spawn naming it, because live particles still need its transform, colour and scales.
    instance->finished = true;
    return true;
}

void ParticleManager::clear() {
    // The systems stay loaded. Setting the live counts to 0 is enough to drop the particles and
    // trails; their arrays are kept for reuse.
    instances_.clear();
    liveParticles_ = 0;
    liveTrails_ = 0;
    deferred_.clear();
    wind_ = {};
    lastTimeStep_ = -1.0f;
}

void ParticleManager::removeParticleAt(int32_t i) {
    // The last live particle takes the freed slot, so the order is not kept and a loop must look
    // at index i again instead of stepping on.
    particles_[static_cast<size_t>(i)] = particles_[static_cast<size_t>(liveParticles_ - 1)];
    --liveParticles_;
}

void ParticleManager::removeTrailAt(int32_t i) {
    trails_[static_cast<size_t>(i)] = trails_[static_cast<size_t>(liveTrails_ - 1)];
    --liveTrails_;
}

// Callers must first make sure that no particle, trail or held-back spawn names slot j. The last
// instance then moves into j and its records are renamed: with 5 instances and j 1, those naming 4
// name 1 afterwards.
void ParticleManager::removeInstanceSlot(size_t j) {
    const size_t last = instances_.size() - 1;
    // Nothing can name an instance past the record's 16 bits (spawning refuses it).
    if (last <= kMaxInstanceIndex) {
        const uint16_t from = static_cast<uint16_t>(last);
        const uint16_t to = static_cast<uint16_t>(j);
        for (int32_t i = 0; i < liveParticles_; ++i)
            if (particles_[static_cast<size_t>(i)].instanceIndex == from) particles_[static_cast<size_t>(i)].instanceIndex = to;
        for (int32_t i = 0; i < liveTrails_; ++i)
            if (trails_[static_cast<size_t>(i)].instanceIndex == from) trails_[static_cast<size_t>(i)].instanceIndex = to;
        for (DeferredSpawn& spawn : deferred_)
            if (spawn.instanceIndex == from) spawn.instanceIndex = to;
    }
    // When j is the last slot the move is skipped, as it would move the instance onto itself.
    if (j != last) instances_[j] = std::move(instances_[last]);
    instances_.pop_back();
}

bool ParticleManager::removeSystem(const std::string& name) {
    size_t s = 0;
    while (s < systems_.size() && systems_[s].name != name) ++s;
    if (s == systems_.size()) return false;

    // The system's particles, trails and held-back spawns go before its instances, so that none of
    // them is left behind when the instance slots are renumbered.
    for (int32_t i = 0; i < liveParticles_;) {
        if (particles_[static_cast<size_t>(i)].systemIndex == s) removeParticleAt(i);
        else ++i;
    }
    for (int32_t i = 0; i < liveTrails_;) {
        if (trails_[static_cast<size_t>(i)].systemIndex == s) removeTrailAt(i);
        else ++i;
    }
    std::erase_if(deferred_, [s](const DeferredSpawn& spawn) { return spawn.systemIndex == s; });
    for (size_t j = 0; j < instances_.size();) {
        // After a removal j stays put, because another instance may have moved into this slot.
        if (instances_[j].systemIndex == static_cast<int32_t>(s)) {
            removeInstanceSlot(j);
            Tolm::printLine("DELETE PARTICUL 2");
        } else {
            ++j;
        }
    }
    // Erasing the system moves the later ones down by one, so with system 1 gone, 2 becomes 1 and
    // 3 becomes 2 in each record. Unbound instances hold -1 and are not touched.
    for (int32_t i = 0; i < liveParticles_; ++i)
        if (particles_[static_cast<size_t>(i)].systemIndex > s) --particles_[static_cast<size_t>(i)].systemIndex;
    for (int32_t i = 0; i < liveTrails_; ++i)
        if (trails_[static_cast<size_t>(i)].systemIndex > s) --trails_[static_cast<size_t>(i)].systemIndex;
    for (DeferredSpawn& spawn : deferred_)
        if (spawn.systemIndex > s) --spawn.systemIndex;
    for (ParticleEmitterInstance& instance : instances_)
        if (instance.systemIndex > static_cast<int32_t>(s)) --instance.systemIndex;
    systems_.erase(systems_.begin() + static_cast<std::ptrdiff_t>(s));
    return true;
}

void ParticleManager::refreshDragCache(float dt) {
    // The powers and tangents below depend on the step, so they are worked out again only when it
    // changes. The -1 set elsewhere differs from any step of 0 or more and forces the work.
    if (std::fabs(dt - lastTimeStep_) <= 0.00001f) return;
    // In double precision throughout: in single precision k pi - pi/2 rounds past pi/2 when k
    // is 1, and a particle without drag would take the air's velocity at once.
    constexpr double kPi = 3.14159265358979323846;
    for (ParticleSystemDef& system : systems_) {
        for (ParticleEmitterDef& emitter : system.emitters) {
            // The drag is a loss per second, so the kept share is raised to the step: drag 0.75
            // over half a second keeps 0.25 to the power 0.5, which is 0.5. Two half steps then
            // keep as much as one whole step.
            const double k = std::pow(1.0 - usableDrag(emitter.airDrag), static_cast<double>(dt));
            emitter.dragRetention = static_cast<float>(k);
            // A retention of 0 would divide by zero below. prepareSteps then marks the emitter
            // toAir, and the bias is not used.
            if (k != 0.0) {
                const double kPiValue = k * kPi;
                // For k above 0 and up to 1, atan undoes tan, so with dragBias_ at 0 the factor is
                // about 1. Another bias shifts the kept share k * f, which still stays between 0
                // and 1.
                const double f = (std::atan(std::tan(kPiValue - kPi / 2) + dragBias_) + kPi / 2) / kPiValue;
                emitter.dragBias = static_cast<float>(f);
            }
        }
    }
    lastTimeStep_ = dt;
}

void ParticleManager::prepareSteps(float dt) {
    // Rebuilt each update because the steps hold pointers into the systems' emitters and curves,
    // which adding or removing a system can move. The systems must not change while the particles
    // advance.
    emitterSteps_.clear();
    systemFirstStep_.clear();
    for (const ParticleSystemDef& system : systems_) {
        // The steps of all systems lie in one list. With systems of 2 and 3 emitters the first
        // steps are 0 and 2, so emitter 2 of system 1 uses step 4.
        systemFirstStep_.push_back(static_cast<uint32_t>(emitterSteps_.size()));
        for (const ParticleEmitterDef& e : system.emitters) {
            EmitterStep step;
            step.def = &e;
            step.kept = e.dragRetention * e.dragBias;
            step.toAir = e.dragRetention == 0.0f;
            step.trails = e.trailLifetime > 0.0f;
            const size_t n = e.accelCurve[0].size();
            // Three curves of the same length, at least 2, can share one position and weight in
            // the particle loop. Other shapes go through sampleParticleCurves.
            step.evenCurves = n >= 2 && e.accelCurve[1].size() == n && e.accelCurve[2].size() == n;
            for (int axis = 0; axis < 3; ++axis) step.accel[axis] = e.accelCurve[axis].data();
            step.accelCount = n;
            step.braking = e.angularBraking * dt;
            emitterSteps_.push_back(step);
        }
    }
    // The cycle clocks move only with the bursts, after the particles, so the air is fixed here.
    instanceSteps_.resize(instances_.size());
    for (size_t j = 0; j < instances_.size(); ++j) {
        const ParticleEmitterInstance& instance = instances_[j];
        InstanceStep& step = instanceSteps_[j];
        step.air = wind_;
        if (instance.systemIndex >= 0 && static_cast<size_t>(instance.systemIndex) < systems_.size())
            step.air += sampleParticleCurves(systems_[static_cast<size_t>(instance.systemIndex)].wind,
                                             instance.cycleClock, 60.0f, 0.0f);
        step.bounce = instance.bouncePlane;
        step.bounceHeight = instance.bounceHeight;
    }
}

// The drag values must be current before the particles use them. Trails age first, so a segment
// left in this update keeps its full life until the next one. Bursts come last, after the
// movement.
void ParticleManager::update(float dt) {
    refreshDragCache(dt);

    for (int32_t i = 0; i < liveTrails_;) {
        ParticleTrailSegment& segment = trails_[static_cast<size_t>(i)];
        segment.remainingLife -= dt;
        if (segment.remainingLife < 0.0f) removeTrailAt(i);
        else ++i;
    }

    advanceParticles(dt);
    retireInstances(dt);
    newbornsGone_ = 0;
}

void ParticleManager::advanceParticles(float dt) {
    ++updateSerial_;
    if (updateSerial_ == 0) ++updateSerial_;  // 0 marks particles from bursts
    // Stamps what is spawned from here to the end of the loop as born in this update.
    spawnSerial_ = updateSerial_;

    // Children held back from the previous update join now and advance with the rest.
    deferredNext_.swap(deferred_);
    deferred_.clear();
    for (const DeferredSpawn& spawn : deferredNext_) {
        // The children take their orientation from the instance as it is now, but the position
        // from where the parent died. Those beyond the room left are dropped, not held back again.
        Tolm::Matrix34 transform = instances_[spawn.instanceIndex].transform;
        transform.setTranslation(spawn.position);
        const int32_t count = std::min(spawn.count, roomLeft());
        for (int32_t n = 0; n < count; ++n)
            spawnParticle(transform, spawn.instanceIndex, spawn.systemIndex, spawn.emitterIndex, spawn.velocity);
    }
    deferredNext_.clear();

    prepareSteps(dt);
    // liveParticles_ is read anew each round, so children of particles dying in this loop are
    // appended and advance in this same update. The death of such a newborn is therefore deferred:
    // emitters that spawn each other with no lifetime would otherwise keep the loop from ending.
    for (int32_t i = 0; i < liveParticles_;) {
        Particle_Instance& p = particles_[static_cast<size_t>(i)];
        const EmitterStep& step = emitterSteps_[systemFirstStep_[p.systemIndex] + p.emitterIndex];
        p.trailTimer -= dt;
        if (step.trails && p.trailTimer <= 0.0f && liveTrails_ < kParticleTrailCap) appendTrailSegment(p);

        Tolm::Vec3 accel;
        if (step.evenCurves) {
            const float* const* curves = step.accel;
            const size_t n = step.accelCount;
            const float s = 1.0f - p.remainingLife / p.totalLife;
            // The negated test also catches NaN from a total life of 0, and uses the first key.
            if (!(s > 0.0f)) {
                accel = {curves[0][0], curves[1][0], curves[2][0]};
            } else if (s >= 1.0f) {
                // Handled apart because key k + 1 would lie past the end of the curve.
                accel = {curves[0][n - 1], curves[1][n - 1], curves[2][n - 1]};
            } else {
                // With 5 keys and s at 0.6, x is 2.4: k is 2, w is 0.4, and the result is 0.6 of
                // key 2 plus 0.4 of key 3.
                const float x = s * static_cast<float>(n - 1);
                const size_t k = static_cast<size_t>(x);
                const float w = x - static_cast<float>(k);
                accel = {curves[0][k] * (1.0f - w) + curves[0][k + 1] * w,
                         curves[1][k] * (1.0f - w) + curves[1][k + 1] * w,
                         curves[2][k] * (1.0f - w) + curves[2][k + 1] * w};
            }
        } else {
            accel = sampleParticleCurves(step.def->accelCurve, p.remainingLife, p.totalLife, 0.0f);
        }
        // Acceleration comes before the drag, so the drag also acts on what was gained in this
        // step.
        p.velocity += accel * dt;
        const InstanceStep& instance = instanceSteps_[p.instanceIndex];
        if (step.toAir) p.velocity = instance.air;
        else p.velocity = instance.air + (p.velocity - instance.air) * step.kept;

        const float braking = step.braking;
        // Braking pulls the spin towards 0 from either side and stops there: 0.2 braked by 0.3
        // gives 0, not a turn the other way.
        if (p.angularSpeed >= 0.0f) p.angularSpeed = std::max(0.0f, p.angularSpeed - braking);
        else p.angularSpeed = std::min(0.0f, p.angularSpeed + braking);
        p.angle += dt * p.angularSpeed;
        p.position += p.velocity * dt;
        p.remainingLife -= dt;

        if (instance.bounce && p.position.z <= instance.bounceHeight) {
            // Mirrors the depth below the plane: at height 0, z -0.2 becomes 0.2. The vertical
            // speed is turned round and halved, so -4 becomes 2; the sideways speed is kept.
            p.position.z = instance.bounceHeight - (p.position.z - instance.bounceHeight);
            p.velocity.z *= -0.5f;
        }

        if (p.remainingLife < 0.0f) {
            // At the cap a death has no room for children, but the particle still goes: kept, it
            // would hold its place, and at the cap nothing else could ever die or be born.
            const bool newborn = particles_[static_cast<size_t>(i)].birthUpdate == updateSerial_;
            // The particle is looked up by index again because spawning children can reallocate
            // the array and leave the reference p dangling. It must not be used past this call.
            if (roomLeft() > 0) spawnDeathChildren(particles_[static_cast<size_t>(i)], newborn);
            if (newborn) ++newbornsGone_;
            // i stays, since the particle moved into this slot, perhaps a child just born, has yet
            // to advance.
            removeParticleAt(i);
        } else {
            ++i;
        }
    }
    spawnSerial_ = 0;
}

void ParticleManager::spawnDeathChildren(const Particle_Instance& parent, bool defer) {
    const ParticleEmitterDef& emitter = systems_[parent.systemIndex].emitters[parent.emitterIndex];
    const int32_t target = emitter.deathSpawnEmitter;
    const size_t emitterCount = systems_[parent.systemIndex].emitters.size();
    // The target may be the same emitter or another one of this system; -1 or a count of 0 means
    // the particle leaves no children.
    if (target < 0 || static_cast<size_t>(target) >= emitterCount || emitter.deathSpawnCount <= 0) return;
    const Tolm::Vec3 velocity = emitter.inheritVelocity ? parent.velocity : Tolm::Vec3{};
    if (defer) {
        // Everything needed is copied, because the parent's slot is given away right after this
        // call.
        deferred_.push_back({parent.position, velocity, emitter.deathSpawnCount, parent.instanceIndex,
                             parent.systemIndex, target});
        return;
    }
    Tolm::Matrix34 transform = instances_[parent.instanceIndex].transform;
    transform.setTranslation(parent.position);
    // spawnParticle may grow the array, so the parent's fields were copied above.
    const uint16_t instanceIndex = parent.instanceIndex;
    const uint8_t systemIndex = parent.systemIndex;
    const int32_t count = std::min(emitter.deathSpawnCount, roomLeft());
    for (int32_t n = 0; n < count; ++n) spawnParticle(transform, instanceIndex, systemIndex, target, velocity);
}

void ParticleManager::retireInstances(float dt) {
    // References are counted only when some instance is finished, which spares the passes over all
    // particles and trails in other updates.
    bool anyFinished = false;
    for (const ParticleEmitterInstance& instance : instances_) anyFinished |= instance.finished;
    instanceRefs_.assign(anyFinished ? instances_.size() : 0, 0);
    if (anyFinished) {
        for (int32_t i = 0; i < liveParticles_; ++i) ++instanceRefs_[particles_[static_cast<size_t>(i)].instanceIndex];
        for (int32_t i = 0; i < liveTrails_; ++i) ++instanceRefs_[trails_[static_cast<size_t>(i)].instanceIndex];
        for (const DeferredSpawn& spawn : deferred_) ++instanceRefs_[spawn.instanceIndex];
    }
    for (size_t j = 0; j < instances_.size();) {
        if (!instances_[j].finished) {
            // Bursts add particles to unfinished instances only, so the counts taken above stay
            // right for the finished ones.
            emitBursts(static_cast<int32_t>(j), dt);
            ++j;
        } else if (instanceRefs_[j] != 0) {
            ++j;
        } else {
            // The counts must follow the same move as the slots, and before it, while the size is
            // still the old one. With 3 instances and j 0, the count of slot 2 goes to 0. The
            // moved instance has not been visited yet, so looking at j again gives it its one
            // turn.
            instanceRefs_[j] = instanceRefs_[instances_.size() - 1];
            instanceRefs_.pop_back();
            removeInstanceSlot(j);
        }
    }
}
