// What a hit does to an enemy: damage by zone, reactions of unkillable enemies, the kill with
// its statistics, achievements, bonuses, kill chain and score, and the death clip; explosions
// and alerts over every spawn point of the combat manager.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "engine/math/SaturatingInt.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/EnemyType.h"
#include "game/combat/Mechanic.h"
#include "game/combat/SpawnPoint.h"
#include "game/level/Level.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace {

constexpr const char* kQualifier = "{{{";

void achieve(int player, const char* name) { GameState::instance()->awardAchievement(Tolm::widen(name), player); }

void cutQualifier(std::string& param) {
    const size_t at = param.find(kQualifier);
    if (at != std::string::npos) param.resize(at);
}

int activePlayers() {
    int n = 0;
    for (const PlayerInfo& p : GameState::instance()->players) n += p.active ? 1 : 0;
    return n;
}

}  // namespace

void SpawnPoint::countKill(PlayerInfo& p, const std::string& weapon) {
    ++p.mission.kills;
    if (weapon == "_pistol") ++p.mission.pistolKills;
    else if (!weapon.empty() && weapon.find("std") == std::string::npos) ++p.mission.specialKills;
}

void SpawnPoint::awardKillAchievements(int player) const {
    const PlayerInfo& p = GameState::instance()->players[player];
    // Saved totals come from the profile file and may stand at the int's top: summed wide, this
    // level's kills never wrap them below the thresholds.
    const int64_t kills = static_cast<int64_t>(p.totalKills()) + p.mission.kills;
    const int64_t pistol = static_cast<int64_t>(p.totalPistolKills()) + p.mission.pistolKills;
    const int64_t special = static_cast<int64_t>(p.totalSpecialKills()) + p.mission.specialKills;
    if (kills >= 250) achieve(player, "Achievement kills 1");
    if (kills >= 500) achieve(player, "Achievement kills 2");
    if (kills >= 1000) achieve(player, "Achievement kills 3");
    if (pistol >= 250) achieve(player, "Achievement pistol kills");
    if (special >= 500) achieve(player, "Achievement special kills");
}

void SpawnPoint::awardBonusOrChain(int player, Level::Level& level) const {
    const EnemyType* t = type();
    if (t != nullptr && !t->bonus.empty()) {
        level.awardBonus(t->bonus, player, {});
        return;
    }
    PlayerInfo& p = GameState::instance()->players[player];
    // The timer is set in whole milliseconds, so the comparison uses the same truncated value:
    // a fractional chain time must still recognise a second kill in the same tick. The file's
    // time may lie beyond the int's range: it stops at its ends.
    const int32_t chainTime = Tolm::saturatingInt(Tolm::tuningFloat(Tolm::kTuningChainTime));
    const bool splash = p.killChainTimerMs == chainTime;
    p.killChainTimerMs = chainTime;
    ++p.killChainCount;
    const int count = p.killChainCount;
    if (splash) {
        if (count >= 4) achieve(player, "Achievement splash chain 1");
        if (count >= 5) achieve(player, "Achievement splash chain 2");
        return;
    }
    if (count >= 5) achieve(player, "Achievement chain 1");
    if (count >= 7) achieve(player, "Achievement chain 2");
    const float c = static_cast<float>(count);
    const char* bonus = c >= Tolm::tuningFloat(Tolm::kTuningChain3Kills)   ? "CHAIN3"
                        : c >= Tolm::tuningFloat(Tolm::kTuningChain2Kills) ? "CHAIN2"
                        : c >= Tolm::tuningFloat(Tolm::kTuningChain1Kills) ? "CHAIN1"
                                                            : nullptr;
    if (bonus != nullptr) level.awardBonus(bonus, player, Tolm::widen(" x" + std::to_string(count)));
}

bool SpawnPoint::takeHit(const Tolm::Matrix44& shot, int player, const std::string& zone, int zoneIndex,
                         Level::Level& level, float damage, bool& headShot, bool counts) {
    if (zone.empty()) Tolm::printLine("\nchyba zone jakis nie do konca taki ok");
    return hit(shot, player, {{zone, zoneIndex}}, level, damage, headShot, counts);
}

bool SpawnPoint::hit(const Tolm::Matrix44& shot, int player, const std::vector<ZoneRef>& zones,
                     Level::Level& level, float damage, bool& headShot, bool counts) {
    // A damage of NaN (from a file's numbers) would kill at once and leave NaN in the level's
    // damage counters for good.
    if (zones.empty() || std::isnan(damage)) return false;
    bool result = headShotTaken != 0;
    // A hit on an enemy already dead (a pellet or a shot after the grenade that killed it) is
    // no head shot: it would earn a HEAD bonus and double the kill's points pop-up.
    const bool singleHead = zones.size() == 1 && zones[0].first == "head" && !headShotTaken && !killCounted();
    if (singleHead) {
        headShot = true;
        result = true;
    }
    level.demolitionDamage += damage;
    level.damageDealt += damage;
    if (level.damageToGo > 0.0f) level.damageToGo = std::max(level.damageToGo - damage, 0.0f);
    EnemyType* t = type();
    if (t == nullptr) return result;
    const auto finish = [&] {
        headShotTaken = result ? 1 : 0;
        return result;
    };

    hitFlash = 3.0f;
    const float before = hitPoints;
    float factor = 0.0f;
    for (const ZoneRef& z : zones) {
        const auto found = t->hitZones.find(z.first);
        if (found == t->hitZones.end() || z.second < 0 || z.second >= static_cast<int>(found->second.size()))
            continue;
        factor += found->second[static_cast<size_t>(z.second)].damageFactor;
    }
    factor /= static_cast<float>(zones.size());
    hitPoints -= damage * factor;

    GameState& game = *GameState::instance();
    PlayerInfo* p = player >= 0 && player < Level::kPlayers ? &game.players[player] : nullptr;
    const std::string weapon = p != nullptr && level.combat ? level.combat->currentWeaponName(player) : std::string();
    if (counts && t->countsBody && p != nullptr) {
        ++p->mission.hits;
        if (weapon == "snipe") ++p->mission.sniperHits;
    }

    if (t->unkillable || unkillable) {
        shooting = 0;
        const std::string saved = aiParam;
        for (const ZoneRef& z : zones) {
            aiParam = saved + kQualifier + z.first;
            for (int u = 0; u <= 9; ++u) {
                const float threshold = static_cast<float>(u) / 10.0f * t->hitPoints;
                if (before > threshold && threshold >= hitPoints &&
                    enterState(std::to_string(u) + "/10_HP", level, player))
                    break;
            }
            enterState("OBJ_HITED", level, player);
        }
        cutQualifier(aiParam);
        return finish();
    }
    if (hitPoints > 0.0f) return finish();

    shooting = 0;
    releasesStage = 1;
    if (killCounted()) return finish();

    if (p != nullptr) {
        if (t->countsBody) {
            countKill(*p, weapon);
            awardKillAchievements(player);
            killer = player;
        }
        awardBonusOrChain(player, level);
        const Tolm::Vec3 from{shot.m[0][3], shot.m[1][3], shot.m[2][3]};
        Tolm::Matrix34 nodeAt;
        const Tolm::Vec3 at = level.map.nodeMatrix(nodeAt, node, pathPos).translation();
        if ((at - from).length() > Tolm::tuningFloat(Tolm::kTuningSniperDistance)) {
            level.awardBonus("SNIPER", player, {});
            // The statistic counts the bonuses awarded: the script may have switched this one off.
            if (!level.sniperBonusOff) ++p->mission.sniperBonuses;
        }
        // The type's points come from its file: doubled and added they may pass the score's range.
        // The sum is taken in double, which holds every score exactly: a float would round a
        // score past 2^24 and lose points.
        const float points = static_cast<float>(t->points) * (headShot ? 2.0f : 1.0f);
        const float scale = activePlayers() == 1 ? 1.0f : Tolm::tuningFloat(Tolm::kTuningMultiPlayerScore);
        const double added = static_cast<double>(points * scale);
        p->mission.addPoints(added);
    }

    ++deaths;
    aimBudget = -1.0f;
    dyingMs = 0;
    warningLevel = -1;
    shooting = 0;
    burstDelay = burstPeriod = -1;

    struct DeathCandidate {
        int32_t clip;
        int32_t kind;
    };
    std::vector<DeathCandidate> candidates;
    for (const auto& [name, clip] : t->deathClips) {
        std::vector<std::string> captures;
        if (!Tolm::matchPattern(name, "DEATH_ZONE(*)*", captures) || captures.empty()) continue;
        for (const ZoneRef& z : zones) {
            if (captures[0] == z.first) candidates.push_back({clip, 0});
            else if (captures[0] == "DYN_ONLY" && moveMode == 1) candidates.push_back({clip, 2});
        }
    }
    if (!candidates.empty()) {
        const DeathCandidate chosen = candidates[static_cast<size_t>(Tolm::randomInt()) % candidates.size()];
        moveMode = chosen.kind;
        if (chosen.kind == 0) placement = placement * modelNodeAtCurrentTime(t->positionNodeName);
        anim.switchClip(chosen.clip, 0);
    }

    for (const ZoneRef& z : zones) {
        if (p == nullptr || z.first != "head" || zones.size() != 1 || headShotTaken) continue;
        ++p->mission.headshots;
        headShot = true;
        result = true;
        const int64_t total = static_cast<int64_t>(p->totalHeadshots()) + p->mission.headshots;
        if (total >= 50) achieve(player, "Achievement headshots 1");
        if (total >= 100) achieve(player, "Achievement headshots 2");
    }
    return finish();
}

void Mechanic::splashDamage(const Tolm::Vec3& position, float radius, int player, const Tolm::Matrix44& shot,
                            Level::Level& lvl, float damage, bool counts) {
    // The alert names the player of the explosion, whose event the scripts' reactions are.
    lvl.alert(position, radius, "SPLASH", static_cast<float>(player));
    bool first = true;
    for (SpawnPoint& s : spawnPoints) {
        if (!s.live()) continue;
        const float d2 = (s.worldMatrix(lvl.map).translation() - position).lengthSquared();
        // Written so that a radius of NaN reaches nobody.
        if (!(d2 < radius * radius)) continue;
        std::vector<SpawnPoint::ZoneRef> zones;
        for (const auto& [name, records] : s.type()->hitZones)
            for (size_t i = 0; i < records.size(); ++i) zones.emplace_back(name, static_cast<int>(i));
        bool headShot = false;
        s.hit(shot, player, zones, lvl, (1.0f - d2 / (radius * radius)) * damage, headShot, first && counts);
        first = false;
    }
}

void Mechanic::alert(const Tolm::Vec3& position, Level::Level& lvl, float radius, const std::string& event,
                     float parameter) {
    for (SpawnPoint& s : spawnPoints) {
        if (!s.live() || s.deaths != 0) continue;
        const EnemyType* t = s.type();
        const Tolm::Vec3 p = s.nodeWorldPosition(lvl.map, t->allNode);
        if (!((p - position).lengthSquared() < radius * radius)) continue;  // NaN reaches nobody
        const std::string qualified = s.aiParam + kQualifier + event;
        s.aiParam = qualified;
        s.enterState("ALERT", lvl, static_cast<int>(parameter));
        if (s.aiParam == qualified) cutQualifier(s.aiParam);
    }
}
