#pragma once
// The small records the level keeps per run and per process: the sounds the script started,
// bonus definitions and awards, particle effects at map nodes, and the per-level sound sets
// and particle durations that the load fills.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audio/mixer/SoundHandle.h"
#include "engine/core/WideString.h"
#include "game/level/map/ZqMap.h"
#include "game/level/script/ScriptEvent.h"
#include "game/particles/ParticleTypes.h"

namespace Tolm {
class Image;
class Sound_Buffer;
}  // namespace Tolm

class Blob;

namespace Level {

class Level;
class LevelHud;

// A sound the script started and that may still play.
struct LoopingSound {
    SoundHandle handle = -1;
    std::string name;
    float volume = 1.0f;
    float minimumDistance = 1.0f;  // -1 for a non-positional sound
    float priorityWeight = 1.0f;
    Tolm::Vec3 position;
    float playPosition = 0.0f;  // seconds, written by the checkpoint save
    uint8_t loop = 0;
    uint8_t voice = 0;
    uint8_t nonPositional = 0;
    ZqMapNodeRef node;
};

struct BonusDef {
    Tolm::Image* image = nullptr;
    Tolm::Sound_Buffer* sound = nullptr;
    int32_t cooldownMs = 0;
    std::string name;
    Tolm::WString displayName;
    float nameRect[4] = {};
    float scoreRect[4] = {};
    int32_t points = 0;

    // Reads the archive entry (see Bonus.h); the icon and its text rectangles come from the
    // HUD's "HELPER_IcoB", "HELPER_NameB" and "HELPER_ScoreB" helpers of the icon number.
    void load(const std::string& path, Level& owner, LevelHud& hud, const Blob& archive);
};

// Filled by the level load in archive order, emptied by the level unload.
std::vector<BonusDef>& bonusDefs();

// Where an awarded bonus's pop-up stands: one grows, holds and flies off at a time.
enum class BonusPopupState : int32_t {
    Waiting = -1,  // awarded, behind the pop-ups before it
    Growing = 0,
    Holding = 1,
    Leaving = 2,   // its points reach the score when it has gone
};

// One awarded bonus, on its way to the player's score.
struct BonusEntry {
    int32_t definition = -1;
    BonusPopupState state = BonusPopupState::Waiting;
    int32_t timeMs = 0;
    Tolm::WString text;
    int32_t points = 0;
    float phase = 0.0f;
    float step = 0.0f;
};

// A particle effect that lives for a time at a map node.
struct TimedEffect {
    int32_t id = 0;
    ZqMapNodeRef node;
    float power[2] = {};
    float intensity[2] = {};
    float size[2] = {};
    int32_t durationMs = 0;
    bool countsAlways = false;
    // Kept apart from the time so that no duration can turn an effect endless by accident.
    bool endless = false;
    int32_t remainingMs = 0;
};

// A particle system's life in milliseconds, as the level load measures it.
struct ParticleDuration {
    std::string name;
    int32_t durationMs = 0;
};

// The process-wide compiled particle systems the preload reads; every level adds them all.
std::vector<ParticleSystemDef>& particleDefinitions();
// The process-wide particle duration list (the level load fills it).
std::vector<ParticleDuration>& particleDurations();
// The load's measure: the longest emitter life in seconds x 1000 - 35 ms. Never endless,
// whatever the time comes to (-1 included).
ParticleDuration measureParticleDuration(const std::string& name, float longestEmitterSeconds);

// Named sound sets: footsteps per ground, harm sounds per harm type. The level load fills them.
using SoundSets = std::map<std::string, std::vector<Tolm::Sound_Buffer*>>;
SoundSets& footstepSets();
SoundSets& harmSets();

}  // namespace Level
