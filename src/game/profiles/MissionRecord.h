#pragma once
// The counters of one mission: the flags and ten counters that the profile file keeps, and
// three counters that live only while the mission is played.
#include <cstdint>
#include <vector>

#include "engine/core/WideString.h"

struct MissionRecord {
    static constexpr int kLines = 12;

    uint8_t unlocked = 0;
    uint8_t completed = 0;
    int32_t score = 0;
    int32_t timeSeconds = 0;
    int32_t kills = 0;
    int32_t pistolKills = 0;
    int32_t specialKills = 0;
    int32_t headshots = 0;
    int32_t hits = 0;
    int32_t roundsShot = 0;
    int32_t objectsDestroyed = 0;
    int32_t sniperBonuses = 0;
    // Not saved.
    int32_t sniperShots = 0;
    int32_t sniperHits = 0;
    int32_t grenadesThrown = 0;

    // Appends 12 lines: the two flags as "true" or "false", then the ten saved counters.
    void serialize(std::vector<Tolm::WString>& lines) const;
    // Reads the 12 lines from index on and moves index on by 12. Flags read "true"/"false" in
    // any case or a number (non-zero true); counters read base 10, 0 for no number. Lines
    // past the end read false or 0; the answer tells whether all 12 were there. The three
    // unsaved counters are left alone.
    [[nodiscard]] bool parse(int& index, const std::vector<Tolm::WString>& lines);

    // Hits per hundred rounds (a throw is a round too), 0 without any, never above 100.
    // Counters from a profile may be as large as an int holds, so this is taken wide.
    int accuracyPercent() const;

    // Adds points to the score, the one way points reach it. The sum is taken in double, which
    // holds any score and any int's worth of points exactly (a float would lose points past
    // 2^24), and stops at the int's ends; a bonus's points, with ScoreFloor::Zero, never take
    // the score below 0.
    enum class ScoreFloor { IntRange, Zero };
    void addPoints(double points, ScoreFloor floor = ScoreFloor::IntRange);

    friend bool operator==(const MissionRecord&, const MissionRecord&) = default;
};

// into + value, held to the int range: a stored counter stops at its limit instead of wrapping.
void addCounter(int32_t& into, int32_t value);
