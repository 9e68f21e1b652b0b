#pragma once
// The achievement definitions of "data/achievements", in file order: one a line, three
// double-quoted fields (name, description, points) with any text between them. The index of
// a definition is the index of its flag in every profile.
#include <string>
#include <vector>

#include "engine/core/WideString.h"

struct AchievementDef {
    Tolm::WString name;
    Tolm::WString description;
    int points = 0;
};

// The definitions in file order; made empty on first use, never destroyed.
class AchievementTable {
public:
    static AchievementTable& instance();
    std::vector<AchievementDef> definitions;
};

// Appends the definitions of the file's lines. A line without three quoted fields is
// skipped; points without digits count 0. A missing file adds nothing.
void loadAchievementDefinitions();
// The definitions the lines give, as loadAchievementDefinitions reads them.
std::vector<AchievementDef> parseAchievementDefinitions(const std::vector<std::string>& lines);

int achievementCount();
// Empty or 0 for an index outside the table.
Tolm::WString achievementName(int index);
Tolm::WString achievementDescription(int index);
int achievementPoints(int index);
// Empties the table.
void clearAchievementDefinitions();
