/*
 * Turns a mission's record into profile lines and back, and does its score and counter arithmetic
 * without overflow. Writing and reading walk the same list of member pointers after the two flags,
 * so the list's order is the file format and its length plus two must equal kLines.
 */
#include "game/profiles/MissionRecord.h"

#include <algorithm>
#include <climits>

#include "engine/math/SaturatingInt.h"
#include "engine/strings/NumberText.h"

namespace {

// The saved counters in file order.
int32_t MissionRecord::* const kSavedCounters[] = {
    &MissionRecord::score,        &MissionRecord::timeSeconds,      &MissionRecord::kills,
    &MissionRecord::pistolKills,  &MissionRecord::specialKills,     &MissionRecord::headshots,
    &MissionRecord::hits,         &MissionRecord::roundsShot,       &MissionRecord::objectsDestroyed,
    &MissionRecord::sniperBonuses,
};

}  // namespace

void MissionRecord::serialize(std::vector<Tolm::WString>& lines) const {
    lines.push_back(boolToWideText(unlocked != 0));
    lines.push_back(boolToWideText(completed != 0));
    for (int32_t MissionRecord::*counter : kSavedCounters) lines.push_back(Tolm::toWString(this->*counter));
}

bool MissionRecord::parse(int& index, const std::vector<Tolm::WString>& lines) {
    const int start = index;
    // Moved on before anything is read, so a short record still leaves the index where the next
    // would start; near INT_MAX it stops instead of overflowing.
    index = start <= INT_MAX - kLines ? start + kLines : INT_MAX;
    const auto line = [&](int i) -> Tolm::WString {
        const long at = static_cast<long>(start) + i;
        return at >= 0 && at < static_cast<long>(lines.size()) ? lines[static_cast<size_t>(at)] : Tolm::WString();
    };
    unlocked = wideTextToBool(line(0)) ? 1 : 0;
    completed = wideTextToBool(line(1)) ? 1 : 0;
    int i = 2;
    for (int32_t MissionRecord::*counter : kSavedCounters) this->*counter = Tolm::wideToInt(line(i++));
    // With 30 lines and start 24, the flags and first four counters are read, the other six become
    // 0, and the answer is false.
    return start >= 0 && static_cast<long>(start) + kLines <= static_cast<long>(lines.size());
}

// The division drops the fraction: 7 hits in 9 rounds give 77.
int MissionRecord::accuracyPercent() const {
    // The rounds count the throws too.
    if (roundsShot == 0) return 0;
    // Records saved before a shotgun round counted one hit at most, or before a grenade's throw
    // counted a round, can hold more hits than rounds.
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(hits) * 100 / roundsShot, 0, 100));
}

void MissionRecord::addPoints(double points, ScoreFloor floor) {
    score = Tolm::saturatingInt(static_cast<double>(score) + points);
    // The floor applies to the sum, not the points: -50 plus a bonus of 20 becomes 0, not -30.
    if (floor == ScoreFloor::Zero) score = std::max(score, 0);
}

void addCounter(int32_t& into, int32_t value) {
    into = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(into) + value, INT32_MIN, INT32_MAX));
}
