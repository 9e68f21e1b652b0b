#pragma once
// The engine's 3D mixer over the hardware voice pool. Game code starts sounds into slots and
// holds handles, never voices. Once per rendered frame update() ranks every slot by audible
// priority, gives the best-ranked ones voices, takes voices from the rest, and pushes volume,
// pitch, speaker levels, pause state and pending seeks to the voices in one operation set.
// A looped sound that loses its voice keeps its slot and restarts from its beginning when it
// ranks in again; any other sound that loses its voice is over.
//
// Sounds pass through two buses, effects -> master -> device output, each with a compressor.
// Without an audio engine there are no buses, no voices and 8 slots: every call still works,
// and nothing is heard. All calls come from the main thread.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "audio/mixer/SoundGroup.h"
#include "audio/mixer/SoundHandle.h"
#include "audio/mixer/SoundInstance.h"
#include "audio/mixer/SpeakerLayout.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"

namespace Tolm {

class AudioCompressor;
class IFile;
class XABus;

class SoundSystem {
public:
    static constexpr int kGroups = 32;
    static constexpr int kMaxStreamStartsPerUpdate = 4;
    // The frequency-ratio range of the pool's voices; every pitch sent is kept inside it.
    static constexpr float kMaxPitch = 4.0f;
    static constexpr float kMinPitch = 1.0f / 1024.0f;
    // Attenuation never divides by less than this distance.
    static constexpr float kDistanceFloor = 0.01f;

    // voices < 0 counts back from the pool size (-4 keeps 124 of 128); slots = (extraPercent
    // + 100) x voices / 100.
    SoundSystem(int voices, int extraPercent);
    virtual ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Starts a sound into a slot; heard from the next update. 0 for a null buffer, one that
    // is neither decoded nor streamable, or a group outside 0..31.
    SoundHandle play(Sound_Buffer* buffer, bool loop, int group, float priorityWeight);
    // As play, positional: the caller then writes position and velocity through instance().
    SoundHandle play3D(Sound_Buffer* buffer, float minDistance, float maxDistance, bool loop, int group,
                       float priorityWeight);
    // The slot of a handle, or null once the sound is over or its slot was started again.
    SoundInstance* instance(SoundHandle handle);

    // Group settings (ignored outside 0..31), applied by the next update; stopGroup frees
    // every slot of the group at once.
    void stopGroup(int group);
    void setGroupVolume(int group, float volume);
    void setGroupPitch(int group, float pitch);
    void setGroupPaused(int group, bool paused);
    void setGroupRoute(int group, bool throughEffectsBus);
    const SoundGroup& group(int index) const { return groups_[index]; }

    void setListener(const Matrix34& listener, const Vec3& velocity);
    const Matrix34& listener() const { return listener_; }

    // The 3D constants: the exponent of the distance roll-off (1 plain inverse distance), the
    // scale of the velocities in the Doppler pitch and the speed of sound it divides by. A
    // speed that is not a positive number is not taken: the pitch clamps velocities to it.
    void setRollOff(float exponent) { rollOff_ = exponent; }
    void setDopplerFactor(float factor) { dopplerFactor_ = factor; }
    void setSpeedOfSound(float speed) {
        if (speed > 0.0f && speed <= std::numeric_limits<float>::max()) speedOfSound_ = speed;
    }
    float rollOff() const { return rollOff_; }
    float dopplerFactor() const { return dopplerFactor_; }
    float speedOfSound() const { return speedOfSound_; }
    void setSpeakerLayout(const SpeakerLayout& layout);

    // A new buffer decoded whole, or prepared for streaming; null (nothing left behind) when
    // the file cannot be read. The file stays the caller's.
    static Sound_Buffer* loadBuffer(IFile* file);
    static Sound_Buffer* openStreamBuffer(IFile* file);

    // The per-frame pass.
    void update();

    // Frees every slot that plays buffer, so that the buffer may be destroyed.
    void forgetBuffer(const Sound_Buffer* buffer);

    // Null without an audio engine.
    AudioCompressor* effectsCompressor() const { return effectsCompressor_; }
    AudioCompressor* masterCompressor() const { return masterCompressor_; }
    XABus* effectsBus() const { return effectsBus_; }
    XABus* masterBus() const { return masterBus_; }

    int voiceCount() const { return voiceCount_; }
    int slotCount() const { return static_cast<int>(slots_.size()); }
    SoundInstance& slot(int index) { return slots_[static_cast<size_t>(index)]; }

    // Equal-power panning of a listener-space direction d (length <= 1) with directionality h
    // into 8 output levels of gain g; the squares of the levels sum to g^2.
    void panToSpeakers(const Vec3& d, float h, float g, float levels[SpeakerLayout::kChannels]) const;

    // The Doppler pitch ratio for a source and listener, both velocities relative to the
    // world; 1 when the two positions coincide.
    float dopplerRatio(const Vec3& sourcePosition, const Vec3& sourceVelocity, const Vec3& listenerPosition,
                       const Vec3& listenerVelocity) const;

private:
    friend class SoundInstance;

    struct SpeakerEntry {
        int channel = 0;
        float angle = 0.0f;  // radians
    };

    int32_t nextGeneration();
    int takeSlot();
    void freeSlot(SoundInstance& slot);
    // Stops the slot's voice when the pool still gives it to this slot.
    static void stopVoice(SoundInstance& slot);
    static bool voiceStillOurs(const SoundInstance& slot);
    SoundHandle start(Sound_Buffer* buffer, bool loop, int group, float priorityWeight, int32_t extraFlags);
    void rank();
    bool mixSlot(SoundInstance& slot, const Matrix34& toListener, const Vec3& listenerPosition, int* streamStarts);

    XABus* effectsBus_ = nullptr;
    XABus* masterBus_ = nullptr;
    AudioCompressor* effectsCompressor_ = nullptr;
    AudioCompressor* masterCompressor_ = nullptr;
    Matrix34 listener_;
    Vec3 listenerVelocity_;
    float dopplerFactor_ = 1.0f;
    float speedOfSound_ = 340.0f;
    int voiceCount_ = 0;
    std::vector<SoundInstance> slots_;
    SoundGroup groups_[kGroups];
    int takeCount_ = 0;
    std::vector<uint16_t> order_;
    SpeakerEntry speakers_[SpeakerLayout::kChannels + 2];
    int speakerFlags_[SpeakerLayout::kChannels] = {};
    int panningChannels_ = 0;
    float directionalityLimit_ = 0.9f;
    float rollOff_ = 1.0f;
    uint32_t generationCounter_ = 1;
    int startedStreams_[kMaxStreamStartsPerUpdate] = {};
};

}  // namespace Tolm
