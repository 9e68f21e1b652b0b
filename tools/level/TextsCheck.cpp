/*
 * Collects the text keys each language of the run folder defines, and builds the keys a caller can
 * look up in those sets. The two key builders read no files; an empty result from the hint one
 * means there is nothing to look up.
 */
#include "TextsCheck.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"
#include "game/shell/Localisation.h"

namespace LevelTool {

std::vector<LanguageTexts> readLanguageTexts(const std::filesystem::path& runFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = runFolder / "data" / "localisation";
    std::vector<std::string> codes;
    std::error_code error;
    // A missing folder sets the error and gives an empty list; an error midway ends the walk but
    // keeps the codes found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (fs::is_regular_file(it->path() / "texts.dat")) codes.push_back(it->path().filename().string());
    // Directory order is unspecified; sorting keeps the result's order the same between runs.
    std::sort(codes.begin(), codes.end());
    std::vector<LanguageTexts> languages;
    for (const std::string& code : codes) {
        LanguageTexts texts;
        texts.path = (folder / code / "texts.dat").lexically_normal().string();
        std::vector<Tolm::WString> lines;
        Tolm::readLines(lines, texts.path);
        for (const Tolm::WString& line : lines) {
            Tolm::WString key, text;
            if (Tolm::readTextLine(line, key, text) == Tolm::TextLine::Entry) texts.keys.insert(key);
        }
        languages.push_back(std::move(texts));
    }
    return languages;
}

Tolm::WString bonusNameKey(const std::string& bonus) { return Tolm::widen(bonus) + u" BONUS NAME"; }

Tolm::WString firstHintKey(const std::string& levelFolder) {
    const std::string prefix = "level";
    // The min keeps substr from throwing on names shorter than the prefix.
    const std::string digits = levelFolder.substr(std::min(prefix.size(), levelFolder.size()));
    // Four digits at most keep stoi within int; "level02" leaves "02" and gives "HINT
    // MISSION_2_1", while "level2b" gives an empty key.
    if (levelFolder.rfind(prefix, 0) != 0 || digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return {};
    // The game numbers the mission of "level02" 2.
    return Tolm::widen("HINT MISSION_" + std::to_string(std::stoi(digits)) + "_1");
}

}  // namespace LevelTool
