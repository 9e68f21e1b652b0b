#include "ScriptCheck.h"

#include <cstdio>

#include "engine/files/LineFiles.h"
#include "game/level/script/ScriptKeywords.h"
#include "game/level/script/ScriptParser.h"

namespace LevelTool {

std::vector<std::string> keywordsInLine(const std::string& line) {
    struct Found {
        std::size_t begin;
        std::size_t end;
        std::string text;
    };
    std::vector<Found> found;
    for (const Level::ScriptKeywordEntry& entry : Level::scriptKeywords()) {
        const std::string text = entry.text;
        for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1))
            found.push_back({at, at + text.size(), text});
    }
    std::vector<std::string> keywords;
    for (const Found& f : found) {
        bool inside = false;
        for (const Found& g : found)
            if (g.end - g.begin > f.end - f.begin && g.begin <= f.begin && f.end <= g.end) inside = true;
        bool seen = false;
        for (const std::string& k : keywords) seen = seen || k == f.text;
        if (!inside && !seen) keywords.push_back(f.text);
    }
    return keywords;
}

bool checkScript(const std::string& path) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, path);
    // On-camera assets are numbered as the level numbers them, by first appearance.
    Level::StandaloneScriptHooks hooks;
    Level::ScriptNames names;
    std::vector<Level::LevelScriptEvent> events;
    const std::vector<std::string> problems = Level::parseScriptLines(lines, hooks, names, events);
    Level::printScriptProblems(path, problems);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = lines[i].substr(0, lines[i].find("//"));
        if (line.find_first_of("{}") != std::string::npos) continue;
        const std::vector<std::string> keywords = keywordsInLine(line);
        if (keywords.size() < 2) continue;
        std::printf("%s:%zu: warning: the line holds %s and %s; %s counts\n", path.c_str(), i + 1,
                    keywords[0].c_str(), keywords[1].c_str(),
                    Level::findScriptKeyword(line)->text);
    }
    for (const Level::LevelScriptEvent& e : events) {
        std::printf("event %.2f %d %d", static_cast<double>(e.time), e.type, e.block);
        if (e.type == Level::kEventStage) std::printf(" key %d", e.stage.key);
        std::printf("\n");
    }
    // Such a level would never end; the game's own script check refuses it too.
    if (events.empty()) std::printf("%s:0: no events\n", path.c_str());
    return problems.empty() && !events.empty();
}

}  // namespace LevelTool
