#pragma once
// Typing names into placed rows of the score table with a pad's sticks: up and down cycle
// through the letter list, left and right write the letter at the cursor and move the
// cursor over the five places; the character at the cursor blinks 500 ms on, 500 ms off.
// An entry closes when its player presses select or leaves; when the last one closes the
// table is saved.
#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "game/menus/ScoreTable.h"

struct NameEntry {
    int row = 0;      // 0..9
    int player = 0;   // 0..3
    int letter = 0;   // into the letter list
    int cursor = 0;   // 0..4
    int blinkMs = 0;
};

// What one player's sticks give this tick and gave the tick before.
struct EntrySticks {
    Tolm::Vec2 now;
    Tolm::Vec2 before;
};

// Of two sticks, per axis, the value of larger magnitude (the second stick's on a tie).
Tolm::Vec2 strongerAxes(Tolm::Vec2 first, Tolm::Vec2 second);

// The letters of the list that a name place can hold, each as its byte, in the list's order.
// Every other letter is left out: cut to a byte it would be a different letter.
std::string scoreNameLetters(const Tolm::WString& letters);

// One 10 ms tick of an entry on its row's name. An empty letter list leaves the name alone.
void tickNameEntry(NameEntry& entry, ScoreTable::Row& row, const std::string& letters, EntrySticks sticks);

class NameEntries {
public:
    // The letters a name is made of, in cycling order.
    explicit NameEntries(std::string letters) : letters_(std::move(letters)) {}

    // A row placed later moves every open entry at or below it one row down, as the table
    // moved their rows; an entry pushed off the last row closes. Then the new row's entry opens.
    void open(int row, int player);
    bool isEmpty() const { return entries_.empty(); }
    const std::vector<NameEntry>& entries() const { return entries_; }

    // One tick of every open entry, each with its player's sticks.
    template <typename SticksOf>
    void tick(ScoreTable& table, SticksOf sticksOf) {
        for (NameEntry& entry : entries_) tickNameEntry(entry, table.row(entry.row), letters_, sticksOf(entry.player));
    }
    // The player pressed select or left: the letter at the cursor is written for good (never
    // the blinking cursor) and the player's entries close. When that closed the last one the table is saved and true
    // is returned.
    bool close(int player, ScoreTable& table);

private:
    std::string letters_;
    std::vector<NameEntry> entries_;
};
