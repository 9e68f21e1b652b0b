#pragma once
// Small particle systems for the runtime tests and a sink that keeps the drawn quads.
#include <vector>

#include "engine/math/Random.h"
#include "game/particles/ParticleManager.h"

// One emitter that shoots straight up the local x axis (a zero-area zone), one particle a
// burst, long-lived, no drag, no trail.
inline ParticleEmitterDef plainEmitter() {
    ParticleEmitterDef e;
    e.zones = {{0.0f, 0.0f, 0.0f, 0.0f}};
    e.burstInterval = {1000.0f, 1000.0f};
    e.airDrag = 0.0f;
    e.lifetime = {10.0f, 10.0f};
    return e;
}

inline ParticleSystemDef systemOf(const char* name, std::vector<ParticleEmitterDef> emitters) {
    ParticleSystemDef s;
    s.name = name;
    s.emitters = std::move(emitters);
    return s;
}

// Adds the system and one instance of it (id 1 unless told) to the manager.
inline void addSystemWithInstance(ParticleManager& manager, const ParticleSystemDef& system, int id = 1,
                                  ParticleEmitterInstance instance = {}) {
    manager.addSystem(system);
    instance.id = id;
    instance.bindSystem(system.name, manager);
    manager.addInstance(instance);
}

struct QuadRecorder : ParticleQuadSink {
    std::vector<ParticleQuad> quads;
    void drawQuad(const ParticleQuad& quad) override { quads.push_back(quad); }
};
