// The run of a level (once, or once per player in hot-seat turns), the players' damage, the
// end of the run, bonuses, hidden objects and footsteps.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "audio/manager/SoundCategory.h"
#include "engine/math/Random.h"
#include "engine/math/Screen.h"
#include "game/level/Bonus.h"
#include "game/level/Level.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace Level {

namespace {

// Null for a name without a set and for an empty set, which also keeps the modulo from dividing by
// zero. The callers test for null and stay silent.
Tolm::Sound_Buffer* randomFrom(const SoundSets& sets, const std::string& name) {
    const auto found = sets.find(name);
    if (found == sets.end() || found->second.empty()) return nullptr;
    return found->second[static_cast<size_t>(Tolm::randomInt()) % found->second.size()];
}

// The sizes are compared first, so the loop may index both strings by one counter. The casts
// matter because std::tolower is undefined for negative char values.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// A sequenced map gives each active player a full run, one after the other, with turnPlayer naming
// whose it is. Any other map is run once, for the main player.
Tolm::WString Level::play(bool continueFromCheckpoint_, Modul* parent_) {
    continueFromCheckpoint = continueFromCheckpoint_;
    GameState& game = *GameState::instance();
    turnPlayer = game.mainPlayerIndex;
    if (!map.sequenced) return run(parent_, true, false);

    Tolm::WString overall;
    bool anyActive = false;
    for (int slot = 0; slot < kPlayers; ++slot) {
        if (!game.players[slot].active) continue;
        anyActive = true;
        turnPlayer = slot;
        const Tolm::WString result = run(parent_, true, false);
        // One victory is enough for the whole group, and without one the latest result stands:
        // defeat, victory, defeat gives victory.
        overall = (overall == kResultVictory || result == kResultVictory) ? Tolm::WString(kResultVictory) : result;
        // Leaving the mission ends the turns of the players still to come. Their mission records
        // are reset, so nothing from before counts for a turn they never played. A victory won by
        // an earlier player still stands as the overall result.
        if (result == kResultEnd) {
            for (int later = slot + 1; later < kPlayers; ++later) game.players[later].mission = MissionRecord{};
            break;
        }
    }
    if (anyActive) return overall;
    // With no active slot the loop has not touched turnPlayer, so it still names the main player
    // and the level runs once as an ordinary one.
    map.sequenced = false;
    return run(parent_, true, false);
}

void Level::startHitCamera() {
    hitCamActive = true;
    hitCamNode = "hit_00" + std::to_string(1 + Tolm::randomInt() % 5);
}

void Level::playHarmSound() {
    if (Tolm::Sound_Buffer* sound = randomFrom(harmSets(), harmType))
        audio->play(sound, kSoundEffect, harmVolume, false, 1.0f);
}

// Both voices share one cooldown: a call within it is dropped, not queued, so hits in quick
// succession do not talk over each other.
void Level::playVoice(float volume) {
    if (voiceCooldownMs != 0) return;
    Tolm::Sound_Buffer* voice = (Tolm::randomInt() % 2 == 0) ? sounds.getDown : sounds.needMedic;
    audio->play(voice, kSoundVoice, volume, false, 1.0f);
    voiceCooldownMs = 5000;
}

// Ends the run once nobody is left. With two active players and one out, 1 < 2 and play goes on;
// the second one's fall gets past the test.
void Level::allOutCheck() {
    const GameState& game = *GameState::instance();
    int out = 0, active = 0;
    for (int p = 0; p < kPlayers; ++p) {
        out += addExcepPlayers[p] ? 1 : 0;
        active += game.players[p].active ? 1 : 0;
    }
    if (out < active) return;
    const bool deathCamera = combat && combat->deathCameraAllowed(0);
    fadeStep = 0.02f;
    deathCamActive = deathCamera;
    deathCamTime = 0.0f;
    // Either the death camera or the ending fade starts here, not both. defeatUnderway()
    // recognises either one.
    fadeActive = endAfterFade = !deathCamera;
    if (combat) combat->coverAll(true, 0.5f);
}

// Damage counts upwards, and a player is out on reaching the profile's maximum. ignoreInvulnerable
// gets past invulnerable but not past goodMode. A damage of -1 is no amount but an order to take
// the player out at once.
void Level::playerHurt(int player, int damage, bool ignoreInvulnerable) {
    if (!isPlayerIn(player) || goodMode || (invulnerable && !ignoreInvulnerable)) return;
    PlayerInfo& p = GameState::instance()->players[player];
    const int maximum = p.profile.maxHealth();
    if (damage == -1) {
        p.damage = maximum;
    } else {
        // Summed wide: a damage near the int limits (a huge challenge penalty) must not wrap.
        const int64_t sum = static_cast<int64_t>(p.damage) + damage;
        // The upper bound is the player's own maximum: 90 + 30 with a maximum of 100 stores 100,
        // which the test for being out below then meets.
        p.damage = static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), maximum));
    }
    startHitCamera();
    damageIndicators.push_back({0, 2.0f});
    playHarmSound();
    playVoice(2.0f);
    if (p.damage >= maximum) {
        addExcepPlayers[player] = true;
        allOutCheck();
    }
}

// An enemy's hit names no player: it goes to the least damaged one still in play, which spreads
// the damage over the group. x and y only place the marks on the screen.
void Level::heroHit(float x, float y, int variantBase, int variantRange, bool holdFire, int16_t damage, bool splats,
                    bool single) {
    if (invulnerable) return;
    GameState& game = *GameState::instance();
    if (holdFire && combat) {
        // The fire holds lie in consecutive tuning ids, one for each level index from 0 to 23. The
        // clamp keeps the id inside that block, so index 30 reads the last of them.
        const int level = std::clamp(levelNumber, 0, 23);  // already the 0-based mission index
        combat->holdEnemyFire(Tolm::tuningInt(Tolm::kTuningFirstEnemyFireHold + level));
    }
    float least = 100.0f;
    std::vector<int> candidates;
    for (int p = 0; p < kPlayers; ++p) {
        if (!game.players[p].active || addExcepPlayers[p]) continue;
        const float d = static_cast<float>(game.players[p].damage);
        // A smaller damage throws away the candidates so far and an equal one joins them. Damages
        // of 30, 10 and 10 leave the second and third player, and chance picks between them.
        if (d < least) {
            least = d;
            candidates.clear();
        }
        if (d == least) candidates.push_back(p);
    }
    if (candidates.empty()) return;
    const int target = candidates[static_cast<size_t>(Tolm::randomInt()) % candidates.size()];
    PlayerInfo& t = game.players[target];
    t.unhurt = 0;
    const int maximum = t.profile.maxHealth();
    if (t.damage < maximum) {
        startHitCamera();
        // In goodMode the camera, marks and sounds still play, but the damage stays as it was.
        if (!goodMode) t.damage += damage;
        if (splats) {
            // One splat for each point of damage, or a single one for the whole hit.
            const int count = single ? 1 : damage;
            for (int i = 0; i < count; ++i) {
                BloodSplat splat;
                // Three tries for a free place. If all of them conflict the last position is kept,
                // so a crowded screen still gets its mark.
                for (int attempt = 0; attempt < 3; ++attempt) {
                    splat.x = x + Tolm::randomRange(-0.2f, 0.2f);
                    splat.y = y + Tolm::randomRange(-0.2f, 0.2f);
                    // One conflict settles the attempt; scanning on would make a hit of
                    // thousands of damage quadratic in its splats.
                    const bool conflict =
                        std::any_of(bloodSplats.begin(), bloodSplats.end(), [&splat](const BloodSplat& other) {
                            return std::fabs(other.x - splat.x) < 0.2f || std::fabs(other.y - splat.y) < 0.2f;
                        });
                    if (!conflict) break;
                }
                splat.size = 2.0f;
                // A range of 0 or less (an enemy file's HARM NUM 0) means the base image only. The
                // base comes from the enemy's file too: near the int's top the sum stops there.
                const int64_t variant =
                    int64_t{variantBase} + (variantRange > 0 ? Tolm::randomInt() % variantRange : 0);
                splat.variant = static_cast<int>(std::min<int64_t>(variant, std::numeric_limits<int>::max()));
                bloodSplats.push_back(splat);
                // Times and splats are parallel lists joined by index, so the two must grow and
                // shrink together.
                bloodSplatTimes.push_back(2.0f);
            }
            const float aspect = Tolm::screenAspect;
            // The side is 0 within the screen's width, 2 beyond +aspect and 1 beyond -aspect. With
            // an aspect of 1.78, x = 2.0 gives side 2.
            for (int i = 0; i < count; ++i) damageIndicators.push_back({x > aspect ? 2 : (x < -aspect ? 1 : 0), 2.0f});
        }
        playHarmSound();
        playVoice(1.0f);
    }
    // Outside the block above, so that a target already at the maximum is also marked as out. The
    // HUD counts players from 1: target 0 hides CANVAS_P1.
    if (t.damage >= maximum) {
        hud->hideNow(u"CANVAS_P" + Tolm::WString(1, static_cast<char16_t>(u'1' + target)));
        addExcepPlayers[target] = true;
        allOutCheck();
    }
}

// Leaves one player standing, a single point from the end: with a maximum of 100 the first active
// player gets 99, and the other slots are marked as out. Players already out are passed over
// without using up the place of the first.
void Level::setUpFatalHit() {
    GameState& game = *GameState::instance();
    bool first = true;
    for (int p = 0; p < kPlayers; ++p) {
        if (addExcepPlayers[p]) continue;
        PlayerInfo& info = game.players[p];
        if (!info.active) {
            addExcepPlayers[p] = true;
        } else if (first) {
            info.damage = info.profile.maxHealth() - 1;
            first = false;
        } else {
            info.damage = info.profile.maxHealth();
            addExcepPlayers[p] = true;
        }
    }
}

// A fade counts only together with endAfterFade, since a fade alone does not mean that the run is
// ending.
bool Level::defeatUnderway() const {
    return deathCamActive || (fadeActive && endAfterFade) || killCamActive || state == RunState::CannotKillFade;
}

// Bonuses still waiting or on show have not reached the score yet, so their points are paid here,
// after a defeat too. Victory takes precedence over cannotKill.
void Level::endLevel(bool victory, bool cannotKill) {
    state = RunState::Ended;
    GameState& game = *GameState::instance();
    for (int p = 0; p < kPlayers; ++p) {
        for (const BonusEntry& entry : bonusEntries[p]) {
            game.players[p].mission.addPoints(entry.points, MissionRecord::ScoreFloor::Zero);
        }
    }
    finishWith(victory ? kResultVictory : (cannotKill ? kResultCannotKillDefeat : kResultDefeat));
}

void Level::awardBonus(const std::string& bonus, int player, const Tolm::WString& text) {
    if (bonus == "SNIPER" && sniperBonusOff) return;
    // Not a bonus but the start of a defeat, handled before the player index is checked because it
    // concerns the whole run. Invulnerability keeps further hits from interfering while the fade
    // runs.
    if (bonus == "CANNOT_KILL") {
        fadeStep = 0.012f;
        state = RunState::CannotKillFade;
        invulnerable = true;
        setSlowMotion(true);
        return;
    }
    if (player < 0 || player >= kPlayers) return;
    const std::vector<BonusDef>& defs = bonusDefs();
    BonusEntry entry;
    // There is no early exit, so the last of several definitions with the same name wins. An
    // unknown name keeps definition -1 and 0 points, but its entry is still queued with its text.
    for (size_t i = 0; i < defs.size(); ++i)
        if (sameIgnoringCase(defs[i].name, bonus)) entry.definition = static_cast<int32_t>(i);
    if (entry.definition >= 0) entry.points = defs[static_cast<size_t>(entry.definition)].points;
    entry.timeMs = Tolm::tuningInt(Tolm::kTuningBonusGrowMs);
    // The step is per millisecond and adds up to 10 over the growing time: 500 ms gives 0.02. A
    // time of 0 gets step 0 instead of a division by zero.
    entry.step = entry.timeMs != 0 ? 10.0f / static_cast<float>(entry.timeMs) : 0.0f;
    entry.text = text;
    bonusEntries[player].push_back(entry);
}

void Level::checkHiddenObjects() {
    GameState& game = *GameState::instance();
    bool flagged = false;
    for (int p = 0; p < kPlayers; ++p) {
        PlayerInfo& info = game.players[p];
        if (!info.active || addExcepPlayers[p]) continue;
        auto& entries = info.profile.hiddenObjects;
        HiddenObject* mine = nullptr;
        for (HiddenObject& h : entries)
            if (h.level == levelNumber) {
                mine = &h;
                break;
            }
        if (mine == nullptr) return;
        if (!mine->found) {
            mine->found = 1;
            flagged = true;
        }
        // The player's own entry for this level is in the list, so n is at least 1 and an empty
        // list cannot earn anything. With 10 entries the awards need 5, 8 (7.5 is not reachable)
        // and 10 found.
        const float n = static_cast<float>(entries.size());
        float found = 0.0f;
        for (const HiddenObject& h : entries) found += h.found ? 1.0f : 0.0f;
        if (found >= 0.5f * n) hud->awardAchievement(u"Achievement hidden objects 1", p);
        if (found >= 0.75f * n) hud->awardAchievement(u"Achievement hidden objects 2", p);
        if (found == n) hud->awardAchievement(u"Achievement hidden objects 3", p);
    }
    // One sound however many players gained the object, and none if they all had it before.
    if (flagged) audio->play(sounds.hiddenObject, kSoundGui, 1.0f, false, 1.0f);
}

// The ground name "null" is a text that stands for no footsteps. A ground without a sound set is
// silent too.
void Level::playFootstep() {
    if (ground == "null" || state != RunState::Rail) return;
    if (Tolm::Sound_Buffer* sound = randomFrom(footstepSets(), ground))
        audio->play(sound, kSoundEffect, footstepVolume, false, 1.0f);
}

}  // namespace Level
