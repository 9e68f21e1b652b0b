/*
 * Turns a mission script's text into ScriptLine records. readScript loads the file and hands its
 * text to parseScript, which passes each line that is neither blank nor a comment to parseLine.
 * The first refused line ends the reading, and its reason travels back through `why` into `error`
 * behind the path and line number. Once every line has parsed, the records are sorted by tick
 * within each play, a retry being the last line counted to its play.
 */
#include "MissionScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace MissionRun {

namespace {

// True only when the whole word is a number that fits an int. stoi stops at the first character it
// cannot use, so "4x" gives 4 with `used` 1 against a size of 2 and is refused, though `out` has
// already changed. Words without digits and numbers out of range throw, and give false too.
bool parseInt(const std::string& word, int& out) {
    if (word.empty()) return false;
    size_t used = 0;
    try {
        out = std::stoi(word, &used);
    } catch (...) {
        return false;
    }
    return used == word.size();
}

// Fills `line` as it goes, so after a false return it may be half set; parseScript then drops it.
// The returns use the comma operator: they set `why`, then yield false.
bool parseLine(const std::string& text, ScriptLine& line, std::string& why) {
    std::istringstream in(text);
    std::string tick, verb;
    in >> tick >> verb;
    if (!parseInt(tick, line.tick) || line.tick < 0) return why = "the tick is not a number", false;
    if (line.tick % 4 != 0) return why = "the tick is not a multiple of 4", false;
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    // Sets line.down only for a valid word, so a false return leaves it as it was.
    const auto upDown = [&](const std::string& word) {
        if (word != "down" && word != "up") return false;
        line.down = word == "down";
        return true;
    };
    if (verb == "key") {
        line.action = Action::Key;
        if (words.size() != 2 || !upDown(words[0])) return why = "expected: key down|up NAME", false;
        line.name = words[1];
    } else if (verb == "button") {
        line.action = Action::Button;
        if (words.size() != 2 || !upDown(words[0]) || (words[1] != "left" && words[1] != "right"))
            return why = "expected: button down|up left|right", false;
        line.name = words[1];
    } else if (verb == "motion") {
        line.action = Action::Motion;
        if (words.size() != 2 || !parseInt(words[0], line.x) || !parseInt(words[1], line.y))
            return why = "expected: motion X Y", false;
    } else if (verb == "aim") {
        line.action = Action::Aim;
        if (words.size() != 1) return why = "expected: aim NAME", false;
        line.name = words[0];
    } else if (verb == "retry") {
        line.action = Action::Retry;
        if (!words.empty()) return why = "retry takes nothing", false;
    } else if (verb == "option") {
        line.action = Action::Option;
        if (words.size() != 2 || (words[0] != "subtitles" && words[0] != "showAvatar") ||
            (words[1] != "0" && words[1] != "1"))
            return why = "expected: option subtitles|showAvatar 0|1", false;
        line.name = words[0];
        line.x = words[1] == "1" ? 1 : 0;
    } else if (verb == "picture") {
        line.action = Action::Picture;
        if (words.size() != 1 || words[0].find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
            return why = "expected: picture NAME (lower-case letters, digits and -)", false;
        line.name = words[0];
    } else if (verb == "expect") {
        line.action = Action::Expect;
        if (words.size() < 2) return why = "expected: expect WHAT VALUE", false;
        line.name = words[0];
        // The words are joined again with single spaces: "expect banner QTE OnTime" gives the
        // value "QTE OnTime", and wider gaps in the script are lost.
        for (size_t i = 1; i < words.size(); ++i) line.value += (i > 1 ? " " : "") + words[i];
    } else {
        return why = "unknown event \"" + verb + "\"", false;
    }
    return true;
}

}  // namespace

bool parseScript(const std::string& text, const std::string& path, Script& out, std::string& error) {
    out.path = path;
    out.lines.clear();
    std::istringstream in(text);
    std::string raw;
    // Skipped lines count as well, so the number matches the one an editor shows.
    for (int number = 1; std::getline(in, raw); ++number) {
        // "\r" counts as blank, so an empty line with a Windows line ending is skipped too.
        const size_t first = raw.find_first_not_of(" \t\r");
        if (first == std::string::npos || raw[first] == '#') continue;
        ScriptLine line;
        line.lineNumber = number;
        std::string why;
        if (!parseLine(raw, line, why)) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        out.lines.push_back(line);
    }
    // A retry starts the count again: lines are ordered by tick within each play.
    std::vector<std::pair<int, ScriptLine>> plays;
    int play = 0;
    for (const ScriptLine& line : out.lines) {
        plays.emplace_back(play, line);
        if (line.action == Action::Retry) ++play;
    }
    // The play is compared before the tick, so a line at tick 0 after a retry at 900 stays behind
    // it. The sort must be stable: events of the same tick keep their written order.
    std::stable_sort(plays.begin(), plays.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.tick < b.second.tick;
    });
    for (size_t i = 0; i < plays.size(); ++i) out.lines[i] = plays[i].second;
    return true;
}

bool readScript(const std::string& path, Script& out, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return parseScript(text.str(), path, out, error);
}

}  // namespace MissionRun
