/*
 * Edits names in place while they are typed: tick() passes each open entry and its row to
 * tickNameEntry(), which draws the blinking cursor straight into the name and reacts to stick
 * movements. Because the cursor overwrites the character, the chosen letter lives in the entry and
 * is written back before the cursor moves or the entry closes.
 */
#include "game/menus/NameEntries.h"

#include <cmath>

namespace {

constexpr float kEdge = 0.9f;
constexpr int kTickMs = 10;
constexpr int kBlinkMs = 500;
constexpr int kPlaces = ScoreTable::kNameLength;

float stronger(float first, float second) { return std::fabs(first) > std::fabs(second) ? first : second; }

// The last place in the list that holds the character, or the index as it was.
int lookUpLetter(const std::string& letters, char symbol, int letter) {
    const size_t found = letters.rfind(symbol);
    return found == std::string::npos ? letter : static_cast<int>(found);
}

// Writes the letter before leaving, as the place may hold the blink's '_'. A step of 4 moves left:
// from place 0, (0 + 4) % 5 is 4. The letter then follows the character found at the new place.
void moveCursor(NameEntry& entry, ScoreTable::Row& row, const std::string& letters, int step) {
    row.name[static_cast<size_t>(entry.cursor)] = letters[static_cast<size_t>(entry.letter)];
    entry.cursor = (entry.cursor + step) % kPlaces;
    entry.letter = lookUpLetter(letters, row.name[static_cast<size_t>(entry.cursor)], entry.letter);
}

}  // namespace

std::string scoreNameLetters(const Tolm::WString& letters) {
    std::string offered;
    for (const char16_t letter : letters)
        if (ScoreTable::holds(letter)) offered.push_back(static_cast<char>(letter));
    return offered;
}

Tolm::Vec2 strongerAxes(Tolm::Vec2 first, Tolm::Vec2 second) {
    return {stronger(first.x, second.x), stronger(first.y, second.y)};
}

void tickNameEntry(NameEntry& entry, ScoreTable::Row& row, const std::string& letters, EntrySticks sticks) {
    if (letters.empty()) return;
    const int count = static_cast<int>(letters.size());
    // Only the phase counts: kept within one period, an entry open for weeks never passes the
    // int range.
    entry.blinkMs = entry.blinkMs % (2 * kBlinkMs) + kTickMs;
    // The count runs from 10 to 1000: 490 shows the letter, 500 to 990 show '_', and 1000 shows
    // the letter again.
    row.name[static_cast<size_t>(entry.cursor)] =
        (entry.blinkMs / kBlinkMs) % 2 == 1 ? '_' : letters[static_cast<size_t>(entry.letter)];

    const Tolm::Vec2 now = sticks.now;
    const Tolm::Vec2 before = sticks.before;
    // A step needs the stick to cross the edge this tick, so holding it does not repeat. Up from
    // letter 0 of 26 wraps to 25.
    if (now.y > kEdge && before.y < kEdge) entry.letter = (entry.letter + count - 1) % count;
    if (now.y < -kEdge && before.y > -kEdge) entry.letter = (entry.letter + 1) % count;
    if (now.x < -kEdge && before.x > -kEdge) moveCursor(entry, row, letters, kPlaces - 1);
    if (now.x > kEdge && before.x < kEdge) moveCursor(entry, row, letters, 1);
}

void NameEntries::open(int row, int player) {
    // Shifts before adding, so the new entry keeps its row. Opening row 3 moves an entry at 3 to
    // 4, and one at 9 reaches 10 and is erased.
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->row >= row) ++entry->row;
        if (entry->row >= ScoreTable::kRows)
            entry = entries_.erase(entry);
        else
            ++entry;
    }
    entries_.push_back(NameEntry{row, player});
}

bool NameEntries::close(int player, ScoreTable& table) {
    const size_t before = entries_.size();
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->player != player) {
            ++entry;
            continue;
        }
        if (!letters_.empty())
            table.row(entry->row).name[static_cast<size_t>(entry->cursor)] = letters_[static_cast<size_t>(entry->letter)];
        entry = entries_.erase(entry);
    }
    // An unchanged size means the player had no entry, so nothing is saved.
    if (entries_.size() == before || !entries_.empty()) return false;
    (void)table.saveScores();  // a failure is printed and the table stays in memory
    return true;
}
