#pragma once
// What a mission script can check of the running level and its combat, read as text so that
// a check prints the same line on every run.
#include <string>

namespace Level {
class Level;
}

namespace MissionRun {

// The value of one quantity for player 0 (the only player of a run):
//   stage      the key of the stage the level holds in (-1 outside the stage state)
//   state      the level state (0 stage, 1 rail, 2 kill camera, 3 ended, 4 fade)
//   time       the level clock in seconds, two decimals
//   live       the live spawn points' names in list order, comma separated ("none")
//   damage     the player's damage taken
//   weapon     the current weapon's name
//   clip       rounds in the current weapon's clip
//   reserve    rounds left in the player's reserve
//   heat       the weapon heat, one decimal
//   trigger    "blocked" or "free": whether the current weapon refused its trigger
//   kills, hits, rounds, headshots, score   the player's mission record
//   bonuses    the names of the bonuses awarded in this level, in order ("none")
//   qte        the level's last quick-time result (-1 none, 0 passed, 1 failed)
//   banner     the prompt's banner: "QTE OnTime", "QTE TooSlow" or "none"
//   checkpoint "saved" or "none"
//   result     the level's result ("none" while it runs)
// False for a name that is none of these.
bool readState(Level::Level& level, const std::string& what, std::string& value);

}  // namespace MissionRun
