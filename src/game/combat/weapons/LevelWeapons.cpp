/*
 * Puts five fixed weapon names ahead of the lines of a level's list file; repeated or blank lines
 * handed to levelWeaponNames are kept, so each line adds one name.
 */
#include "game/combat/weapons/LevelWeapons.h"

#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"

std::vector<std::string> levelWeaponNames(const std::vector<Tolm::WString>& usedAvatarLines) {
    std::vector<std::string> names{"_pistol", "_std1", "_std2", "_std3", "_std4"};
    for (const Tolm::WString& line : usedAvatarLines) names.push_back(Tolm::narrow(line));
    return names;
}

std::vector<std::string> readLevelWeaponNames(const std::string& levelPath) {
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, levelPath + "_usedavatars");
    return levelWeaponNames(lines);
}
