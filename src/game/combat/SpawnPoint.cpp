/*
 * Gives an enemy slot its data from a map node, puts it back to inactive, and works out its
 * placement, accuracy and HUD positions. Set-up fills what belongs to the node, while a reset
 * clears what one enemy's life leaves behind. typeIndex separates the two conditions: at -1 type()
 * answers null, and the methods here that need a type have a fallback for that. World positions
 * chain the map node's matrix at pathPos with the local placement, and the HUD methods project
 * them through a view that cameraTick builds from the level's current camera.
 */
#include "game/combat/SpawnPoint.h"

#include <cmath>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "engine/math/Screen.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/EnemyType.h"
#include "game/combat/ai/AiScript.h"
#include "game/level/Level.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

// The manager's list moves its spawn points when it grows; were the move able to throw, it
// would copy them instead, and copies leave their controller's sounds behind.
static_assert(std::is_nothrow_move_constructible_v<SpawnPoint>);

namespace {

// Aim budget held from a reset until resetAccuracy replaces it with the type's accuracy plus a
// random offset.
constexpr float kFullBudget = 10000.0f;

// The half turn about z that a reset gives the placement, with pi as a float.
Tolm::Matrix34 halfTurn() {
    // At this angle the cosine is -1 and the sine almost 0, so x and y change sign while z stays.
    const double a = static_cast<double>(3.1415927410125732f);
    const float c = static_cast<float>(std::cos(a));
    const float s = static_cast<float>(std::sin(a));
    return Tolm::Matrix34(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0);
}

// Empty slices are kept: "a,,b" gives three slices, and an empty text gives one empty slice, so
// the result has at least one entry.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> slices;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        slices.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) return slices;
        begin = end + 1;
    }
}

// Blanks go from inside a name too, not just from its ends: " big guy" becomes "bigguy".
std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

}  // namespace

int32_t drawStartDelay() {
    const int low = Tolm::tuningInt(Tolm::kTuningSpawnDelayLow);
    const int high = Tolm::tuningInt(Tolm::kTuningSpawnDelayHigh);
    // Both values are 0 until a tuning file is read; an empty range is no random part.
    if (high <= low) return low;
    // The two ends can lie further apart than an int reaches.
    const int64_t range = static_cast<int64_t>(high) - low;
    // With ends of 200 and 500 the range is 300: a draw of 1000 leaves 100 and answers 300 ms. The
    // high end itself is not reached.
    return static_cast<int32_t>(low + Tolm::randomInt() % range);
}

int32_t& spawnCounter() {
    static int32_t counter = 0;
    return counter;
}

// Fills only the camera, eye, view and projection. The stage, hold and god mode fields keep their
// defaults, so a caller that needs them must set them itself.
SpawnTick cameraTick(const Tolm::Matrix44& camera, const Level::Level& level) {
    SpawnTick tick;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) tick.camera.m[r][c] = camera.m[r][c];
    tick.eye = tick.camera.translation();
    // In the camera's matrix column 0 is the direction it looks and column 2 is up; the view and
    // the in-front test in nodeScreenPos both rely on this.
    const Tolm::Vec3 forward = tick.camera.column(0);
    const Tolm::Vec3 up = tick.camera.column(2);
    tick.view = Tolm::lookAtMatrix34(tick.eye, tick.eye + forward, up);
    tick.projection =
        Tolm::perspectiveDegrees(level.cameraFov, Tolm::screenAspect, level.map.nearClip, level.map.farClip);
    return tick;
}

SpawnPoint::SpawnPoint() { reset(); }

// The constructor runs this too, when manager and collider are still null, so the steps that reach
// into the level and the collision world do nothing then.
void SpawnPoint::reset() {
    stopLastingEffects();
    pathPos = walkedBefore = walkFrames = 0.0f;
    justReset = 1;
    nodeMatrixSet = headShotTaken = unkillable = covered = 0;
    visibleMs = 0;
    releasesStage = 1;

    aiParam.clear();
    aiParamAtEntry.clear();
    stateName.clear();
    hitFlash = hitPoints = accuracyOffset = pitch = yaw = 0.0f;
    burstClock = moveMode = repeatCountdown = liveMs = dyingMs = deaths = 0;
    shooting = 0;
    warningLevel = -1;
    killer = -1;

    // Must come before typeIndex is set to -1 below, because the collision world is given the
    // collider together with the type it belongs to.
    if (collider != nullptr) collisionWorld().removeEnemyCollider(typeIndex, collider);
    collider = nullptr;
    zonesOff.clear();

    aimBudget = aimBudgetStart = kFullBudget;
    typeIndex = -1;
    placement = halfTurn();
    zoneNames.clear();
}

void SpawnPoint::initFromNode(Level::ZqMapNodeRef ref, Level::ZqMap& map, float frameCount, int32_t stage,
                              const std::vector<std::string>& parts, bool queued) {
    queuedSpawn = queued ? 1 : 0;
    stageKey = stage;
    node = ref;
    fromNode = 1;

    // A missing part reads as an empty string, so a node with few parts leaves the script or spawn
    // name empty instead of reading past the list.
    const auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    for (const std::string& slice : splitAt(part(0), ',')) typeNames.push_back(withoutBlanks(slice));
    aiScriptName = part(1);
    spawnName = part(2);

    seesLeft = seesCentre = seesRight = 0;
    crossCoverSide = 0;
    // Cover letters count only with exactly four parts. "L,SR" sets seesLeft and crossCoverSide 2;
    // a slice that matches no letter is ignored, and of SL and SR the later one wins.
    if (parts.size() == 4 && !parts[3].empty()) {
        for (const std::string& letter : splitAt(parts[3], ',')) {
            if (letter == "L") seesLeft = 1;
            else if (letter == "R") seesRight = 1;
            else if (letter == "C") seesCentre = 1;
            else if (letter == "SL") crossCoverSide = 1;
            else if (letter == "SR") crossCoverSide = 2;
        }
    }
    // Needs the node reference stored above.
    measurePath(map, frameCount);
}

// Multiplies placement on the right by yaw about z and then pitch about y, so the turns happen in
// the enemy's own axes and its position stays put. With a yaw of 90 degrees and no pitch, the new
// first column is the old second one and the new second column is the old first one negated.
Tolm::Matrix34 SpawnPoint::localMatrix() const {
    // Below 0.0001 radians on both axes the turn is dropped, which also skips the log line.
    if (std::fabs(yaw) < 0.0001f && std::fabs(pitch) < 0.0001f) return placement;
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    Tolm::Matrix34 out;
    for (int r = 0; r < 3; ++r) {
        const float* m = placement.m[r];
        out.m[r][0] = cy * cp * m[0] + sy * cp * m[1] - sp * m[2];
        out.m[r][1] = cy * m[1] - sy * m[0];
        out.m[r][2] = cy * sp * m[0] + sy * sp * m[1] + cp * m[2];
        out.m[r][3] = m[3];
    }
    Tolm::logInfo(Tolm::engineLog, "calculate additionalMtx: %f %f\n", static_cast<double>(pitch),
                  static_cast<double>(yaw));
    return out;
}

Tolm::Matrix34 SpawnPoint::worldMatrix(Level::ZqMap& map) const {
    Tolm::Matrix34 nodeMatrix;
    map.nodeMatrix(nodeMatrix, node, pathPos);
    // The order matters: the local transform applies first, then the node's, so the enemy is
    // carried along and turned with its node.
    return nodeMatrix * localMatrix();
}

// The pointer leads into the enemy type list and must not be kept across a change to that list. An
// index past the list's end also gives null, although live() is then still true.
EnemyType* SpawnPoint::type() const {
    std::vector<EnemyType>& types = combatLists().enemyTypes;
    if (typeIndex < 0 || typeIndex >= static_cast<int32_t>(types.size())) return nullptr;
    return &types[static_cast<size_t>(typeIndex)];
}

// With an accuracy of 100 and a threshold of 5, the offset lies between -5 and 5 and both budgets
// start at the same value between 95 and 105. Without a type both parts are 0. A manual shot keeps
// its warning level.
void SpawnPoint::resetAccuracy() {
    if (!manualShot) warningLevel = -1;
    const EnemyType* t = type();
    const float threshold = t != nullptr ? t->accuracyRandomThreshold : 0.0f;
    accuracyOffset = Tolm::randomRange(-threshold, threshold);
    aimBudget = aimBudgetStart = accuracyOffset + (t != nullptr ? t->accuracy : 0.0f);
}

// A transition without parameters applies to any spawn point; otherwise one of them must equal
// aiParam exactly.
bool SpawnPoint::allowsTransition(const AiTransition& transition) const {
    if (transition.params.empty()) return true;
    for (const std::string& p : transition.params)
        if (p == aiParam) return true;
    return false;
}

bool SpawnPoint::seesCoverSide(int side) const {
    switch (side) {
    case 0: return seesLeft != 0;
    case 1: return seesCentre != 0;
    case 2: return seesRight != 0;
    // Any other side, such as -1 for a hero without cover, counts as seen.
    default: return true;
    }
}

// Builds its own view from the level's camera, so it can be called without a tick at hand.
SpawnScreenPos SpawnPoint::nodeScreenPos(Level::Level& level, TypeNode which) const {
    const SpawnTick view = cameraTick(level.camera, level);
    Tolm::Vec3 point;
    if (live()) {
        // A live slot whose type cannot be found yields the spawn point's own origin here, as
        // typeNodeWorld then answers the world matrix unchanged.
        point = typeNodeWorld(worldMatrix(level.map), which).translation();
    } else {
        Tolm::Matrix34 nodeMatrix;
        point = level.map.nodeMatrix(nodeMatrix, node, pathPos).translation();
    }
    SpawnScreenPos at;
    at.position = Tolm::worldToScreen(point, Tolm::screenAspect, view.view, view.projection);
    // As the tick tells an enemy in front of the camera; false for no number too.
    at.inFront = Tolm::dot(point - view.eye, view.camera.column(0)) > 0.0f;
    at.killer = killer;
    return at;
}

SpawnScreenPos SpawnPoint::warningScreenPos(Level::Level& level) const {
    SpawnScreenPos at = nodeScreenPos(level, TypeNode::Warning);
    at.value = aimBudget;
    return at;
}

SpawnScreenPos SpawnPoint::barScreenPos(Level::Level& level) const {
    const EnemyType* t = type();
    SpawnScreenPos at = nodeScreenPos(level, TypeNode::Bar);
    at.value = t != nullptr ? t->barScale : 1.0f;
    return at;
}

SpawnScreenPos SpawnPoint::pointsScreenPos(Level::Level& level) const {
    const EnemyType* t = type();
    // The early answer leaves inFront false and still names the killer.
    if (dyingMs == 0 || t == nullptr) return {{-1.0f, -1.0f}, 0.0f, killer};
    // Doubled as a float, as the score takes it: the type's points from its file may be near the
    // int range, where doubling the int would wrap.
    const float points = static_cast<float>(t->points) * (headShotTaken ? 2.0f : 1.0f);
    SpawnScreenPos at = nodeScreenPos(level, TypeNode::Points);
    at.value = points;
    return at;
}
