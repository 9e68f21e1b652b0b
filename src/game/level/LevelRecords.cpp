#include "game/level/LevelRecords.h"


namespace Level {

std::vector<BonusDef>& bonusDefs() {
    static std::vector<BonusDef> defs;
    return defs;
}

std::vector<ParticleSystemDef>& particleDefinitions() {
    static std::vector<ParticleSystemDef> list;
    return list;
}

std::vector<ParticleDuration>& particleDurations() {
    static std::vector<ParticleDuration> list;
    return list;
}

ParticleDuration measureParticleDuration(const std::string& name, float longestEmitterSeconds) {
    ParticleDuration d;
    d.name = name;
    d.durationMs = static_cast<int32_t>(longestEmitterSeconds * 1000.0f) - 35;
    return d;
}

SoundSets& footstepSets() {
    static SoundSets sets;
    return sets;
}

SoundSets& harmSets() {
    static SoundSets sets;
    return sets;
}

}  // namespace Level
