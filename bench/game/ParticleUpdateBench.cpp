// One particle update against a plain struct-of-arrays loop doing the same integration.
// 10,000 live particles of one system with ten emitters; each emitter has four-sample
// acceleration curves on x, y and z, air drag, angular speed and braking; nothing dies,
// trails or bursts during the measurement.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/Random.h"
#include "game/particles/ParticleManager.h"

namespace {

constexpr int kEmitters = 10;
constexpr int kParticles = 10000;
constexpr float kDt = 0.01f;

// The index k changes the drag and one sample on each axis, so the ten emitters differ: k = 3
// gives a drag of 0.36, a first x sample of 0.3 and a third z sample of -5. The 1e9 burst times
// and the lifetimes from 1e6 up are huge beside the 0.01 step, which keeps the particle count
// constant.
ParticleEmitterDef benchEmitter(int k) {
    ParticleEmitterDef e;
    e.zones = {{0.0f, 6.28f, 0.2f, 1.2f}};
    e.burstInterval = {1e9f, 1e9f};
    e.firstBurstDelay = {1e9f, 1e9f};
    e.airDrag = 0.3f + 0.02f * static_cast<float>(k);
    e.angularSpeed = {-3.0f, 3.0f};
    e.angularBraking = 0.5f;
    e.lifetime = {1e6f, 2e6f};
    const float s = static_cast<float>(k);
    e.accelCurve[0] = {0.1f * s, 0.2f, -0.3f, 0.4f};
    e.accelCurve[1] = {0.5f, -0.1f * s, 0.2f, 0.0f};
    e.accelCurve[2] = {-9.81f, -9.0f, -8.0f + s, -7.0f};
    return e;
}

// Seeding comes before spawning, so both benchmarks start from the same random draws. The system
// has to be added before the instance binds to it by name.
void fillManager(ParticleManager& manager) {
    Tolm::seedRandom(42);
    ParticleSystemDef system;
    system.name = "bench";
    for (int k = 0; k < kEmitters; ++k) system.emitters.push_back(benchEmitter(k));
    manager.addSystem(system);
    ParticleEmitterInstance instance;
    instance.id = 1;
    instance.bindSystem("bench", manager);
    manager.addInstance(instance);
    // Particles go round the emitters: number 23 belongs to emitter 3, and each emitter gets
    // 1,000.
    for (int i = 0; i < kParticles; ++i)
        manager.spawnParticle(Tolm::Matrix34(), 0, 0, i % kEmitters, {});
    manager.update(kDt);  // fills the drag cache
}

void BM_ParticleUpdate(benchmark::State& state) {
    ParticleManager manager;
    fillManager(manager);
    for (auto _ : state) {
        manager.update(kDt);
        benchmark::ClobberMemory();
    }
    // A lost particle would make later updates cheaper while the item count below still assumed
    // all 10,000, so the result is rejected.
    if (manager.particleCount() != kParticles) state.SkipWithError("particles died during the run");
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleUpdate);

// The same particles as plain arrays, grouped by emitter, integrated the same way.
struct SoaParticles {
    // Index i means the same particle in every array, so all of them must grow together.
    std::vector<float> px, py, pz, vx, vy, vz, remaining, total, angle, spin;
    std::vector<int> emitter;
};

// Blends linearly from c[i] to c[i + 1]. With four samples i must be 0 to 2.
float sample4(const std::vector<float>& c, int i, float w) { return c[i] * (1.0f - w) + c[i + 1] * w; }

// Copies the state left by fillManager, then steps only the arrays; the manager stays alive
// because the emitter definitions are still read from it.
void BM_ParticleSoaReference(benchmark::State& state) {
    ParticleManager manager;
    fillManager(manager);
    const ParticleSystemDef& system = manager.systems()[0];
    SoaParticles p;
    for (int i = 0; i < kParticles; ++i) {
        const Particle_Instance& q = manager.particle(i);
        p.px.push_back(q.position.x);
        p.py.push_back(q.position.y);
        p.pz.push_back(q.position.z);
        p.vx.push_back(q.velocity.x);
        p.vy.push_back(q.velocity.y);
        p.vz.push_back(q.velocity.z);
        p.remaining.push_back(q.remainingLife);
        p.total.push_back(q.totalLife);
        p.angle.push_back(q.angle);
        p.spin.push_back(q.angularSpeed);
        p.emitter.push_back(q.emitterIndex);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < p.px.size(); ++i) {
            const ParticleEmitterDef& e = system.emitters[static_cast<size_t>(p.emitter[i])];
            const float s = 1.0f - p.remaining[i] / p.total[i];
            float ax, ay, az;
            // Both ends are handled apart because s = 1 would give k = 3 below, and sample4 would
            // read past the fourth sample.
            if (s <= 0.0f) {
                ax = e.accelCurve[0][0];
                ay = e.accelCurve[1][0];
                az = e.accelCurve[2][0];
            } else if (s >= 1.0f) {
                ax = e.accelCurve[0][3];
                ay = e.accelCurve[1][3];
                az = e.accelCurve[2][3];
            } else {
                // Four samples span three intervals. For s = 0.5, x is 1.5, k is 1 and w is 0.5,
                // so emitter 0 gets an x acceleration halfway between 0.2 and -0.3, which is
                // -0.05.
                const float x = s * 3.0f;
                const int k = static_cast<int>(x);
                const float w = x - static_cast<float>(k);
                ax = sample4(e.accelCurve[0], k, w);
                ay = sample4(e.accelCurve[1], k, w);
                az = sample4(e.accelCurve[2], k, w);
            }
            // The drag values are ready because fillManager ran one update. The factor also damps
            // the acceleration just added.
            const float kept = e.dragRetention * e.dragBias;
            p.vx[i] = (p.vx[i] + ax * kDt) * kept;
            p.vy[i] = (p.vy[i] + ay * kDt) * kept;
            p.vz[i] = (p.vz[i] + az * kDt) * kept;
            const float braking = e.angularBraking * kDt;
            // Braking takes 0.005 a step and stops at zero, so a spin of 0.003 becomes 0 and does
            // not turn to -0.002.
            p.spin[i] = p.spin[i] >= 0.0f ? std::max(0.0f, p.spin[i] - braking) : std::min(0.0f, p.spin[i] + braking);
            p.angle[i] += kDt * p.spin[i];
            // Positions move with the velocity just computed, so this must stay after the velocity
            // step.
            p.px[i] += p.vx[i] * kDt;
            p.py[i] += p.vy[i] * kDt;
            p.pz[i] += p.vz[i] * kDt;
            p.remaining[i] -= kDt;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleSoaReference);

}  // namespace
