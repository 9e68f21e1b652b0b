#pragma once
// One slot of the mixer: a started sound, with or without a hardware voice. Callers reach it
// through SoundSystem::instance and write its position, velocity, volume, pitch, the pause
// flag, or a seek (kSeekPending with startPosition); they read gain and priority, which the
// last update computed.
#include <cstdint>

#include "audio/VoicePool.h"
#include "engine/math/Vector.h"

namespace Tolm {

class AudioBus;
class HWVoice;
class SoundSystem;
class Sound_Buffer;

class SoundInstance {
public:
    enum Flag : int32_t {
        kPaused = 1,
        kPositional = 2,
        kLooped = 4,
        kSeekPending = 8,
    };
    // The bits the mixer owns; start calls keep every other bit.
    static constexpr int32_t kMixerFlags = kPaused | kPositional | kLooped | kSeekPending;

    // Stops the voice and frees the slot: a new generation, so the sound's handle stops
    // resolving.
    void stop();
    // Seconds: the pending seek when one is set, else where the voice plays (0 without one).
    float position();

    bool isFree() const { return group < 0; }

    int32_t generation = 0;
    int32_t group = -1;  // -1: free
    HWVoice* voice = nullptr;
    VoiceHandle voiceHandle = -1;
    Vec3 worldPosition;
    Vec3 worldVelocity;  // units per second
    float volume = 1.0f;
    float pitch = 1.0f;
    float priorityWeight = 0.0f;
    float startPosition = -1.0f;  // seconds; -1 = no seek
    float minDistance = 0.0f;
    float maxDistance = 0.0f;  // kept for callers; takes no part in mixing
    Sound_Buffer* buffer = nullptr;  // not owned
    AudioBus* outputBus = nullptr;
    AudioBus* sendBus = nullptr;
    int32_t flags = 0;
    float gain = 0.0f;
    float priority = 0.0f;
    float attenuation = 0.0f;
    // Set once the mixer has logged that this sound is muted for a non-finite level.
    bool nonFiniteLogged = false;

private:
    friend class SoundSystem;
    SoundSystem* owner_ = nullptr;
};

}  // namespace Tolm
