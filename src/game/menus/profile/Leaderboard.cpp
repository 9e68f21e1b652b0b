/*
 * Keeps a table of names with their score and rank in memory and mirrors it to a text file.
 * Reading fills `lines` with the raw text and merges each line that parses into `entries`. An
 * update reads first, changes one entry, rebuilds `lines` from the whole map and writes them out.
 * The row list comes from `lines`, not from the map, so names that only the map still remembers do
 * not show up in it.
 */
#include "game/menus/profile/Leaderboard.h"

#include <algorithm>
#include <cerrno>

#include "engine/core/Log.h"
#include "engine/core/Mutex.h"
#include "engine/strings/NumberText.h"
#include "game/profiles/FailedSaves.h"
#include "game/profiles/OnlineServices.h"
#include "game/profiles/ProfileFiles.h"
#include "game/state/GameState.h"

namespace {

std::vector<Tolm::WString> lines;
std::map<Tolm::WString, std::pair<int, int>> entries;
int ready = 0;

bool leaderboardPath(std::string& path) {
    if (!savedFolder(path)) return false;
    path += "/leaderboards.bin";
    return true;
}

const Tolm::WString& mainPlayerName() { return GameState::instance()->mainPlayer().profile.name; }

}  // namespace

bool parseLeaderboardLine(const Tolm::WString& line, LeaderboardLine& out) {
    const size_t rankComma = line.rfind(u',');
    // A comma at index 0 is refused before `rankComma - 1` can wrap to the largest size_t, which
    // would search the whole line again and find the same comma.
    if (rankComma == Tolm::WString::npos || rankComma == 0) return false;
    const size_t scoreComma = line.rfind(u',', rankComma - 1);
    if (scoreComma == Tolm::WString::npos || scoreComma + 1 == rankComma || rankComma + 1 == line.size()) return false;
    // `out` is written only after the checks, so a refused line leaves it as it was.
    // "Ann,Lee,120,4" has its last commas at 7 and 11: name "Ann,Lee", score 120, rank 4.
    out.name = line.substr(0, scoreComma);
    out.score = Tolm::wideToInt(line.substr(scoreComma + 1, rankComma - scoreComma - 1));
    out.rank = Tolm::wideToInt(line.substr(rankComma + 1));
    return true;
}

bool readLeaderboardFile() {
    lines.clear();
    std::string path;
    if (leaderboardPath(path) && readTextFile(path, lines) == FileRead::Unreadable) {
        Tolm::logError(Tolm::engineLog, "Could not read the leaderboard %s\n", path.c_str());
        return false;
    }
    LeaderboardLine entry;
    // When a name stands on two lines, the later one wins in the map.
    for (const Tolm::WString& line : lines)
        if (parseLeaderboardLine(line, entry)) entries[entry.name] = {entry.score, entry.rank};
    return true;
}

bool updateLocalLeaderboard(int score) {
    // Rewriting from what little could be read would throw away every other name.
    if (!readLeaderboardFile()) return false;
    entries[mainPlayerName()] = {score, GameState::instance()->mainPlayer().rankIndex()};
    lines.clear();
    for (const auto& [name, value] : entries)
        lines.push_back(name + u"," + Tolm::toWString(value.first) + u"," + Tolm::toWString(value.second));
    std::string path;
    if (!leaderboardPath(path)) return false;
    if (writeTextFile(path, lines)) return true;
    // errno is passed on straight after the failed write, before another call can change it.
    noteFailedSave(errno);
    return false;
}

int readLeaderboard(std::vector<LeaderboardEntry>& rows, int& position) {
    rows.clear();
    position = -1;
    readLeaderboardFile();
    LeaderboardLine entry;
    // The row keeps its index in `lines`, so lines that do not parse leave gaps in the numbering.
    for (size_t i = 0; i < lines.size(); ++i)
        if (parseLeaderboardLine(lines[i], entry))
            rows.push_back({static_cast<int>(i), entry.rank, entry.name, entry.score});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == mainPlayerName()) position = static_cast<int>(i) + 1;
    ready = 1;
    return static_cast<int>(rows.size());
}

bool isLeaderboardReady() {
    Tolm::Mutex* mutex = onlineLeaderboardMutex();
    if (mutex == nullptr) return ready != 0;
    Tolm::MutexLock lock(*mutex);
    return ready != 0;
}

const std::vector<Tolm::WString>& leaderboardLines() { return lines; }
const std::map<Tolm::WString, std::pair<int, int>>& leaderboardMap() { return entries; }

void resetLeaderboard() {
    lines.clear();
    entries.clear();
    ready = 0;
}
