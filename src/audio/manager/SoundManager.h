#pragma once
// The game's one sound object. On top of the mixer it loads sounds by name from
// "data/sounds/" and shares them by reference count within five categories, limits how many
// copies of an effect play at once, keeps the category volumes of the options screen, one
// music and three ambient track channels that cross-fade (with a checkpoint copy of them),
// feeds the listener from the camera and configures the two compressors.
//
// Configuration, read by the constructor from the working directory:
//   "data/scompressor.txt"   lines 1-5 effects compressor (threshold dB, slope, make-up dB,
//                            attack ms, release ms; RMS), lines 13-17 master compressor (peak)
//   "data/limits.txt"        a header line, then "<name> <limit>" per line; any other shape
//                            stops the program through the fatal assert
// and by preloadSounds: "data/preLoadedSound.txt", "<name> <category> <unused> [stream]".
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundLimit.h"
#include "audio/manager/SoundRequest.h"
#include "audio/mixer/SoundSystem.h"
#include "engine/math/Matrix34.h"

class SoundManager : public Tolm::SoundSystem {
public:
    static constexpr int kTrackChannels = 4;  // 0 music, 1 to 3 ambient
    static constexpr int kTrackCopies = 4;    // checkpoint copies, one per hot-seat turn
    static constexpr int kTickMilliseconds = 10;

    struct SoundEntry {
        Tolm::Sound_Buffer* buffer = nullptr;
        std::string name;
        int32_t references = 0;
        int32_t loadFlags = 0;
        bool preloaded = false;
    };

    // The one object, made on first use; with destroy it is destroyed and null returned.
    static SoundManager* instance(bool destroy = false);
    // Slots by handle, as in the mixer.
    using Tolm::SoundSystem::instance;

    SoundManager();
    ~SoundManager() override;

    // The buffer of a sound by name, loaded on first request; another request for the same
    // name and category shares it (one reference more). Null when the file cannot be read, the
    // name leaves the sound folder, or the category is not one of the five. With load flag 2
    // (not streamed) the installed background loader decodes it later: the buffer comes back
    // at once and plays nothing until then (nor ever, when its file does not load).
    Tolm::Sound_Buffer* getSound(const SoundRequest& request);
    // One reference less; the sound is unloaded when none is left.
    void releaseSound(Tolm::Sound_Buffer* buffer, int category);
    // Unloads every sound of the categories in mask, whatever its references (the preloaded
    // effects stay).
    void releaseCategories(int mask);
    void preloadSounds();

    // 0 when nothing started (null buffer, an effect at its limit, no slot). Music takes track
    // channel 0 and ambient channel 1 at once: the sounds of the channel, and a cross-fade of
    // them, stop.
    SoundHandle play(Tolm::Sound_Buffer* buffer, int category, float volume, bool loop, float priorityWeight);
    // The sound of the handle still plays; 0 (nothing started) and -1 never do.
    bool playingInstance(SoundHandle handle) { return handle != -1 && instance(handle) != nullptr; }
    // The caller then writes the position (and velocity) through instance(handle).
    SoundHandle play3D(Tolm::Sound_Buffer* buffer, int category, float volume, bool loop, float priorityWeight,
                       float minimumDistance, float unused);

    void stopCategories(int mask);
    // Pauses nest: each pause of a category needs its own resume before the category plays
    // again, so that a screen run above a paused level (or the window minimised meanwhile)
    // gives back only its own pause. A resume with no pause standing leaves the category playing.
    void pauseCategories(int mask, bool paused);
    void setCategoriesPitch(int mask, float pitch);
    // Effects, music and voice; a negative volume counts as 0; other categories are ignored
    // (and read as 0).
    void setCategoryVolume(float volume, int category);
    float categoryVolume(int category) const;

    // Track channels: channel 0 music, 1 to 3 ambient. A null buffer only forgets the
    // channel's track; a negative fade counts as 0.
    void fadeToTrack(Tolm::Sound_Buffer* buffer, int fadeMilliseconds, float volume, bool loop, int channel);
    void clearTracks();
    // A checkpoint copy of the channels (0 to kTrackCopies - 1). It keeps its tracks loaded
    // until it is replaced or forgotten, or the manager goes, even when their category is
    // released meanwhile. Restoring a channel with a saved track stops both sounds of a
    // cross-fade in progress and ends the fade.
    void saveTrackState(int copy = 0);
    void restoreTrackState(int copy = 0);
    // Forgets every checkpoint copy (the checkpoints they were kept for are gone); the tracks
    // that only the copies kept loaded are freed.
    void forgetTrackStates();

    void resetInstanceLimits();
    // Once per rendered frame: listener from the camera (velocity over the ticks since the
    // last change), then the mixer's update.
    void updateListener(const Tolm::Matrix34& camera);
    // Once per fixed 10 ms tick: fades, and limits freed of the sounds that are over.
    void tick();

    // Level and gain of a compressor in dB, and output = level + gain + make-up; all 0
    // without an audio engine.
    void effectsCompressorMeter(float* level, float* gain, float* output) const;
    void masterCompressorMeter(float* level, float* gain, float* output) const;

    // Readouts for the options screen and tests.
    const std::vector<SoundEntry>& entries(int category, bool preloaded = false) const;
    const SoundLimit* limitFor(const Tolm::Sound_Buffer* buffer) const;
    const std::vector<SoundLimitRule>& limitRules() const { return limitRules_; }
    float effectsMakeUp() const { return effectsMakeUp_; }
    float masterMakeUp() const { return masterMakeUp_; }
    SoundHandle trackHandle(int channel) const { return tracks_[channel].handle; }
    SoundHandle nextTrackHandle(int channel) const { return tracks_[channel].next; }
    float trackVolume(int channel) const { return tracks_[channel].fade.volume; }
    Tolm::Sound_Buffer* track(int channel) const { return tracks_[channel].track; }
    // Tracks unloaded by their category but still kept for a channel or a checkpoint copy.
    int retainedTrackCount() const { return static_cast<int>(retainedTracks_.size()); }

private:
    struct SavedTrack {
        Tolm::Sound_Buffer* track = nullptr;
        float position = 0.0f;
        float volume = 0.0f;
        bool loop = false;
    };
    struct Fade {
        int32_t elapsed = 0;
        int32_t duration = -1;  // -1: not fading
        float volume = 1.0f;
        float nextVolume = 1.0f;
        // A channel that lets go of its sounds ends its fade: left running, the fade would turn
        // down and then stop whatever the channel plays next.
        void end() {
            elapsed = 0;
            duration = -1;
        }
    };
    struct TrackChannel {
        SoundHandle handle = 0;
        SoundHandle next = 0;
        Tolm::Sound_Buffer* track = nullptr;
        bool loop = false;
        SavedTrack saved[kTrackCopies];
        Fade fade;
    };

    std::vector<SoundEntry>* listFor(int category, bool preloaded);
    // category: the list the entry has left (effect for the preloaded ones).
    void unload(const SoundEntry& entry, int category);
    // How many entries of all lists name the buffer.
    int holders(const Tolm::Sound_Buffer* buffer) const;
    void silence(const Tolm::Sound_Buffer* buffer, int category);
    bool namedByTracks(const Tolm::Sound_Buffer* buffer) const;
    bool sounding(const Tolm::Sound_Buffer* buffer);
    void destroy(Tolm::Sound_Buffer* buffer);
    // Frees the retained tracks that no channel, checkpoint copy or slot uses any more.
    void dropRetainedTracks();
    SoundLimit* findLimit(const Tolm::Sound_Buffer* buffer);
    bool limitReached(Tolm::Sound_Buffer* buffer, int category);
    void countStart(Tolm::Sound_Buffer* buffer, int category, SoundHandle handle);
    void stopIfPlaying(SoundHandle handle);
    void setInstanceVolume(SoundHandle handle, float volume);
    void tickFade(TrackChannel& channel);
    void saveChannel(TrackChannel& channel, int copy);
    void restoreChannel(TrackChannel& channel, int copy, int group, bool applyVolume);
    void readCompressorSettings();
    void readLimitRules();
    void meter(const Tolm::AudioCompressor* compressor, float makeUp, float* level, float* gain, float* output) const;

    std::vector<SoundEntry> effects_, preloadedEffects_, music_, voice_, ambient_, gui_;
    std::vector<std::unique_ptr<SoundLimit>> limits_;
    std::vector<SoundLimitRule> limitRules_;
    int32_t listenerMilliseconds_ = 0;
    // Pauses not yet resumed, per category (indexed by its value).
    int pauseHolds_[kSoundAllCategories + 1] = {};
    Tolm::Matrix34 lastListener_;
    TrackChannel tracks_[kTrackChannels];
    // Tracks unloaded while a channel or the checkpoint copy named them; owned until nothing
    // uses them.
    std::vector<Tolm::Sound_Buffer*> retainedTracks_;
    float effectsVolume_ = 1.0f;  // stored doubled
    float musicVolume_ = 1.0f;
    float voiceVolume_ = 1.0f;
    float effectsMakeUp_ = 0.0f;
    float masterMakeUp_ = 0.0f;
};
