#include "ScriptCheck.h"

#include <climits>
#include <cstdio>

#include "Report.h"
#include "engine/files/LineFiles.h"
#include "game/level/script/ScriptKeywords.h"
#include "game/level/script/ScriptParser.h"
#include "game/level/script/ScriptText.h"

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

namespace {

// Whether the line's time reads all three fields: a field that does not read is left as it was,
// and none can read as INT_MIN.
bool readsWholeTime(const std::string& line) {
    Level::ScriptClock probe{INT_MIN, INT_MIN, INT_MIN};
    probe.read(line);
    return probe.minutes != INT_MIN && probe.seconds != INT_MIN && probe.hundredths != INT_MIN;
}

}  // namespace

bool checkScript(const std::string& path) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, path);
    // On-camera assets are numbered as the level numbers them, by first appearance.
    Level::StandaloneScriptHooks hooks;
    Level::ScriptNames names;
    std::vector<Level::LevelScriptEvent> events;
    std::vector<int> problemLines;
    const std::vector<std::string> problems = Level::parseScriptLines(lines, hooks, names, events, &problemLines);
    // The game's message names no file, and not always the line.
    for (std::size_t i = 0; i < problems.size(); ++i)
        report("%s:%d: %s\n", path.c_str(), problemLines[i], problems[i].c_str());
    // The game reads each line's time into the same clock, so a field that does not read keeps
    // what the line before left in it: a typo gives no problem there, but a time nobody wrote.
    Level::ScriptClock clock;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = lines[i].substr(0, lines[i].find("//"));
        if (line.empty() || line.find_first_of("{}") != std::string::npos) continue;
        clock.read(line);
        if (!readsWholeTime(line) && Level::findScriptKeyword(line) != nullptr)
            report("%s:%zu: warning: the time does not read in full as mm.ss.hh; the line takes the time %.2f\n",
                   path.c_str(), i + 1, static_cast<double>(clock.value()));
        const std::vector<std::string> keywords = keywordsInLine(line);
        if (keywords.size() < 2) continue;
        report("%s:%zu: warning: the line holds %s and %s; %s counts\n", path.c_str(), i + 1,
               keywords[0].c_str(), keywords[1].c_str(),
               Level::findScriptKeyword(line)->text);
    }
    for (const Level::LevelScriptEvent& e : events) {
        report("event %.2f %d %d", static_cast<double>(e.time), e.type, e.block);
        if (e.type == Level::kEventStage) report(" key %d", e.stage.key);
        report("\n");
    }
    // Such a level would never end; the game's own script check refuses it too.
    if (events.empty()) report("%s:0: no events\n", path.c_str());
    return problems.empty() && !events.empty();
}

}  // namespace LevelTool
