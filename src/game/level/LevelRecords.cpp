/*
 * Keeps the process-wide lists as function statics, built on first use and returned by reference,
 * so all callers share and change the same list.
 */
#include "game/level/LevelRecords.h"

#include <limits>

#include "engine/math/SaturatingInt.h"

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
    const int32_t ms = Tolm::saturatingInt(longestEmitterSeconds * 1000.0f);
    // The guard stops the subtraction from wrapping at the int's minimum. Normally 2.0 seconds
    // gives 2000 - 35 = 1965, and 0 gives -35.
    d.durationMs = ms < std::numeric_limits<int32_t>::min() + 35 ? std::numeric_limits<int32_t>::min() : ms - 35;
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
