#pragma once
// A spawn point's animation controller. It plays the clips of its enemy type's model (time
// ranges of the model's one animation track, in model frames), blends from the previous clip
// into the current one, loops the current clip and reports each completed pass, runs the
// model events of the playing clip as its time crosses them, keeps the sounds and particle
// emitters it started at the model, and draws the model with its visible layers.
//
// Everything a model event does outside the controller (splash damage, alerts, particles,
// bonuses, the destroyed-objects counter of the level, a forced hit by the owning spawn point)
// goes through an AnimEventHost that the owner hands to update: the spawn point implements it
// over its level and itself, so this code needs neither of their headers.
//
// One update is one 10 ms step. An event fires in the update after the one whose advance
// crossed it: the advance records a window (time before and after, per source), and the next
// update tests the event times against it.
//
// Main thread only. The enemy-voice handle is shared by every controller: at most one enemy
// voice plays at a time.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audio/mixer/SoundHandle.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"
#include "game/combat/ai/Clips.h"
#include "game/combat/ai/ModelEvents.h"

namespace Tolm {
class Object;
}

// What model events do outside the controller; the owning spawn point implements it. The
// level's operations keep the level's argument order.
class AnimEventHost {
public:
    virtual ~AnimEventHost() = default;

    // The level's splash damage (the controller passes its causing player, 10 and false).
    virtual void splashDamage(const Tolm::Vec3& position, float radius, int player, float damage, bool counts) = 0;
    // The level's alert (the controller passes parameter -1: no causing player).
    virtual void alert(const Tolm::Vec3& position, float radius, const std::string& event, float parameter) = 0;
    // The level's particle effects; an id, or -1 when nothing started.
    virtual int spawnParticleEffect(const std::string& system, const Tolm::Matrix34& transform, const float power[2],
                                    const float intensity[2], const float size[2], const float colourScale[3],
                                    const std::string& node, const float zone[3]) = 0;
    virtual int spawnParticleEffectEx(const std::string& system, const Tolm::Matrix34& transform, int durationMs,
                                      const float zone[3], const float power[2], const float intensity[2],
                                      const float size[2], const float colourScale[3], const std::string& node) = 0;
    // Gives the level's emitter of that id the transform; false when the level no longer has
    // it.
    virtual bool moveEmitter(int id, const Tolm::Matrix34& transform) = 0;
    virtual void stopEmitter(int id) = 0;
    // The level's bonus award, with empty text.
    virtual void awardBonus(const std::string& name, int player) = 0;
    // One more red barrel in the level's destroyed count.
    virtual void countRedBarrel() = 0;
    // The owning spawn point's forced hit on the hero (with the level, the value, true, true).
    virtual void forceHit(int16_t value) = 0;
};

// One animation source as the model's blended draw takes it; object null: not in use. The
// two further words travel with the source (a clip switch clears the second).
struct AnimSource {
    Tolm::Object* object = nullptr;
    float time = 0.0f;
    float weight = 0.0f;
    int32_t word4 = 0;
    int32_t word5 = 0;

    friend bool operator==(const AnimSource&, const AnimSource&) = default;
};

// A layer that plays its own span of frames beside the clip (INIT_INDEP).
struct IndepPart {
    std::string layer;
    float time = 0.0f;
    float end = 0.0f;

    friend bool operator==(const IndepPart&, const IndepPart&) = default;
};

// An emitter started by a model event, kept at its model node.
struct AttachedEmitter {
    int32_t id = -1;
    int32_t node = -1;
    // Started to run until stopped (WULKAN_ON), not for its system's time.
    bool untilStopped = false;

    friend bool operator==(const AttachedEmitter&, const AttachedEmitter&) = default;
};

// The times and weights the blended node transforms are taken at.
struct AnimSnapshot {
    float currentTime = 0.0f;
    float previousTime = 0.0f;
    float currentWeight = 1.0f;
    float previousWeight = 0.0f;
};

// The window of the last advance: before and after of current, then of previous; -1 when not
// advanced since the last clip switch.
struct AnimWindow {
    float currentBefore = -1.0f;
    float currentAfter = -1.0f;
    float previousBefore = -1.0f;
    float previousAfter = -1.0f;

    friend bool operator==(const AnimWindow&, const AnimWindow&) = default;
};

// Part name to its layer index per level of detail (-1 where a level has none): the enemy
// type's partNodes.
using LayerTable = std::map<std::string, std::vector<int32_t>>;

class AnimController {
public:
    enum class Advance { ByFrameRate, ByAmount };

    AnimController() = default;
    // Copies leave the sounds behind: a constructed copy starts with none, an assigned
    // controller keeps its own.
    AnimController(const AnimController& other);
    AnimController& operator=(const AnimController& other);
    // A move takes the sounds along: the spawn point list moves its controllers when it grows,
    // and the sounds must go on following their model and stopping with it.
    AnimController(AnimController&& other) noexcept = default;

    void setModel(Tolm::Object* model) { model_ = model; }
    void setLayers(std::vector<std::string> layers) { layers_ = std::move(layers); }
    void setClips(std::vector<Clip> clips) { clips_ = std::move(clips); }

    Tolm::Object* model() const { return model_; }
    const std::vector<std::string>& layers() const { return layers_; }
    const std::vector<Clip>& clips() const { return clips_; }
    const AnimSource& current() const { return current_; }
    const AnimSource& previous() const { return previous_; }
    int32_t previousClip() const { return previousClip_; }
    const AnimWindow& window() const { return window_; }
    float blendSpeed() const { return blendSpeed_; }
    const std::vector<IndepPart>& indepParts() const { return indepParts_; }
    const std::vector<AttachedEmitter>& emitters() const { return emitters_; }
    const std::vector<SoundHandle>& sounds() const { return sounds_; }

    int32_t currentClip() const { return currentClip_; }
    // The current clip completed a pass (or has no length) during the last update.
    bool ended() const { return ended_; }
    bool endedIn(int32_t clip) const { return ended_ && clip == currentClip_; }
    // Whether a time t (in frames) of the clip lies in the window of the last advance.
    bool inWindow(float t, int32_t clip) const;
    AnimSnapshot snapshot() const;
    void setCausingPlayer(int32_t player) { causingPlayer_ = player; }
    int32_t causingPlayer() const { return causingPlayer_; }
    // {start, end} of a clip; {0, 0} for an index the list does not hold.
    Clip clipBounds(int32_t clip) const;

    // Plays clip from its start, blending in over blend updates (0: at once).
    void switchClip(int32_t clip, int32_t blend);
    // Stops every sound the events started and forgets them.
    void stopSounds();
    // The model is going from the level: the looping sounds and the emitters that run until
    // stopped would go on for ever where it was, so they stop; one-shot sounds and timed
    // emitters play out where they are. All are forgotten.
    void stopLasting(AnimEventHost& host);
    // Removes the first layer of that name (the last takes its place); false when none.
    bool hideLayer(const std::string& name);

    // One step: attached sounds follow the world matrix, independent parts advance, the
    // events of the current clip that the last window crossed run, both sources advance
    // (ByFrameRate: by the model's frame rate / 100; ByAmount: by amount frames), the blend
    // moves on and attached emitters follow their nodes. clipEvents is the per-clip event
    // list of the type's model (indexed by clip).
    void update(Advance mode, float amount, const Tolm::Matrix34& world,
                const std::vector<std::vector<EventFrame>>& clipEvents, AnimEventHost& host);
    void advance(const Tolm::Matrix34& world, const std::vector<std::vector<EventFrame>>& clipEvents,
                 AnimEventHost& host) {
        update(Advance::ByFrameRate, 0.0f, world, clipEvents, host);
    }
    void advanceBy(float amount, const Tolm::Matrix34& world, const std::vector<std::vector<EventFrame>>& clipEvents,
                   AnimEventHost& host) {
        update(Advance::ByAmount, amount, world, clipEvents, host);
    }

    // Draws the model with its visible layers at the level of detail, then each independent
    // part. farPlane > 0 draws only within that distance of the camera.
    void draw(const Tolm::Matrix34& world, const LayerTable& layerTable, int lod, const Tolm::Vec3& camera,
              float farPlane) const;
    // '1' at the layer index of every visible part at the level of detail (or the nearest
    // level below that has the part, else the nearest above); parts the table lacks are
    // skipped. Empty when no part is found.
    std::string layerMask(const LayerTable& layerTable, int lod) const;
    // '0's up to the part's layer index and '1' at it; empty when the table lacks the part.
    static std::string partMask(const std::string& layer, const LayerTable& layerTable, int lod);

    // The handle of the enemy voice playing (0: none); shared by every controller.
    static SoundHandle enemyVoice();
    // Forgets the enemy voice (tests, a level's end).
    static void resetEnemyVoice();

private:
    void runEvents(const Tolm::Matrix34& world, const std::vector<std::vector<EventFrame>>& clipEvents,
                   AnimEventHost& host);
    void apply(const EventVariant& variant, float t, const Tolm::Matrix34& world, AnimEventHost& host);
    void playSound(const EventVariant& variant, const Tolm::Matrix34& world);
    void startParticles(const EventVariant& variant, float t, const Tolm::Matrix34& world, AnimEventHost& host);
    void countDestroyed(bool redBarrel, AnimEventHost& host);
    Tolm::Matrix34 nodeTransform(const std::string& node, float t) const;

    std::vector<IndepPart> indepParts_;
    std::vector<AttachedEmitter> emitters_;
    std::vector<std::string> layers_;
    Tolm::Object* model_ = nullptr;
    AnimSource current_{nullptr, 0.0f, 1.0f, 0, 0};
    AnimSource previous_;
    int32_t currentClip_ = 0;
    int32_t previousClip_ = 0;
    AnimWindow window_;
    bool ended_ = false;
    float blendSpeed_ = 0.0f;
    std::vector<Clip> clips_;
    std::vector<SoundHandle> sounds_;
    int32_t causingPlayer_ = -1;
};
