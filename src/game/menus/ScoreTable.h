#pragma once
// The demo's top-ten table: ten rows of medal number, score, a name of up to 5 single-byte
// characters and the row's score code, best first. Placement keeps it in descending score
// order; nothing sorts it.
//
// A name holds each Latin-1 character read as its byte and gives each byte back as the
// character of that code, so names of Latin-1 characters survive a read and a write unchanged.
// Any other character (a surrogate pair counting as one) takes its place as a blank.
//
// The file "hs_save" holds 20 lines, for each rank its name then its score ("%d"); medals
// and codes are not stored. The player's copy (in the saved-games folder) wins over the
// shipped one when it exists, and every write goes to the player's copy, through a temporary
// file renamed over the old one. Without a saved-games folder the shipped file is used for
// both. A file that is there but cannot be read is never written over, nor is a pipe or a
// device in the file's place.
#include <array>
#include <functional>
#include <string>

#include "engine/core/WideString.h"

class ScoreTable {
public:
    static constexpr int kRows = 10;
    static constexpr int kNameLength = 5;
    static constexpr int kCodeLength = 10;

    struct Row {
        int medal = 0;  // 0 none, 1 to 4 a medal image
        int score = 0;
        std::array<char, kNameLength + 1> name{};  // zero-terminated
        std::array<char, kCodeLength> code{};      // no terminating zero
    };

    // Whether a name place holds the character: a Latin-1 one, but not 0, which would end the
    // name, nor a line break, which would split its line when the table is written.
    static bool holds(char32_t character) {
        return character != 0 && character != '\n' && character != '\r' && character <= 0xFF;
    }

    // The localised text of a key ("NULL" when the key has none, as the localisation gives).
    using TextLookup = std::function<Tolm::WString(const Tolm::WString& key)>;

    // savedPath may be empty when there is no saved-games folder.
    ScoreTable(std::string savedPath, std::string shippedPath, TextLookup texts);

    // Reads the file. A missing, empty or short file (under 20 lines) gives the default
    // table; lines after the 20th are ignored. So does a file that is there but cannot be read,
    // which is logged, and then no save writes over it until a later load reads it. Names are cut to 5 characters, a score line
    // that is not a number reads as 0; medal numbers become 0, codes are left as they were.
    // Temporary files that killed saves left beside the written file are removed first.
    void loadScores();
    // Writes the table. False when the file could not be written ("Could not open <path>"
    // is printed) or is kept because it could not be read (logged); the table stays in memory
    // either way.
    [[nodiscard]] bool saveScores() const;
    // The default table, in memory only: names from the texts "HS Default Name 1" to "10",
    // cut or padded with blanks to 5 characters; scores and medal numbers 0, codes cleared.
    void resetScores();
    // Puts an entry score into the table below every row with a score at or above it,
    // dropping the last row, with a blank name, the medal number the row held and a fresh
    // score code. Returns the new row, or -1 when the last row's score is at or above it.
    int placeScore(int score);

    const Row& row(int index) const { return rows_[static_cast<size_t>(index)]; }
    Row& row(int index) { return rows_[static_cast<size_t>(index)]; }
    // The name as text and the code as a string, for labels and the code screen.
    Tolm::WString name(int index) const;
    std::string code(int index) const;

    // Where the table is read from and written to now.
    std::string readPath() const;
    const std::string& writePath() const { return savedPath_.empty() ? shippedPath_ : savedPath_; }

private:
    std::string savedPath_;
    std::string shippedPath_;
    TextLookup texts_;
    std::array<Row, kRows> rows_{};
    // The last load found the file that saves write there but could not read it.
    bool keepFile_ = false;
};
