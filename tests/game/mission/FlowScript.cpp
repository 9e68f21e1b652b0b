/*
 * Turns a flow script, a text file with one step on each line, into the list of steps that
 * FlowPlayer plays in order. The reader strips and skips lines, and the line parser picks the step
 * by its first word, checks the remaining words and appends the step; an include line goes back
 * into the reader, so its steps land in the same list. The first bad line ends the whole read with
 * one error text. The player converts some of the accepted words with std::stoi and no further
 * check, so the checks here must stay at least as strict as its use of them.
 */
#include "FlowScript.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace MissionRun {

namespace {

bool parseTicks(const std::string& word, int& out) {
    // std::stoi alone would take "12abc" as 12 and would accept a sign or leading blanks, so
    // anything but digits is refused first.
    if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // All digits can still be too large for an int: 99999999999 makes std::stoi throw, which
    // counts as a bad number.
    try {
        out = std::stoi(word);
    } catch (...) {
        return false;
    }
    // Zero is refused after out has been written, so out means something only when the result is
    // true.
    return out > 0;
}

// Accepts zero as well, which parseTicks refuses. Only the form is checked: the caller keeps the
// word itself, because the player compares counts as text.
bool parseCount(const std::string& word) {
    int count = 0;
    return word == "0" || parseTicks(word, count);
}

// Either a bare field or FIELD.MISSION, as in "score.3". The player's profileValue splits at the
// same first dot, runs std::stoi on the rest and takes any field it does not test for as kills, so
// a field added here needs its own case there.
bool knownProfileField(const std::string& what) {
    if (what == "name" || what == "slot" || what == "points") return true;
    const size_t dot = what.find('.');
    if (dot == std::string::npos) return false;
    const std::string field = what.substr(0, dot), number = what.substr(dot + 1);
    int mission = 0;
    if (number == "0")
        mission = 0;
    else if (!parseTicks(number, mission))
        return false;
    // Missions count from 0 here, so 23 is the last one; "expect mission" counts from 1.
    return mission < 24 && (field == "unlocked" || field == "completed" || field == "score" || field == "kills");
}

// A relative path of plain names below the saved-games folder.
bool savedFilePath(const std::string& path) {
    // The trailing slash needs its own test: std::getline gives no empty last part for "a/", so
    // the loop below would let it pass.
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find('\\') != std::string::npos) return false;
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');)
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

// One Reader serves a script and all it includes: read and parseLine call each other, and open
// grows and shrinks with the nesting.
struct Reader {
    std::vector<std::string> open;  // the files being read, for include cycles

    bool read(const std::string& path, FlowScript& out, std::string& error) {
        // The normalised absolute form makes "sub/../a" and "a" compare equal, so a cycle is found
        // however the path is spelled.
        const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
        if (std::find(open.begin(), open.end(), absolute) != open.end())
            return error = path + ": included from itself", false;
        std::ifstream file(path);
        if (!file) return error = path + ": cannot be read", false;
        open.push_back(absolute);
        // Files named in this script are looked up beside it, not in the working directory.
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::string raw;
        for (int number = 1; std::getline(file, raw); ++number) {
            // A script with CRLF line ends would otherwise carry the '\r' into typed texts, names
            // and labels.
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            const size_t first = raw.find_first_not_of(" \t");
            if (first == std::string::npos || raw[first] == '#') continue;
            std::string why;
            if (!parseLine(raw.substr(first), folder, out, why, error)) {
                // A failing included file has already put its own path and line into error; that
                // more exact place is kept.
                if (error.empty()) error = path + ":" + std::to_string(number) + ": " + why;
                return false;
            }
        }
        // Taking the file off again lets a script include the same file twice in a row; only
        // nesting it in itself is refused.
        open.pop_back();
        return true;
    }

    // False with why set for a bad line, or with error set when an included file failed.
    bool parseLine(const std::string& text, const std::filesystem::path& folder, FlowScript& out, std::string& why,
                   std::string& error) {
        std::istringstream in(text);
        std::string verb;
        in >> verb;
        // The words serve for checking; values that may hold spaces are cut from text instead.
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        FlowStep step;
        step.text = text;
        if (verb == "click") {
            step.action = FlowAction::Click;
            if (words.empty()) return why = "expected: click NAME", false;
            // The name runs to the end of the line, so a caption may hold spaces: "click New Game"
            // gives "New Game".
            step.name = text.substr(text.find_first_not_of(' ', 5));
            step.limitTicks = kClickLimitTicks;
        } else if (verb == "type") {
            step.action = FlowAction::Type;
            if (text.size() <= 5) return why = "expected: type TEXT", false;
            // Exactly one separator is dropped after the verb; further blanks are part of what
            // gets typed.
            step.value = text.substr(5);
        } else if (verb == "key") {
            step.action = FlowAction::Key;
            if (words.size() != 1) return why = "expected: key NAME", false;
            step.name = words[0];
        } else if (verb == "continue") {
            step.action = FlowAction::Continue;
            if (!words.empty()) return why = "continue takes nothing", false;
            step.limitTicks = kWaitLimitTicks;
        } else if (verb == "wait") {
            if (words.size() < 2 || words.size() > 3 || (words[0] != "screen" && words[0] != "state" && words[0] != "shown"))
                return why = "expected: wait screen|state|shown NAME [TICKS]", false;
            step.action = words[0] == "screen" ? FlowAction::WaitScreen
                          : words[0] == "state" ? FlowAction::WaitState
                                                : FlowAction::WaitShown;
            step.name = words[1];
            step.limitTicks = kWaitLimitTicks;
            // A third word replaces the default limit: "wait screen NAME 500" gives up after 500
            // ticks, 5 seconds at the player's 10000 us a tick.
            if (words.size() == 3 && !parseTicks(words[2], step.limitTicks)) return why = "the limit is not a number of ticks", false;
        } else if (verb == "expect") {
            if (words.size() == 2 && words[0] == "screen") {
                step.action = FlowAction::ExpectScreen;
                step.name = words[1];
            } else if (words.size() == 2 && words[0] == "state") {
                step.action = FlowAction::ExpectState;
                step.name = words[1];
            } else if (words.size() >= 3 && words[0] == "profile" && knownProfileField(words[1]) &&
                       (words.size() == 3 || words[1] == "name")) {
                // A name runs to the end of the line: it may hold spaces.
                step.action = FlowAction::ExpectProfile;
                step.name = words[1];
                // The search starts behind "profile" to skip the words before the field. In
                // "expect profile name Al Bo" it starts at 14, finds "name" at 15, and the value
                // begins at 20: "Al Bo".
                const size_t fieldAt = text.find(words[1], text.find("profile") + 7);
                step.value = text.substr(text.find_first_not_of(' ', fieldAt + words[1].size()));
            } else if (words.size() == 2 && words[0] == "placed" && parseCount(words[1])) {
                step.action = FlowAction::ExpectPlaced;
                step.value = words[1];
            } else if (words.size() == 3 && words[0] == "hall" && (words[1] == "place" || words[1] == "score") &&
                       parseCount(words[2])) {
                step.action = FlowAction::ExpectHall;
                step.name = words[1];
                step.value = words[2];
                // The player holds this step until the hall of fame is the running screen and has
                // had its first frame, so it needs a limit; the other expect steps are judged in
                // the pass they come up.
                step.limitTicks = kWaitLimitTicks;
            } else if (int mission = 0; words.size() == 2 && words[0] == "mission" && parseTicks(words[1], mission) &&
                                        mission <= 24) {
                // Counted from 1 to 24: the player adds one to the current mission id before it
                // compares.
                step.action = FlowAction::ExpectMission;
                step.value = words[1];
            } else if (words.size() == 2 && words[0] == "unchanged" && savedFilePath(words[1])) {
                // Whether a "keep" of the same file came before is found out only when the step is
                // played.
                step.action = FlowAction::ExpectUnchanged;
                step.name = words[1];
            } else if (words.size() == 1 && words[0] == "steady") {
                step.action = FlowAction::ExpectSteady;
            } else if (words.size() >= 3 && words[0] == "label") {
                step.action = FlowAction::ExpectLabel;
                step.name = words[1];
                // Searching from behind "label" matters for short names: an element called "e"
                // would otherwise be found inside "expect".
                const size_t nameAt = text.find(words[1], text.find("label") + 5);
                step.value = text.substr(text.find_first_not_of(' ', nameAt + words[1].size()));
            } else {
                return why = "expected: expect screen|state NAME, expect profile WHAT VALUE, expect placed COUNT, "
                             "expect hall place|score VALUE, expect mission NUMBER, expect label NAME TEXT, "
                             "expect unchanged FILE or expect steady",
                       false;
            }
        } else if (verb == "count") {
            step.action = FlowAction::Count;
            if (!words.empty()) return why = "count takes nothing", false;
        } else if (verb == "keep") {
            step.action = FlowAction::Keep;
            if (words.size() != 1 || !savedFilePath(words[0]))
                return why = "expected: keep FILE (a path in the saved-games folder)", false;
            step.name = words[0];
        } else if (verb == "saves") {
            step.action = FlowAction::SavesFail;
            if (words.size() != 2 || words[0] != "fail" || (words[1] != "full" && words[1] != "read-only"))
                return why = "expected: saves fail full|read-only", false;
            step.name = words[1];
        } else if (verb == "picture") {
            step.action = FlowAction::Picture;
            // The name becomes a file name in the output folder with ".png" added, hence no
            // slashes and no leading dot. The empty test must come first, as the later ones read
            // words[0].
            if (words.empty() || words.size() > 2 || words[0].find_first_of("/\\") != std::string::npos ||
                words[0].front() == '.' || (words.size() == 2 && !parseTicks(words[1], step.settleTicks)))
                return why = "expected: picture NAME [TICKS] (a plain file name, the ticks to let the screen settle)", false;
            step.name = words[0];
        } else if (verb == "reset") {
            step.action = FlowAction::Reset;
            if (words.size() > 1 || (words.size() == 1 && words[0] != "failing"))
                return why = "expected: reset [failing]", false;
            // A plain reset leaves the name empty. The player waits for one device loss then, and
            // for two after "failing".
            if (!words.empty()) step.name = words[0];
            step.limitTicks = kWaitLimitTicks;
        } else if (verb == "resize") {
            step.action = FlowAction::Resize;
            int width = 0, height = 0;
            if (words.size() != 2 || !parseTicks(words[0], width) || !parseTicks(words[1], height) || width == 0 ||
                height == 0)
                return why = "expected: resize WIDTH HEIGHT (pixels)", false;
            // Both stay text; the player's std::stoi cannot throw on them, since parseTicks has
            // converted the same words.
            step.name = words[0];
            step.value = words[1];
        } else if (verb == "clock") {
            step.action = FlowAction::Clock;
            const bool stop = !words.empty() && words[0] == "stop" &&
                              (words.size() == 1 || (words.size() == 2 && parseTicks(words[1], step.settleTicks)));
            if (!stop && !(words.size() == 1 && words[0] == "run"))
                return why = "expected: clock stop [TICKS] or clock run", false;
            // The player takes any name but "run" as a stop, so the spelling has to be settled
            // here.
            step.name = words[0];
        } else if (verb == "frames") {
            step.action = FlowAction::Frames;
            if (words.size() != 1 || (words[0] != "late" && words[0] != "prompt"))
                return why = "expected: frames late|prompt", false;
            step.name = words[0];
        } else if (verb == "level") {
            step.action = FlowAction::LevelRefused;
            if (words.size() != 1 || words[0] != "refused") return why = "expected: level refused", false;
        } else if (verb == "include") {
            if (words.size() != 1) return why = "expected: include FILE", false;
            // An include adds no step of its own: the nested read has already appended the file's
            // steps at this place in the order.
            return read((folder / words[0]).string(), out, error);
        } else if (verb == "mission") {
            int lastTick = 0;
            const bool through = words.size() == 3 && words[1] == "through" && parseTicks(words[2], lastTick);
            if (words.size() != 1 && !through) return why = "expected: mission FILE [through TICK]", false;
            step.action = FlowAction::Mission;
            if (!readScript((folder / words[0]).string(), step.mission, error)) return false;
            if (through) {
                std::vector<ScriptLine>& lines = step.mission.lines;
                // Cuts from the first line past the tick to the end; a line at the tick itself
                // stays. With ticks 10, 50 and 90, "through 50" keeps the first two.
                const auto past = std::find_if(lines.begin(), lines.end(),
                                               [&](const ScriptLine& line) { return line.tick > lastTick; });
                lines.erase(past, lines.end());
            }
        } else {
            return why = "unknown step \"" + verb + "\"", false;
        }
        out.steps.push_back(std::move(step));
        return true;
    }
};

}  // namespace

// On failure out still holds the steps read before the bad line, so callers must go by the result.
// error has to start empty, because read takes a filled one as already reported by an included
// file.
bool readFlowScript(const std::string& path, FlowScript& out, std::string& error) {
    out.path = path;
    out.steps.clear();
    error.clear();
    Reader reader;
    return reader.read(path, out, error);
}

}  // namespace MissionRun
