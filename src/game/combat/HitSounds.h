#pragma once
// The sounds of shots hitting surfaces. Each material has a weighted list of sounds, some of
// them silent; at most five hit sounds play at once, and a new one stops the oldest.
//
// A plain value: the checkpoint copies it with the rest of the combat state.
#include <array>
#include <vector>

#include "audio/mixer/SoundHandle.h"
#include "engine/math/Vector.h"
#include "game/combat/CollisionMaterial.h"

class SoundManager;

namespace Tolm {
struct TuningValues;
}

class HitSounds {
public:
    static constexpr int kVoices = 5;

    // Chooses one of the material's sounds by weight and plays it at position, at the volume
    // of tuning value 40; a silent choice passes its weight to the next choice with a sound.
    // Nothing plays for a material outside the list or when no sound is chosen. Returns the
    // handle of the started sound, 0 for none.
    SoundHandle play(const std::vector<CollisionMaterial>& materials, const Tolm::TuningValues& tuning,
                     int material, const Tolm::Vec3& position, SoundManager& sounds);

    // Handles of the sounds started, oldest first; 0 in the free slots at the end. A handle
    // may name a sound that has ended since: the next play drops those.
    const std::array<SoundHandle, kVoices>& voices() const { return voices_; }

    // No voice remembered (a level start).
    void reset() { voices_.fill(0); }

    friend bool operator==(const HitSounds&, const HitSounds&) = default;

private:
    std::array<SoundHandle, kVoices> voices_{};
};
