/*
 * Keeps the achievement definitions in one shared table, filled from a text file and read by
 * index. Loading parses the lines into a separate list and appends that to the table; the name,
 * description and points getters go through one bounds-checked lookup, so a bad index gives an
 * empty or zero answer.
 */
#include "game/profiles/AchievementTable.h"

#include "engine/files/LineFiles.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"

namespace {

// The pointer goes into the vector's storage, so it holds only until the table next grows or is
// cleared; the getters copy from it at once.
const AchievementDef* definition(int index) {
    const std::vector<AchievementDef>& table = AchievementTable::instance().definitions;
    return index >= 0 && index < static_cast<int>(table.size()) ? &table[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

AchievementTable& AchievementTable::instance() {
    static AchievementTable* table = new AchievementTable;
    return *table;
}

std::vector<AchievementDef> parseAchievementDefinitions(const std::vector<std::string>& lines) {
    std::vector<AchievementDef> defs;
    for (const std::string& line : lines) {
        std::vector<std::string> fields;
        // The five wildcards also capture the text between the quoted parts, so the wanted fields
        // are 0, 2 and 4: "A" "B" "10" gives A, a space, B, a space, 10.
        if (!Tolm::matchPattern(line, "\"*\"*\"*\"*\"*\"", fields) || fields.size() < 5) continue;
        defs.push_back({Tolm::widen(fields[0]), Tolm::widen(fields[2]), Tolm::toInt(fields[4])});
    }
    return defs;
}

void loadAchievementDefinitions() {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, "data/achievements");
    const std::vector<AchievementDef> defs = parseAchievementDefinitions(lines);
    std::vector<AchievementDef>& table = AchievementTable::instance().definitions;
    // Appending means a second load without a clear lists every definition twice.
    table.insert(table.end(), defs.begin(), defs.end());
}

int achievementCount() { return static_cast<int>(AchievementTable::instance().definitions.size()); }

Tolm::WString achievementName(int index) {
    const AchievementDef* d = definition(index);
    return d != nullptr ? d->name : Tolm::WString();
}

Tolm::WString achievementDescription(int index) {
    const AchievementDef* d = definition(index);
    return d != nullptr ? d->description : Tolm::WString();
}

int achievementPoints(int index) {
    const AchievementDef* d = definition(index);
    return d != nullptr ? d->points : 0;
}

void clearAchievementDefinitions() { AchievementTable::instance().definitions.clear(); }
