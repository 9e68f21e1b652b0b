#include "game/shell/MoveScript.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/Program.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/shell/RunMode.h"

namespace {

using Tolm::WString;

// "%02d" of the text: an optional sign and at most two digits; 0 when none read.
int scriptTwoDigits(const std::string& text) {
    int value = 0;
    std::sscanf(text.c_str(), "%02d", &value);
    return value;
}

// Moves whole units from the smaller field into the larger one until the smaller lies in
// [0, base).
void carryTimeField(int& smaller, int& larger, int base) {
    if (smaller >= base) {
        larger += smaller / base;
        smaller %= base;
    } else if (smaller < 0) {
        const int borrowed = (-smaller + base - 1) / base;
        larger -= borrowed;
        smaller += borrowed * base;
    }
}

// Shifts the time code of the line in place; false (the line untouched) when it holds none
// or the shifted time falls before 00.00.00. The time code is the two characters before the
// line's first dot, the text between its first two dots and the two characters after the second.
bool shiftLineTime(ScriptLines& script, size_t line, const int shift[3]) {
    const std::string text = script.ascii(line);
    const size_t firstDot = text.find('.');
    if (firstDot == std::string::npos) return false;
    const size_t secondDot = text.find('.', firstDot + 1);
    if (secondDot == std::string::npos || firstDot < 2 || text.size() - secondDot - 1 < 2) return false;
    int minutes = scriptTwoDigits(text.substr(firstDot - 2, 2)) + shift[0];
    int seconds = scriptTwoDigits(text.substr(firstDot + 1, secondDot - firstDot - 1)) + shift[1];
    int hundredths = scriptTwoDigits(text.substr(secondDot + 1, 2)) + shift[2];
    carryTimeField(hundredths, seconds, 100);
    carryTimeField(seconds, minutes, 60);
    if (minutes < 0) return false;
    char time[48];
    std::snprintf(time, sizeof time, "%02d.%02d.%02d", minutes, seconds, hundredths);
    script.replace(line, firstDot - 2, secondDot + 3, time);
    return true;
}

// The whole file, or false when it is not there or is no file that can be read. What a
// killed shift left beside it goes first.
bool readScriptFile(const std::string& path, std::string& bytes) {
    Tolm::removeLeftoverTemporaries(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

void readScriptShift(const WString& shift, const std::string& secondLine, int fields[3]) {
    fields[0] = fields[1] = fields[2] = 0;
    std::sscanf(Tolm::removeSpacesNarrow(secondLine).c_str(), "%02d.%02d.%02d", &fields[0], &fields[1], &fields[2]);
    const bool negative = !shift.empty() && shift[0] == u'-';
    const std::string text = Tolm::narrow(negative ? shift.substr(1) : shift);
    std::sscanf(text.c_str(), "%02d.%02d.%02d", &fields[0], &fields[1], &fields[2]);
    if (negative)
        for (int i = 0; i < 3; ++i) fields[i] = -fields[i];
}

void shiftScriptLines(ScriptLines& script, const WString& shift, int firstLine, int lastLine) {
    const size_t count = script.lineCount();
    if (lastLine == -1) lastLine = static_cast<int>(std::min<size_t>(count, INT_MAX));
    int fields[3];
    readScriptShift(shift, count > 1 ? script.ascii(1) : std::string(), fields);
    for (size_t i = 0; i < count; ++i) {
        std::printf("%04zu %s \n", i, script.printable(i).c_str());
        const long long index = static_cast<long long>(i);
        if (index < firstLine || index > lastLine) continue;
        shiftLineTime(script, i, fields);
    }
}

bool shiftScriptTimes(const WString& shift, const std::string& scriptPath, int firstLine, int lastLine) {
    std::string bytes;
    if (!readScriptFile(scriptPath, bytes)) {
        std::fprintf(stderr, "No script to shift: %s\n", scriptPath.c_str());
        return false;
    }
    ScriptLines script(std::move(bytes));
    shiftScriptLines(script, shift, firstLine, lastLine);
    bool opened = false;
    if (Tolm::replaceFileContent(scriptPath, script.bytes(), &opened)) return true;
    std::printf(opened ? "Could not write %s\n" : "Could not open %s\n", scriptPath.c_str());
    return false;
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
    if (!shiftScriptTimes(shift, path, firstLine, lastLine)) Tolm::setProgramExitStatus(1);
}
