/*
 * Turns one named quantity of a running level into text. A chain of name comparisons picks the
 * source, which is the level itself, its combat or player 0's records, and small helpers give
 * floats a fixed number of decimals and join lists with commas. Something absent is written as a
 * plain word or number, so a check has text to compare even when the level has no combat.
 */
#include "MissionState.h"

#include <cstdio>

#include "engine/strings/WideNarrow.h"
#include "game/combat/Mechanic.h"
#include "game/combat/QuickTimeEvent.h"
#include "game/level/Bonus.h"
#include "game/level/Level.h"
#include "game/state/GameState.h"

namespace MissionRun {

namespace {

std::string fixed(float value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return text;
}

// The comma goes in front of a name once out holds text, so "a" and "b" give "a,b" with none
// trailing.
std::string joined(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ",") + name;
    return out;
}

}  // namespace

bool readState(Level::Level& level, const std::string& what, std::string& value) {
    PlayerInfo& player = GameState::instance()->players[0];
    // Null when the level has no combat or one of another type; the branches below that use it
    // each have a fallback for that.
    Mechanic* combat = dynamic_cast<Mechanic*>(level.combat.get());
    const WeaponInstance* weapon = combat != nullptr ? combat->playerWeapons.currentWeapon(0) : nullptr;
    if (what == "stage") {
        value = std::to_string(level.state == Level::RunState::Stage ? level.stageKey : -1);
    } else if (what == "state") {
        value = std::to_string(static_cast<int>(level.state));
    } else if (what == "time") {
        value = fixed(level.levelClock, 2);
    } else if (what == "live") {
        std::vector<std::string> names;
        if (combat != nullptr)
            for (const SpawnPoint& spawn : combat->spawnPoints)
                if (spawn.live()) names.push_back(spawn.spawnName);
        value = joined(names);
    } else if (what == "damage") {
        value = std::to_string(player.damage);
    } else if (what == "weapon") {
        value = combat != nullptr ? combat->currentWeaponName(0) : "";
        // Covers both a level without combat and a weapon whose name is empty.
        if (value.empty()) value = "none";
    } else if (what == "clip") {
        value = std::to_string(combat != nullptr ? combat->ammoInClip(0) : 0);
    } else if (what == "reserve") {
        // The player record holds rounds used, not rounds left: a capacity of 120 with 30 used
        // gives 90.
        value = std::to_string(player.profile.ammoCapacity() - player.reserveAmmoUsed);
    } else if (what == "heat") {
        value = fixed(player.weaponHeat, 1);
    } else if (what == "trigger") {
        // Having no current weapon also reads as "free".
        value = weapon != nullptr && weapon->triggerBlocked ? "blocked" : "free";
    } else if (what == "kills") {
        value = std::to_string(player.mission.kills);
    } else if (what == "hits") {
        value = std::to_string(player.mission.hits);
    } else if (what == "rounds") {
        value = std::to_string(player.mission.roundsShot);
    } else if (what == "headshots") {
        value = std::to_string(player.mission.headshots);
    } else if (what == "score") {
        value = std::to_string(player.mission.score);
    } else if (what == "bonuses") {
        std::vector<std::string> names;
        const auto& defs = Level::bonusDefs();
        // An entry whose definition index is out of range still adds "?", so the list keeps its
        // length and order.
        for (const Level::BonusEntry& entry : level.bonusEntries[0])
            names.push_back(entry.definition >= 0 && static_cast<size_t>(entry.definition) < defs.size()
                                ? defs[static_cast<size_t>(entry.definition)].name
                                : "?");
        value = joined(names);
    } else if (what == "qte") {
        value = std::to_string(level.qteResult);
    } else if (what == "banner") {
        const QuickTimeEvent& prompt = quickTimeEvent();
        // The result counts only while a banner is up; a result other than 1 or 2 reads as "none".
        value = prompt.bannerState == 0 ? "none" : prompt.result == 1 ? "QTE OnTime" : prompt.result == 2 ? "QTE TooSlow" : "none";
    } else if (what == "checkpoint") {
        value = Level::Level::checkpointSaved() ? "saved" : "none";
    } else if (what == "result") {
        value = level.result.empty() ? "none" : Tolm::narrow(level.result);
    } else {
        // An unknown name leaves value as the caller passed it.
        return false;
    }
    return true;
}

}  // namespace MissionRun
