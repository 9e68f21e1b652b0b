#pragma once
// One enemy or construct slot of a level: a map node whose animated path the enemy can walk,
// the stage it belongs to, the enemy types it chooses from, its AI script and the cover sides
// from which it sees the hero. The combat manager keeps every spawn point of a level in one
// list and names them by their index there; a spawn point is inactive (no enemy type) until
// the manager activates it, and goes back to inactive when its death clip has played.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"
#include "game/combat/ai/AnimController.h"
#include "game/level/map/ZqMap.h"

class EnemyCollider;
class EnemyType;
class Mechanic;
class PlayerInfo;
struct AiCommand;
struct AiTransition;
class AiScript;

namespace Level {
class Level;
}

// Stage keys shared with the level script.
constexpr int32_t kNoStage = -1;
constexpr int32_t kStageNever = -1000;
constexpr int32_t kStageAll = -1001;

// What one tick of a spawn point is given by the combat manager.
struct SpawnTick {
    bool holding = false;  // the enemies' hold time runs
    Tolm::Matrix34 camera;  // the camera's world matrix (first column: where it looks)
    Tolm::Vec3 eye;
    // The camera's view and projection, for the screen positions.
    Tolm::Matrix34 view;
    Tolm::Matrix44 projection;
    float stageFactor = 1.0f;
    int32_t stageKey = kNoStage;
    int32_t lastStageKey = kNoStage;
    bool godMode = false;
    bool levelIdle = false;  // the level is in its stage state (0)
};

// The camera fields of a tick from the camera's world matrix, with the level's field of view
// and clip range (as the level sets up its view).
SpawnTick cameraTick(const Tolm::Matrix44& camera, const Level::Level& level);

// What one tick of a spawn point tells the manager: it lies off screen to the left or right.
struct SpawnFlags {
    bool left = false;
    bool spare = false;
    bool right = false;
};

// A screen position with the value the HUD shows there. A point on or behind the camera's
// plane, or at no number, is not in front: its projection lands mirrored through the screen's
// centre and places nothing.
struct SpawnScreenPos {
    Tolm::Vec2 position{-1.0f, -1.0f};
    float value = 0.0f;
    int32_t killer = -1;
    bool inFront = false;
};

class SpawnPoint {
public:
    SpawnPoint();

    // Back to inactive, keeping its node, stage, names, cover letters, path, burst schedule
    // and manual shot; its collider leaves the collision world, and the looping sounds and
    // lasting emitters its model events attached stop.
    void reset();
    // Set-up from a map node. parts: enemy types (comma list), AI script name, spawn point
    // name and, optionally, cover letters ("L,C,R,SL,SR"). frameCount is the map's frame
    // count, over which the node's path is measured.
    void initFromNode(Level::ZqMapNodeRef ref, Level::ZqMap& map, float frameCount, int32_t stage,
                      const std::vector<std::string>& parts, bool queued);

    bool live() const { return typeIndex != -1; }
    // placement turned by yaw and pitch.
    Tolm::Matrix34 localMatrix() const;
    // The map node at pathPos times the local transform.
    Tolm::Matrix34 worldMatrix(Level::ZqMap& map) const;

    // One tick of a live spawn point.
    void update(const SpawnTick& tick, Level::Level& level, SpawnFlags& flags);
    // A hit on the hero at Q when forced or when the aim budget is spent; true when it hit.
    bool shootAtHero(const Tolm::Vec3& q, bool forced, const SpawnTick& tick, Level::Level& level);
    // A hit the AI or a model event asks for; refused in god mode, outside its stage, against
    // a cover side it cannot see and outside the level's stage state.
    void forceHit(Level::Level& level, uint16_t damage, bool splats, bool single);
    // A new random accuracy offset and a full aim budget.
    void resetAccuracy();
    bool allowsTransition(const AiTransition& transition) const;

    // --- The AI (AiExec.cpp). The script this spawn point runs, null without one.
    const AiScript* script() const;
    // Makes the transition's source state current and runs the script's instant transitions.
    // Deep within states that enter one another at once (64 entries), the state is made
    // current without its instant transitions and the stop is logged.
    void jumpToState(const AiTransition& transition, Level::Level& level, const AnimSnapshot& snapshot);
    // Collects the transitions of the list that apply now and runs one of each kind.
    void evaluateTransitions(const std::vector<AiTransition>& list, bool byClip, bool byPercent, Level::Level& level,
                             const AnimSnapshot& snapshot);
    // An event or state name: the matching transition is taken; false when refused.
    bool enterState(const std::string& name, Level::Level& level, int player);
    std::string param() const { return aiParam; }

    // --- Hits (Hits.cpp). zones: (zone name, record index) pairs. Returns the head-shot result.
    // A hit without zones or with a damage of NaN does nothing and returns false.
    using ZoneRef = std::pair<std::string, int>;
    bool hit(const Tolm::Matrix44& shot, int player, const std::vector<ZoneRef>& zones, Level::Level& level,
             float damage, bool& headShot, bool counts);
    bool takeHit(const Tolm::Matrix44& shot, int player, const std::string& zone, int zoneIndex,
                 Level::Level& level, float damage, bool& headShot, bool counts);

    // The HUD's positions: warning (with the aim budget), life bar (with its scale) and
    // points of the kill ((-1, -1) while not dying).
    SpawnScreenPos warningScreenPos(Level::Level& level) const;
    SpawnScreenPos barScreenPos(Level::Level& level) const;
    SpawnScreenPos pointsScreenPos(Level::Level& level) const;

    // The current animation frame, the collider's pose.
    float animationTime() const;
    // Draws the enemy's model at the world matrix and level of detail.
    void draw(Level::Level& level, const Tolm::Matrix34& world, int lod) const;
    // The world position of one node of the model at the current pose.
    Tolm::Vec3 nodeWorldPosition(Level::ZqMap& map, int modelNode) const;

    // The enemy type, null while inactive.
    EnemyType* type() const;
    // Its kill has been booked: by a hit (deaths) or by its script (a dying time of 250 ms,
    // which KILL_SIDE_LOGIC sets). A spawn point is killed once.
    bool killCounted() const { return deaths >= 1 || dyingMs >= 250; }

    int32_t visibleMs = 0;
    uint8_t covered = 0;
    uint8_t unkillable = 0;
    uint8_t headShotTaken = 0;
    Tolm::Matrix34 placement;
    float pitch = 0.0f, yaw = 0.0f;
    float homingSpeed = 0.0f;
    float homingPitchLimit = 0.0f, homingYawLimit = 0.0f;
    uint8_t queuedSpawn = 0;
    float accuracyOffset = 0.0f;
    std::string aiParam;
    std::string aiParamAtEntry;
    float aimBudget = 10000.0f, aimBudgetStart = 10000.0f;
    float hitFlash = 0.0f;
    int32_t burstClock = 0;
    int32_t burstDelay = -1, burstPeriod = -1;
    uint8_t slowRate = 0;
    float hitPoints = 0.0f;
    uint8_t manualShot = 0;
    int32_t warningLevel = -1;
    int32_t moveMode = 0;
    int32_t repeatCountdown = 0;
    std::string stateName;
    uint8_t shooting = 0;
    uint8_t seesLeft = 0, seesCentre = 0, seesRight = 0;
    int32_t crossCoverSide = 0;
    uint8_t fromNode = 0;
    uint8_t releasesStage = 1;
    uint8_t justReset = 0;
    std::string spawnName;
    Level::ZqMapNodeRef node;
    float pathEnd = -1.0f, pathStart = -1.0f;
    float pathLength = 0.0f;
    int32_t stageKey = kNoStage;
    std::string aiScriptName;
    std::vector<std::string> typeNames;
    int32_t typeIndex = -1;
    int32_t scriptIndex = -1;
    float moveFpm = 0.0f;
    std::vector<std::string> zoneNames;
    int32_t startDelayMs = 0;
    int32_t deaths = 0;
    float pathPos = 0.0f;
    float walked = 0.0f, walkedBefore = 0.0f;
    float walkFrames = 0.0f;
    AnimController anim;
    int32_t liveMs = 0;
    int32_t dyingMs = 0;
    int32_t killer = -1;
    EnemyCollider* collider = nullptr;
    // The zones COLID_ZONE_OFF took out of the collider, named as it asked: the new collider of
    // a checkpoint restore leaves them out too.
    std::vector<std::string> zonesOff;
    uint8_t nodeMatrixSet = 0;
    // The manager that activated it: its god mode and current stage decide forced hits.
    const Mechanic* manager = nullptr;

private:
    // The controller's looping sounds and lasting emitters stop (AnimController::stopLasting)
    // in the level of its manager; nothing without one.
    void stopLastingEffects();
    // Finds where the node's animation moves it: pathStart, pathEnd and pathLength. Any frame
    // count is measured in a bounded time: the walk ends at frame 2^24 at the latest.
    void measurePath(Level::ZqMap& map, float frameCount);
    // One tick along the node's path, at the two rates the sign of moveFpm chooses.
    void advanceByMapFrames(Level::ZqMap& map);
    void advanceByDistance(Level::ZqMap& map);
    // The hit rate of this tick.
    float hitRate(const SpawnTick& tick, Level::Level& level) const;
    void move(Level::Level& level, const Tolm::Matrix34& world);
    void shoot(const SpawnTick& tick, Level::Level& level, const Tolm::Vec3& q, int onScreen, float rate);
    void updateWarning(float rate);
    void turnToward(const Tolm::Vec3& toCamera, const Tolm::Vec3& forward);
    enum class TypeNode { Hit, Warning, Bar, Points };
    // One of the type's named nodes at the current pose, placed by the spawn point's world
    // matrix.
    Tolm::Matrix34 typeNodeWorld(const Tolm::Matrix34& world, TypeNode which) const;
    // The screen position of the type's node at the current pose; the map node's origin while
    // inactive.
    SpawnScreenPos nodeScreenPos(Level::Level& level, TypeNode which) const;
    // After the tick's movement: the clip transitions when the clip's repeats are used up, the
    // percentage transitions while walking.
    void reevaluate(Level::Level& level);
    // Draws one of the candidates by weight and runs it.
    void runCandidates(bool clipList, const std::vector<AiTransition>& list, Level::Level& level,
                       const AnimSnapshot& snapshot);
    // from: the transition the command belongs to.
    void runCommand(const AiCommand& command, const AiTransition& from, Level::Level& level,
                    const AnimSnapshot& snapshot);
    // The kill bookkeeping a script declares (KILL_SIDE_LOGIC) and the one a hit makes share
    // the kill counts by the weapon in hand (empty: none), the kill achievements and the
    // type's bonus or the kill chain.
    static void countKill(PlayerInfo& player, const std::string& weapon);
    void awardKillAchievements(int player) const;
    void awardBonusOrChain(int player, Level::Level& level) const;
    // A model node's transform at the controller's current time (the model's answer for a
    // missing node).
    Tolm::Matrix34 modelNodeAtCurrentTime(const std::string& name) const;
    // Whether the hero's cover side (-1 none) is one this spawn point sees.
    bool seesCoverSide(int side) const;
};

// The start delay a stage gives its spawn points: tuning 3 plus a random part below
// (tuning 4 - tuning 3); tuning 3 alone when 4 is not above 3.
int32_t drawStartDelay();
// The process-wide activation counter; the next activation takes name (counter + 1) mod n.
int32_t& spawnCounter();
