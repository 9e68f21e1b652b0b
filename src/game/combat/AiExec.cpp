// Running a spawn point's AI script: entering states, collecting the transitions that apply at
// a clip end, at a state's entry or at a point of the path, drawing one by weight and running
// its commands on the spawn point, the players and the level.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/FatalAssert.h"
#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "engine/math/SaturatingInt.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/TextTokens.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/EnemyType.h"
#include "game/combat/Mechanic.h"
#include "game/combat/SpawnPoint.h"
#include "game/combat/ai/AiScript.h"
#include "game/level/Level.h"
#include "game/state/GameState.h"
#include "scene/object/Object.h"

namespace {

struct Candidate {
    size_t transition;
    float weight;
};

// Shared by every spawn point for the whole run; a nested evaluation (a GoTo run by a
// transition) empties both, so the outer evaluation's percentage candidates are dropped.
std::vector<Candidate>& clipCandidates() {
    static std::vector<Candidate> list;
    return list;
}

std::vector<Candidate>& percentCandidates() {
    static std::vector<Candidate> list;
    return list;
}

bool admits(const AiTransition& t, const std::string& param) {
    if (t.params.empty()) return true;
    for (const std::string& p : t.params)
        if (p == param) return true;
    return false;
}

const std::string& arg(const AiCommand& c, size_t i) {
    static const std::string empty;
    return i < c.args.size() ? c.args[i] : empty;
}

PlayerInfo* playerRecord(int player) {
    if (player < 0 || player >= Level::kPlayers) return nullptr;
    return &GameState::instance()->players[player];
}

constexpr float kPi = 3.141592653589793f;

// How deep state entries may nest. An instant transition enters another state at once (GoTo,
// or an alert or hit that wakes spawn points, itself among them); states that do so in a
// circle, or one that goes back to itself, would enter one another until the stack runs out.
// Real chains are a few states deep.
constexpr int kMaxNestedStateJumps = 64;
// How many entries one outermost entry may bring about in all. An alert wakes every spawn
// point in reach, so alert states that alert again branch at each depth: two such spawn
// points would make 2^64 entries within the depth above.
constexpr int kMaxStateJumpsAtOnce = 1024;
int nestedStateJumps = 0;
int stateJumpsAtOnce = 0;
bool stateJumpsLogged = false;

struct NestedStateJump {
    NestedStateJump() {
        if (nestedStateJumps++ == 0) {
            stateJumpsAtOnce = 0;
            stateJumpsLogged = false;
        }
        ++stateJumpsAtOnce;
    }
    ~NestedStateJump() { --nestedStateJumps; }
    NestedStateJump(const NestedStateJump&) = delete;
    NestedStateJump& operator=(const NestedStateJump&) = delete;
};

}  // namespace

const AiScript* SpawnPoint::script() const {
    const EnemyType* t = type();
    if (t == nullptr) return nullptr;
    const std::vector<std::vector<AiScript>>& groups = combatLists().aiGroups;
    if (t->aiGroup < 0 || t->aiGroup >= static_cast<int>(groups.size())) return nullptr;
    const std::vector<AiScript>& group = groups[static_cast<size_t>(t->aiGroup)];
    if (scriptIndex < 0 || scriptIndex >= static_cast<int>(group.size())) return nullptr;
    return &group[static_cast<size_t>(scriptIndex)];
}

void SpawnPoint::jumpToState(const AiTransition& transition, Level::Level& level, const AnimSnapshot& snapshot) {
    if (deaths != 0) return;
    // The transition may live in the script that the jump re-evaluates: copy the name first.
    stateName = transition.sourceState;
    aiParamAtEntry = aiParam;
    if (stateName.find("(STA)") != std::string::npos) moveMode = 0;
    if (stateName.find("(DYN)") != std::string::npos) moveMode = 1;
    const AiScript* s = script();
    if (s == nullptr) return;
    if (nestedStateJumps >= kMaxNestedStateJumps ||
        (nestedStateJumps > 0 && stateJumpsAtOnce >= kMaxStateJumpsAtOnce)) {
        // The state is entered, but its instant transitions wait for the next event.
        if (!stateJumpsLogged)
            Tolm::logError(Tolm::engineLog, "AI script %s.ai:%d: states enter one another at once, %d deep or %d in all; "
                           "the chain stops in %s\n", s->name.c_str(), static_cast<int>(transition.line),
                           kMaxNestedStateJumps, kMaxStateJumpsAtOnce, stateName.c_str());
        stateJumpsLogged = true;
        return;
    }
    const NestedStateJump nested;
    evaluateTransitions(s->instantTransitions, true, false, level, snapshot);
}

void SpawnPoint::reevaluate(Level::Level& level) {
    const AiScript* s = script();
    if (anim.ended() && repeatCountdown < 1) {
        if (s == nullptr || moveMode == 2) return;
        const AnimSnapshot start{static_cast<float>(anim.clipBounds(anim.currentClip()).start), 0.0f, 1.0f, 0.0f};
        evaluateTransitions(s->transitions, true, moveMode == 1, level, start);
        return;
    }
    if (anim.ended()) --repeatCountdown;
    if (moveMode == 1 && s != nullptr) evaluateTransitions(s->transitions, false, true, level, anim.snapshot());
}

void SpawnPoint::evaluateTransitions(const std::vector<AiTransition>& list, bool byClip, bool byPercent,
                                     Level::Level& level, const AnimSnapshot& snapshot) {
    std::vector<Candidate>& clips = clipCandidates();
    std::vector<Candidate>& percents = percentCandidates();
    clips.clear();
    percents.clear();
    const int32_t clip = anim.currentClip();
    for (size_t i = 0; i < list.size(); ++i) {
        const AiTransition& t = list[i];
        if (byClip && t.percent < 0.0f && (t.sourceClip == clip || t.sourceClip == kClipInstant) &&
            (t.sourceClip == kClipStart || t.sourceState == stateName) && admits(t, aiParamAtEntry))
            clips.push_back({i, t.weight});
        if (byPercent && t.percent >= 0.0f) {
            const float d = pathLength * t.percent - t.offset;
            if (walkedBefore < d && d <= walked && t.sourceState == stateName && admits(t, aiParamAtEntry))
                percents.push_back({i, t.weight});
        }
    }
    runCandidates(true, list, level, snapshot);
    runCandidates(false, list, level, snapshot);
}

void SpawnPoint::runCandidates(bool clipList, const std::vector<AiTransition>& list, Level::Level& level,
                               const AnimSnapshot& snapshot) {
    const std::vector<Candidate>& candidates = clipList ? clipCandidates() : percentCandidates();
    if (candidates.empty()) return;
    float sum = 0.0f;
    for (const Candidate& c : candidates) {
        if (c.weight < 0.0f || c.weight > 100.0f)
            Tolm::logWarning(Tolm::engineLog, "Something is horribly wrong! %f\n", static_cast<double>(c.weight));
        sum += c.weight;
    }
    float r = Tolm::randomRange(0.0f, sum);
    size_t chosen = candidates.back().transition;
    for (const Candidate& c : candidates) {
        r -= c.weight;
        if (r <= 0.0f) {
            chosen = c.transition;
            break;
        }
    }
    const AiTransition& t = list[chosen];
    if (t.targetClip != kClipNull) anim.switchClip(t.targetClip, t.blendTicks);
    // In 64 bits: a range written near the ends of int32 neither wraps its span nor its count.
    const int64_t from = t.repeatFrom;
    const int64_t to = t.repeatTo;
    repeatCountdown = Tolm::saturatingInt(static_cast<double>(to > from ? from + Tolm::randomInt() % (to - from)
                                                                        : from - 1));
    for (const AiCommand& command : t.commands) runCommand(command, t, level, snapshot);
}

bool SpawnPoint::enterState(const std::string& name, Level::Level& level, int player) {
    if (deaths != 0) return false;
    const AiScript* s = script();
    if (s == nullptr) return false;
    const auto lastOf = [&](const std::vector<AiTransition>& list, const auto& matches) -> const AiTransition* {
        const AiTransition* found = nullptr;
        for (const AiTransition& t : list)
            if (matches(t) && allowsTransition(t)) found = &t;
        return found;
    };
    const auto take = [&](const auto& matches) {
        if (const AiTransition* b = lastOf(s->instantTransitions, matches)) {
            anim.setCausingPlayer(player);
            jumpToState(*b, level, anim.snapshot());
            return true;
        }
        if (const AiTransition* a = lastOf(s->transitions, matches)) {
            jumpToState(*a, level, anim.snapshot());
            return true;
        }
        return false;
    };
    if (take([&](const AiTransition& t) { return t.sourceState == name; })) return true;
    const std::string stat = name + "(STA)", dyn = name + "(DYN)";
    return take([&](const AiTransition& t) {
        const std::string source = Tolm::removeSpacesNarrow(t.sourceState);
        return source == stat || source == dyn;
    });
}

Tolm::Matrix34 SpawnPoint::modelNodeAtCurrentTime(const std::string& name) const {
    const EnemyType* t = type();
    if (t == nullptr || t->model == nullptr) return {};
    return t->model->getNodeTransform(t->model->findNode(name.c_str()), anim.current().time);
}

void SpawnPoint::runCommand(const AiCommand& c, const AiTransition& from, Level::Level& level,
                            const AnimSnapshot& snapshot) {
    GameState& game = *GameState::instance();
    const int causing = anim.causingPlayer();
    PlayerInfo* cp = playerRecord(causing);
    EnemyType* t = type();
    const auto nodeWorld = [&]() {
        Tolm::Matrix34 m;
        level.map.nodeMatrix(m, node, pathPos);
        return m * localMatrix();
    };
    // The commands that read the enemy type do nothing once an earlier command of the same
    // transition (RESET_SP) has made the spawn point inactive.
    switch (c.opcode) {
    case kAiGoTo: enterState(arg(c, 0), level, -1); break;
    case kAiRotMtxZ: {
        const float a = c.value1 * kPi / 180.0f;
        const float co = std::cos(a), si = std::sin(a);
        placement = placement * Tolm::Matrix34(co, -si, 0, 0, si, co, 0, 0, 0, 0, 1, 0);
        break;
    }
    case kAiCountAsDead: releasesStage = 1; break;
    case kAiTransMtx: placement = placement * Tolm::Matrix34(1, 0, 0, c.value1, 0, 1, 0, c.value2, 0, 0, 1, c.value3); break;
    case kAiShootBeg: shooting = 1; break;
    case kAiShootEnd: shooting = 0; break;
    case kAiAlert: {
        if (t != nullptr && t->model != nullptr) {
            const AnimSnapshot s = anim.snapshot();
            const int n = t->model->findNode(arg(c, 0).c_str());
            const Tolm::Matrix34 pose = Tolm::add(t->model->getNodeTransform(n, s.currentTime).scaled(s.currentWeight),
                                                  t->model->getNodeTransform(n, s.previousTime).scaled(s.previousWeight));
            level.alert((nodeWorld() * pose).translation(), c.value1, arg(c, 1), -1.0f);
        }
        shooting = 0;
        break;
    }
    case kAiBonus:
    case kAiBonusTotal:
        Tolm::fatalAssert(!arg(c, 0).empty(), "Nie podano nazwy bonusu w skrypcie AI!");
        if (c.opcode == kAiBonus) {
            if (cp != nullptr) level.awardBonus(arg(c, 0), causing, {});
        } else {
            for (int p = 0; p < Level::kPlayers; ++p)
                if (game.players[p].active) level.awardBonus(arg(c, 0), p, {});
        }
        break;
    case kAiNewFpm: moveFpm = c.value1; break;
    case kAiSetParam: aiParam = arg(c, 0); break;
    case kAiResetSp: reset(); break;
    case kAiHeal:
        if (cp == nullptr) break;
        if (cp->damage > 0) {
            if (cp->damage < cp->profile.maxHealth()) cp->damage = 0;
            level.flashHealth(causing);
        } else {
            level.awardBonus("UNTOUCHABLE", causing, {});
        }
        break;
    case kAiAmmo:
        for (int p = 0; p < Level::kPlayers; ++p) {
            PlayerInfo& info = game.players[p];
            if (!info.active || level.isPlayerOut(p)) continue;
            if (info.reserveAmmoUsed == 0) {
                level.awardBonus("ARMED", p, {});
                continue;
            }
            // In 64 bits: a negative ammo capacity can leave the reserve used near the int's lowest value.
            info.reserveAmmoUsed = static_cast<int32_t>(
                std::max<int64_t>(c.intValue1 > 0 ? int64_t{info.reserveAmmoUsed} - c.intValue1 : 0, 0));
            if (causing < 0) continue;
            if (auto* mechanic = dynamic_cast<Mechanic*>(level.combat.get()))
                mechanic->playerWeapons.leavePistol(causing);
            level.flashAmmo(p);
        }
        break;
    case kAiExplosives:
        if (cp == nullptr) break;
        if (cp->grenadesUsed > 0) {
            cp->grenadesUsed = 0;
            level.flashGrenades(causing);
        } else {
            level.awardBonus("ARMED", causing, {});
        }
        break;
    case kAiSetNodeMtx:
        if (nodeMatrixSet) break;
        nodeMatrixSet = 1;
        [[fallthrough]];
    case kAiMulNodeMtx:
        if (t != nullptr) placement = placement * t->nodeMatrix(arg(c, 0), snapshot);
        break;
    case kAiSetHitCounter: aimBudget = c.value1; break;
    case kAiSetNullCounter: burstClock = c.intValue1; break;
    case kAiBurstParticle: {
        if (t == nullptr) break;
        const Tolm::Matrix34 m = nodeWorld() * modelNodeAtCurrentTime(arg(c, 1));
        const float power[2] = {c.value1, c.value1};
        const float intensity[2] = {c.value2, c.value2};
        const float size[2] = {c.value3, c.value3};
        const float colour[3] = {1.0f, 1.0f, 1.0f};
        const float zone[3] = {0.0f, 0.0f, 0.0f};
        level.spawnParticleEffect(arg(c, 0), m, power, intensity, size, colour, {}, zone);
        break;
    }
    case kAiLayersOff:
        for (const std::string& a : c.args) anim.hideLayer(a);
        break;
    case kAiColidZoneOff:
        if (t == nullptr) break;
        for (const std::string& a : c.args) {
            if (collider != nullptr) collider->removeZone(a);
            zonesOff.push_back(a);
            const std::string bare = Tolm::removeSpacesNarrow(a);
            for (size_t i = 0; i < zoneNames.size();) {
                if (zoneNames[i] == bare) {
                    zoneNames[i] = zoneNames.back();
                    zoneNames.pop_back();
                } else {
                    ++i;
                }
            }
        }
        break;
    case kAiResetPoz:
        pathPos = pathStart;
        walked = 0.0f;
        break;
    case kAiStopAllSounds: anim.stopSounds(); break;
    case kAiAwardPoints:
        if (cp != nullptr) cp->mission.addPoints(Tolm::toInt(arg(c, 0)));
        break;
    case kAiSpawnNew: {
        if (t == nullptr || manager == nullptr) break;
        SpawnRequest request;
        request.node = node;
        request.startFrame = pathStart;
        request.endFrame = pathEnd;
        request.offset = modelNodeAtCurrentTime(arg(c, 2));
        request.typeList = arg(c, 0);
        request.aiScript = arg(c, 1);
        if (const AiScript* s = script()) request.origin = s->name + ".ai:" + std::to_string(from.line);
        const_cast<Mechanic*>(manager)->queueSpawn(request);
        break;
    }
    case kAiForceHit:
        if (t != nullptr) forceHit(level, c.forceHitDamage, c.flagA, c.flagB);
        break;
    case kAiHoming:
        homingSpeed = c.value1;
        homingYawLimit = c.value2;
        homingPitchLimit = c.value3;
        break;
    case kAiSetProgress: pathPos = pathStart + (pathEnd - pathStart) * c.value1; break;
    case kAiSetUnkillable: unkillable = c.intValue1 != 0 ? 1 : 0; break;
    case kAiKillSideLogic: {
        if (t == nullptr) break;
        // A spawn point is killed once: a second declaration (two events reaching the killing
        // state) books nothing more and keeps the player the first one credited.
        const bool first = !killCounted();
        if (cp != nullptr && first) {
            countKill(*cp, level.combat ? level.combat->currentWeaponName(causing) : std::string());
            cp->mission.addPoints(t->points);
            if (t->countsBody) awardKillAchievements(causing);
            awardBonusOrChain(causing, level);
        }
        aimBudget = -1.0f;
        shooting = 0;
        burstDelay = burstPeriod = -1;
        if (!manualShot) warningLevel = -1;
        dyingMs = 250;
        if (first) killer = causing;
        break;
    }
    case kAiCoverBreaker: Level::coverBroken() = true; break;
    case kAiHiddenObj: level.checkHiddenObjects(); break;
    default: break;
    }
}
