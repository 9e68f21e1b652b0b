// A live spawn point's tick: seeing the camera, homing, walking, animating, aiming and
// shooting at the hero, and the warning the HUD shows before a hit.
#include <algorithm>
#include <cmath>

#include "engine/math/PositiveFinite.h"
#include "engine/math/SaturatingInt.h"
#include "engine/math/Screen.h"
#include "game/combat/CombatLists.h"
#include "game/combat/EnemyType.h"
#include "game/combat/Mechanic.h"
#include "game/combat/SpawnPoint.h"
#include "game/combat/ai/AiScript.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace {

// The per-level lists of the tuning file: the factors for 1 to 4 players, then the two
// device factors.
constexpr int kFirstDeviceList = 4;
constexpr float kPi = 3.141592653589793f;
// The screen test's margin around the picture the player sees.
constexpr float kScreenMargin = 0.15f;

// Into (-pi, pi].
float wrapAngle(float t) {
    while (t > kPi) t -= 2.0f * kPi;
    while (t <= -kPi) t += 2.0f * kPi;
    return t;
}

// A turn of t toward the target: in full up to twice the limit, else cut to the limit.
float limitTurn(float t, float limit) {
    t = wrapAngle(t);
    if (std::fabs(t) > 2.0f * limit) t = Tolm::sign(t) * limit;
    return t;
}

// The level's number is already the 0-based mission index (`Level::setLevel` is given it).
int missionIndex(const Level::Level& level) { return std::clamp(level.levelNumber, 0, 23); }

// A factor of the tuning file that is not positive and finite counts as 1: at 0 the hit rate
// would be infinite (a hit on every tick), below 0 the aim would never fall.
float usableFactor(float value) { return Tolm::positiveFiniteOr(value, 1.0f); }

// How much harder the hero is to hit with more players and with the players' devices.
float playerDivisor(const Level::Level& level) {
    const GameState& game = *GameState::instance();
    const PlayerControls& controls = *PlayerControls::instance();
    const int mission = missionIndex(level);
    int players = 0;
    float device = 0.0f;
    for (int p = 0; p < Level::kPlayers; ++p) {
        if (!game.players[p].active) continue;
        ++players;
        const int kind = controls.deviceType(p);
        if (kind == 1) device = std::max(device, Tolm::tuningLevelValue(kFirstDeviceList, mission));
        if (kind == 2 || kind == 3) device = std::max(device, Tolm::tuningLevelValue(kFirstDeviceList + 1, mission));
    }
    const float perPlayers = Tolm::tuningLevelValue(std::clamp(players, 1, 4) - 1, mission);
    return usableFactor(perPlayers) * usableFactor(device);
}

// Where the point lies for the screen. Behind the camera the projection is mirrored through the
// centre: such a point is off the screen, on the side opposite to where it lands, as one far to
// that side (a point straight behind keeps its centre).
Tolm::Vec2 screenPosOrSide(const Tolm::Vec3& q, const SpawnTick& view) {
    Tolm::Vec2 s = Tolm::worldToScreen(q, Tolm::screenAspect, view.view, view.projection);
    if (Tolm::dot(q - view.eye, view.camera.column(0)) < 0.0f && s.x != 0.0f)
        s.x = s.x > 0.0f ? -2.0f * Tolm::screenAspect : 2.0f * Tolm::screenAspect;
    return s;
}

// Within the picture or the margin around it.
bool inPictureOrMargin(const Tolm::Vec2& s, const Tolm::Rect& picture) {
    return s.x >= picture.x - kScreenMargin && s.x <= picture.x + picture.width + kScreenMargin &&
           s.y >= picture.y - kScreenMargin && s.y <= picture.y + picture.height + kScreenMargin;
}

}  // namespace

float SpawnPoint::hitRate(const SpawnTick& tick, Level::Level& level) const {
    const EnemyType* t = type();
    Tolm::Matrix34 nodeMatrix;
    const float s = (level.map.nodeMatrix(nodeMatrix, node, pathPos).translation() - tick.eye).length();
    const float a = t->accuracy + accuracyOffset;
    const float denominator = a + s * t->accuracyLostPerMetre;
    // With no accuracy and no loss the rate is the one at distance 0, not 0 / 0; so it is with
    // an accuracy too large to divide (infinity / infinity), which would hit on every tick.
    float rate = denominator == 0.0f ? 0.01f : a / denominator * 0.01f;
    if (std::isnan(rate)) rate = 0.01f;
    rate = std::max(rate, 0.0f) * tick.stageFactor;
    return rate / playerDivisor(level);
}

void SpawnPoint::turnToward(const Tolm::Vec3& d, const Tolm::Vec3& r) {
    if (homingYawLimit > 0.0f) {
        const float b = std::atan2(r.y, r.x);
        yaw = b + limitTurn(std::atan2(d.y, d.x) - b, homingYawLimit);
    }
    if (homingPitchLimit > 0.0f) {
        const float b = -std::asin(std::clamp(r.z, -1.0f, 1.0f));
        pitch = b + limitTurn(-std::asin(std::clamp(d.z, -1.0f, 1.0f)) - b, homingPitchLimit);
    }
}

void SpawnPoint::update(const SpawnTick& tick, Level::Level& level, SpawnFlags& flags) {
    const int32_t warningBefore = warningLevel;
    nodeMatrixSet = 0;
    flags = {};
    EnemyType* t = type();
    if (t == nullptr) return;

    const Tolm::Matrix34 w = worldMatrix(level.map);
    const Tolm::Vec3 p = w.translation();
    const Tolm::Vec3 toCamera = tick.eye - p;
    Tolm::Vec3 d = toCamera;
    d.normalize();
    const Tolm::Vec3 f = tick.camera.column(0);

    const float aiDistance = level.distances.aiDistance;
    bool seen = true;
    if (-Tolm::dot(d, f) > 0.0f && toCamera.lengthSquared() < aiDistance * aiDistance) {
        visibleMs = 2000;
    } else {
        visibleMs -= 10;
        if (visibleMs < 1) {
            visibleMs = 0;
            seen = false;
        }
    }
    const std::vector<std::vector<AiScript>>& groups = combatLists().aiGroups;
    const AiScript* script = nullptr;
    if (t->aiGroup >= 0 && t->aiGroup < static_cast<int>(groups.size()) && scriptIndex >= 0 &&
        scriptIndex < static_cast<int>(groups[static_cast<size_t>(t->aiGroup)].size()))
        script = &groups[static_cast<size_t>(t->aiGroup)][static_cast<size_t>(scriptIndex)];
    if ((script == nullptr || !script->dynamic) && !seen) return;

    Tolm::Vec3 r = w.column(0);
    r.normalize();

    // Every event below may run RESET_SP: the tick of a spawn point made inactive ends there.
    if (t->proximitySupported && toCamera.length() <= Tolm::tuningFloat(Tolm::kTuningProximity)) {
        enterState("PROXIMITY(STA)", level, -1);
        if (!live()) return;
    }

    if (homingSpeed > 0.0f) {
        placement.m[0][3] += homingSpeed * r.x;
        placement.m[1][3] += homingSpeed * r.y;
        placement.m[2][3] += homingSpeed * r.z;
    }
    turnToward(d, r);

    const float rate = shooting && !manualShot ? hitRate(tick, level) : 0.0f;
    hitFlash = std::max(0.0f, hitFlash - 0.03f);
    move(level, w);  // the model's events
    if (!live()) return;

    const Tolm::Vec3 q = typeNodeWorld(w, TypeNode::Hit).translation();
    // What the player sees of the world: between the letterbox bands of a screen narrower than
    // the layout, so an enemy behind a band neither fires nor warns, as the player cannot aim
    // at it there.
    const Tolm::Rect picture = level.pictureArea();
    int onScreen = 0;
    if (Tolm::dot(q - tick.eye, f) > 0.0f) {
        if (level.screenMode) {
            onScreen = 2;
        } else {
            onScreen = 1;
            const Tolm::Vec2 s = Tolm::worldToScreen(q, Tolm::screenAspect, tick.view, tick.projection);
            if (inPictureOrMargin(s, picture)) onScreen = 2;
        }
    }
    const bool holdsThisStage = stageKey == tick.stageKey || (tick.stageKey == kNoStage && stageKey == tick.lastStageKey);
    if (releasesStage == 0 && holdsThisStage) {
        const Tolm::Vec2 s = screenPosOrSide(q, tick);
        if (s.x < picture.x) flags.left = true;
        if (s.x > picture.x + picture.width) flags.right = true;
    }
    shoot(tick, level, q, onScreen, rate);  // HIT_SUCCEEDED
    if (deaths == 0 && live()) reevaluate(level);
    if (!live()) {
        flags = {};  // no longer an enemy on or off screen
        return;
    }
    updateWarning(rate);
    if (onScreen < 2 && !manualShot) warningLevel = -1;
    slowRate = rate <= Tolm::tuningFloat(Tolm::kTuningSlowAimRate) ? 1 : 0;
    if (warningLevel >= 0 && warningBefore == -1) level.playProximityWarning();
}

void SpawnPoint::shoot(const SpawnTick& tick, Level::Level& level, const Tolm::Vec3& q, int onScreen, float rate) {
    if (!shooting) return;
    if (manualShot) {
        aimBudget -= 10.0f;
        if (aimBudget <= 0.0f) shootAtHero(q, true, tick, level);
        return;
    }
    if (onScreen != 2 || tick.godMode) return;
    if (burstDelay != -1 && burstPeriod != -1) {
        // Delay, period and clock run up to the int's limits (from the script and the AI's
        // counter): summed in double, which holds them exactly, nothing wraps.
        burstClock = Tolm::saturatingInt(static_cast<double>(burstClock) + 10.0);
        if (static_cast<double>(burstClock) >= static_cast<double>(burstPeriod) + burstDelay) {
            warningLevel = -1;
            burstClock = Tolm::saturatingInt(static_cast<double>(burstClock) - burstPeriod);
            if (!tick.holding) shootAtHero(q, true, tick, level);
        }
        return;
    }
    const bool normal = stageKey == tick.stageKey || (tick.stageKey == kNoStage && stageKey >= 0 && tick.levelIdle);
    if (normal && !covered && tick.levelIdle && !tick.holding) {
        aimBudget -= rate;
        shootAtHero(q, false, tick, level);
    }
}

void SpawnPoint::updateWarning(float rate) {
    if (!shooting || manualShot) return;
    if (burstDelay != -1 && burstPeriod != -1) {
        // A period of 0 means a hit every tick: the warning is at its highest.
        if (burstPeriod == 0) {
            warningLevel = 2;
            return;
        }
        const int64_t q = (static_cast<int64_t>(burstClock) - burstDelay) * 4 / burstPeriod;
        warningLevel = q >= 3 ? 2 : (q == 2 ? 1 : (q == 1 ? 0 : -1));
        return;
    }
    const float h = aimBudget / std::max(rate, Tolm::tuningFloat(Tolm::kTuningSlowAimRate));
    warningLevel = !covered && h <= Tolm::tuningFloat(Tolm::kTuningAimWarning) ? 0 : -1;
}

bool SpawnPoint::shootAtHero(const Tolm::Vec3& q, bool forced, const SpawnTick& tick, Level::Level& level) {
    if (manualShot) level.setUpFatalHit();
    if (!forced && aimBudget >= 0.0f) return false;
    const EnemyType* t = type();
    const Tolm::Vec2 s = screenPosOrSide(q, tick);
    level.heroHit(s.x, s.y, t != nullptr ? t->harmBeg : 0, t != nullptr ? t->harmNum : 0, true, 1, true, false);
    enterState("HIT_SUCCEEDED", level, -1);
    resetAccuracy();
    return true;
}

void SpawnPoint::forceHit(Level::Level& level, uint16_t damage, bool splats, bool single) {
    if (manager != nullptr && manager->godMode) return;
    if (stageKey == kStageNever || stageKey == kStageAll) return;
    if (!seesCoverSide(level.coverSide)) return;
    if (manager != nullptr && manager->stageKey != kNoStage && manager->stageKey != stageKey) return;
    if (level.state != Level::RunState::Stage) return;
    const EnemyType* t = type();
    if (t == nullptr) return;
    const SpawnTick view = cameraTick(level.camera, level);
    const Tolm::Vec3 q = typeNodeWorld(worldMatrix(level.map), TypeNode::Hit).translation();
    const Tolm::Vec2 s = screenPosOrSide(q, view);
    level.heroHit(s.x, s.y, t->harmBeg, t->harmNum, true, Level::heroHitDamage(damage), splats, single);
    enterState("HIT_SUCCEEDED", level, -1);
    resetAccuracy();
}
