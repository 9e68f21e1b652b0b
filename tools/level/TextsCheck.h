#pragma once
// What tolm-level check looks up in the run folder's texts, as the game does: a bonus's name in
// its pop-up and the hints of a mission's loading screen. The game shows "NULL" for a bonus
// name it does not find, and no hint of the mission's own, and plays on: these are warnings.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/WideString.h"

namespace LevelTool {

// The keys of one language's "texts.dat", read as the game reads its lines.
struct LanguageTexts {
    std::string path;  // the file, under the run folder as given
    std::set<Tolm::WString> keys;
};

// Every language the run folder has a "data/localisation/<code>/texts.dat" of, by code.
std::vector<LanguageTexts> readLanguageTexts(const std::filesystem::path& runFolder);

// The key of a bonus's display name: the bonus's name, as the level archive lists its file (in
// lower case), and " BONUS NAME".
Tolm::WString bonusNameKey(const std::string& bonus);

// The key of a mission's first hint, for the level folder "levelNN"; empty for a folder of
// another name.
Tolm::WString firstHintKey(const std::string& levelFolder);

}  // namespace LevelTool
