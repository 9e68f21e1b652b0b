/*
 * Puts the played level's result and the counters of the main player's mission record, read from
 * the shared GameState, into one line of text.
 */
#include "LevelEndLine.h"

#include <cstdio>

#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"
#include "game/state/GameState.h"

namespace MissionRun {

std::string levelEndLine(const Level::Level& played) {
    const MissionRecord& record = GameState::instance()->mainPlayer().mission;
    // snprintf cuts a longer line at 255 characters.
    char line[256];
    // An empty result prints as "none", so the field is not left blank.
    std::snprintf(line, sizeof line,
                  "level end %s: score %d time %d kills %d pistol kills %d special kills %d headshots %d hits %d "
                  "rounds %d objects %d sniper bonuses %d",
                  played.result.empty() ? "none" : Tolm::narrow(played.result).c_str(), record.score,
                  record.timeSeconds, record.kills, record.pistolKills, record.specialKills, record.headshots,
                  record.hits, record.roundsShot, record.objectsDestroyed, record.sniperBonuses);
    return line;
}

}  // namespace MissionRun
