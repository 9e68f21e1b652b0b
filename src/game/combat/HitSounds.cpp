#include "game/combat/HitSounds.h"

#include "audio/manager/SoundManager.h"
#include "engine/math/Random.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

namespace {

constexpr float kPriorityWeight = 1.0f;
constexpr float kMinimumDistance = 2.0f;

// The weighted choice over the material's sounds: r is drawn over the sum of the weights and
// the weights are taken off it in list order; the choice that brings r to 0 or below wins,
// and a silent choice hands its share on to the next one with a sound.
Tolm::Sound_Buffer* choose(const std::vector<CollisionMaterial::SoundChoice>& choices) {
    float sum = 0.0f;
    for (const auto& choice : choices) sum += choice.weight;
    float r = Tolm::randomRange(0.0f, sum);
    for (const auto& choice : choices) {
        r -= choice.weight;
        if (r <= 0.0f && choice.sound) return choice.sound;
    }
    return nullptr;
}

}  // namespace

SoundHandle HitSounds::play(const std::vector<CollisionMaterial>& materials, const Tolm::TuningValues& tuning,
                            int material, const Tolm::Vec3& position, SoundManager& sounds) {
    if (material < 0 || static_cast<size_t>(material) >= materials.size()) return 0;

    int live = 0;
    for (const SoundHandle handle : voices_)
        if (handle != 0 && sounds.instance(handle)) voices_[static_cast<size_t>(live++)] = handle;
    for (int i = live; i < kVoices; ++i) voices_[static_cast<size_t>(i)] = 0;

    Tolm::Sound_Buffer* sound = choose(materials[static_cast<size_t>(material)].sounds);
    if (!sound) return 0;

    if (live == kVoices) {
        if (Tolm::SoundInstance* oldest = sounds.instance(voices_[0])) oldest->stop();
        for (int i = 1; i < kVoices; ++i) voices_[static_cast<size_t>(i - 1)] = voices_[static_cast<size_t>(i)];
        voices_[kVoices - 1] = 0;
        --live;
    }

    const SoundHandle handle = sounds.play3D(sound, kSoundEffect, tuning.number[Tolm::kTuningHitSoundVolume], false,
                                             kPriorityWeight, kMinimumDistance, 0.0f);
    if (handle == 0) return 0;
    voices_[static_cast<size_t>(live)] = handle;
    if (Tolm::SoundInstance* voice = sounds.instance(handle)) voice->worldPosition = position;
    return handle;
}
