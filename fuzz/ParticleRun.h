#pragma once
// A particle system run as a level runs it, for the particle fuzz targets: an effect placed,
// updated for a few steps, drawn, stopped and updated again, never holding more particles than
// the manager's cap.
#include <cstdint>

#include "engine/math/Matrix34.h"
#include "game/particles/ParticleManager.h"

namespace FuzzParticles {

// Far below the game's cap, so that a huge burst costs milliseconds, not seconds.
constexpr int32_t kFuzzParticleCap = 5000;
constexpr float kLevelStep = 0.02f;
constexpr int kRunningUpdates = 12;
constexpr int kStoppedUpdates = 4;

struct QuadCounter final : ParticleQuadSink {
    int quads = 0;
    void drawQuad(const ParticleQuad&) override { ++quads; }
};

inline void runEffect(const ParticleSystemDef& system) {
    ParticleManager manager(kFuzzParticleCap);
    if (!manager.addSystem(system)) __builtin_trap();
    ParticleEmitterInstance effect;
    effect.id = 1;
    effect.boxSize[0] = effect.boxSize[1] = effect.boxSize[2] = 0.5f;
    effect.bouncePlane = true;
    if (!effect.bindSystem(system.name, manager) || !manager.addInstance(effect)) __builtin_trap();

    Tolm::Matrix34 camera;
    camera.setTranslation({-10.0f, 0.0f, 1.0f});
    for (int update = 0; update < kRunningUpdates + kStoppedUpdates; ++update) {
        if (update == kRunningUpdates) (void)manager.stopInstance(1);
        manager.update(kLevelStep);
        if (manager.particleCount() > kFuzzParticleCap) __builtin_trap();
        if (update != kRunningUpdates - 1 && update != kRunningUpdates + kStoppedUpdates - 1) continue;
        QuadCounter counter;
        manager.draw(camera, counter);
        if (counter.quads > manager.particleCount() + manager.trailCount()) __builtin_trap();
    }
}

}  // namespace FuzzParticles
