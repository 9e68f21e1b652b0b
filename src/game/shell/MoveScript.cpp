#include "game/shell/MoveScript.h"

#include <cstdio>
#include <cstdlib>

#include "app/Program.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/shell/RunMode.h"

namespace {

using Tolm::WString;

// "%02d" of the text's digits: an optional sign and at most two digits; 0 when none read.
int twoDigits(const WString& text) {
    int value = 0;
    std::sscanf(Tolm::narrow(text).c_str(), "%02d", &value);
    return value;
}

// Moves whole units from the smaller field into the larger one until the smaller lies in
// [0, base).
void carry(int& smaller, int& larger, int base) {
    if (smaller >= base) {
        larger += smaller / base;
        smaller %= base;
    } else if (smaller < 0) {
        const int borrowed = (-smaller + base - 1) / base;
        larger -= borrowed;
        smaller += borrowed * base;
    }
}

// The shifted line, or false to keep it.
bool shiftLine(const WString& line, const int shift[3], WString& out) {
    std::vector<WString> parts;
    if (!Tolm::matchWidePattern(line, u"*.*.*", parts) || parts.size() != 3) return false;
    const WString& head = parts[0];
    const WString& tail = parts[2];
    if (head.size() < 2 || tail.size() < 2) return false;
    int minutes = twoDigits(head.substr(head.size() - 2)) + shift[0];
    int seconds = twoDigits(parts[1]) + shift[1];
    int hundredths = twoDigits(tail.substr(0, 2)) + shift[2];
    carry(hundredths, seconds, 100);
    carry(seconds, minutes, 60);
    if (minutes < 0) return false;
    char time[48];
    std::snprintf(time, sizeof time, "%02d.%02d.%02d", minutes, seconds, hundredths);
    out = head.substr(0, head.size() - 2) + Tolm::widen(time) + tail.substr(2);
    return true;
}

}  // namespace

void readScriptShift(const WString& shift, int fields[3]) {
    fields[0] = fields[1] = fields[2] = 0;
    const bool negative = !shift.empty() && shift[0] == u'-';
    const std::string text = Tolm::narrow(negative ? shift.substr(1) : shift);
    std::sscanf(text.c_str(), "%02d.%02d.%02d", &fields[0], &fields[1], &fields[2]);
    if (negative)
        for (int i = 0; i < 3; ++i) fields[i] = -fields[i];
}

void shiftScriptLines(std::vector<WString>& lines, const WString& shift, int firstLine, int lastLine) {
    if (lastLine == -1) lastLine = static_cast<int>(lines.size());
    int fields[3];
    readScriptShift(shift, fields);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::printf("%04d %s \n", static_cast<int>(i), Tolm::narrow(lines[i]).c_str());
        const long index = static_cast<long>(i);
        if (index < firstLine || index > lastLine) continue;
        WString shifted;
        if (shiftLine(lines[i], fields, shifted)) lines[i] = std::move(shifted);
    }
}

void shiftScriptTimes(const WString& shift, const std::string& scriptPath, int firstLine, int lastLine) {
    std::vector<WString> lines;
    Tolm::readLines(lines, scriptPath);
    shiftScriptLines(lines, shift, firstLine, lastLine);
    (void)Tolm::writeLines(scriptPath, lines, false);
}

std::vector<std::string> moveScriptArguments(const std::string& commandLine) {
    std::vector<std::string> words;
    Tolm::splitNarrow(commandLine, words, " ", false);
    std::vector<std::string> arguments;
    // Word 0 is the program's path.
    for (size_t i = 1; i < words.size(); ++i) {
        if (Tolm::isProgramOption(words[i])) {
            ++i;
            continue;
        }
        arguments.push_back(words[i]);
    }
    return arguments;
}

void runMoveScriptMode() {
    const std::vector<std::string> arguments = moveScriptArguments(Tolm::commandLine());
    if (arguments.size() < 2) return;
    const long level = std::atol(arguments[0].c_str());
    const WString shift = Tolm::widen(arguments[1]);
    const int firstLine = arguments.size() > 2 ? static_cast<int>(std::atol(arguments[2].c_str())) : 0;
    const int lastLine = arguments.size() > 3 ? static_cast<int>(std::atol(arguments[3].c_str())) : -1;
    char path[96];
    std::snprintf(path, sizeof path, "data/levels/level%02ld/level%02ld_00.ls", level, level);
    shiftScriptTimes(shift, path, firstLine, lastLine);
}
