#include "game/menus/ScoreTable.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/files/PathLookup.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"
#include "game/menus/ScoreCode.h"
#include "game/profiles/ProfileFiles.h"

namespace {

constexpr size_t kFileLines = 2 * ScoreTable::kRows;

// At most 5 characters, each one the table holds as its byte and any other as a blank: cut to
// its low byte it would read as a different letter, or a line break, or the end of the name.
void setName(ScoreTable::Row& row, const Tolm::WString& text) {
    row.name.fill(0);
    size_t unit = 0;
    for (size_t place = 0; place < ScoreTable::kNameLength && unit < text.size(); ++place) {
        const bool pair = Tolm::pairStartsAt(text, unit);
        const char32_t character = text[unit];
        unit += pair ? 2 : 1;
        row.name[place] = !pair && ScoreTable::holds(character) ? static_cast<char>(character) : ' ';
    }
}

// Each byte as the character of that code (Latin-1). Widening with sign extension would turn
// a high byte into a character the name never held, and saving it would change the file.
Tolm::WString scoreNameText(const char* name) {
    Tolm::WString text;
    for (const char* c = name; *c != 0; ++c) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return text;
}

// Leading blanks and a sign, then digits up to the first other character; 0 without a
// digit; values beyond an int stop at its limits. Read from the units themselves: a character
// whose low byte is a digit, a sign or a blank is none of them.
int readScore(const Tolm::WString& text) { return Tolm::wideToInt(text); }

}  // namespace

ScoreTable::ScoreTable(std::string savedPath, std::string shippedPath, TextLookup texts)
    : savedPath_(std::move(savedPath)), shippedPath_(std::move(shippedPath)), texts_(std::move(texts)) {}

std::string ScoreTable::readPath() const {
    // A copy that cannot even be looked at may still be there: it is read, and fails as unreadable.
    // A copy named in other case is there too: saves would replace it.
    std::error_code error;
    const bool there = std::filesystem::exists(Tolm::resolvePath(savedPath_), error) || error;
    return !savedPath_.empty() && there ? savedPath_ : shippedPath_;
}

void ScoreTable::loadScores() {
    // Saves go to the player's copy even while the shipped file is read.
    Tolm::removeLeftoverTemporaries(writePath());
    const std::string path = readPath();
    std::vector<Tolm::WString> lines;
    // The shipped file is looked up without regard to case, as every data file is.
    const bool unreadable = readTextFile(Tolm::resolvePath(path), lines) == FileRead::Unreadable;
    if (unreadable) Tolm::logError(Tolm::engineLog, "Could not read the score table %s\n", path.c_str());
    // Saving the defaults over a table that is there but could not be read would lose it.
    keepFile_ = unreadable && path == writePath();
    if (lines.size() < kFileLines) {
        resetScores();
        return;
    }
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows_[static_cast<size_t>(r)];
        setName(row, lines[static_cast<size_t>(2 * r)]);
        row.score = readScore(lines[static_cast<size_t>(2 * r + 1)]);
        row.medal = 0;
    }
}

bool ScoreTable::saveScores() const {
    if (keepFile_) {
        Tolm::logError(Tolm::engineLog, "The score table %s could not be read and is not written over\n",
                       writePath().c_str());
        return false;
    }
    std::vector<Tolm::WString> lines;
    for (const Row& row : rows_) {
        lines.push_back(scoreNameText(row.name.data()));
        lines.push_back(Tolm::widen(std::to_string(row.score)));
    }
    return writeTextFile(writePath(), lines);
}

void ScoreTable::resetScores() {
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows_[static_cast<size_t>(r)];
        setName(row, texts_(u"HS Default Name " + Tolm::widen(std::to_string(r + 1))));
        // Padded by places, not units: a surrogate pair takes one place.
        std::replace(row.name.begin(), row.name.begin() + kNameLength, '\0', ' ');
        row.score = 0;
        row.medal = 0;
        row.code.fill(0);
    }
}

int ScoreTable::placeScore(int score) {
    int k = kRows;
    while (k > 0 && rows_[static_cast<size_t>(k - 1)].score < score) --k;
    if (k == kRows) return -1;
    for (int r = kRows - 1; r > k; --r) rows_[static_cast<size_t>(r)] = rows_[static_cast<size_t>(r - 1)];
    Row& placed = rows_[static_cast<size_t>(k)];
    placed.score = score;
    std::memcpy(placed.name.data(), "     ", kNameLength + 1);
    const std::string code = makeScoreCode(placed.score, placed.medal);
    placed.code.fill(0);
    std::memcpy(placed.code.data(), code.data(), std::min(code.size(), placed.code.size()));
    return k;
}

Tolm::WString ScoreTable::name(int index) const { return scoreNameText(row(index).name.data()); }

std::string ScoreTable::code(int index) const {
    const Row& r = row(index);
    return std::string(r.code.data(), strnlen(r.code.data(), r.code.size()));
}
