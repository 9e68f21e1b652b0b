#pragma once
// The local leaderboard, "<saved>/leaderboards.bin": a text file (as the profile files) of one
// line per name that opened the hall of fame as the main player, "name,score,rank", in
// ascending name order. Names read once stay in the map for the rest of the run.
//
// Main thread only.
#include <map>
#include <utility>
#include <vector>

#include "engine/core/WideString.h"

struct LeaderboardEntry {
    int lineIndex = 0;
    int rank = 0;
    Tolm::WString name;
    int score = 0;
};

struct LeaderboardLine {
    Tolm::WString name;
    int score = 0;
    int rank = 0;
};

// The name is everything before the line's last two commas, so a name may hold commas. False
// for a line without two commas or with an empty score or rank.
bool parseLeaderboardLine(const Tolm::WString& line, LeaderboardLine& out);

// Reads the file into the lines and updates the map from every line that parses. False, with
// no lines and the failure logged, when the file is there but cannot be read.
bool readLeaderboardFile();
// Sets the main player's entry (the profile's name, or the guest's) to the score and the
// player's rank and rewrites the file from the map; false when it could not be written. A
// file that is there but cannot be read is never rewritten: false, and the file is left alone.
bool updateLocalLeaderboard(int score);
// The file's rows, highest score first (equal scores keep file order), and the main player's
// 1-based place (-1 when absent); sets the ready flag; returns the number of rows.
int readLeaderboard(std::vector<LeaderboardEntry>& rows, int& position);
// Set by the first readLeaderboard.
bool isLeaderboardReady();

// The lines last read or written, and the map of every name read this run.
const std::vector<Tolm::WString>& leaderboardLines();
const std::map<Tolm::WString, std::pair<int, int>>& leaderboardMap();
// Forgets the lines, the map and the ready flag.
void resetLeaderboard();
