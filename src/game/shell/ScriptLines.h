#pragma once
// A text file's lines as its own bytes, for tools that change a few characters of some lines
// and must give every other byte back as it was, whatever the encoding: UTF-8 or a single-byte
// code page (no mark), or UTF-8, UTF-16 or UTF-32 behind their byte-order mark. Lines are found
// by their code units, so a time code or any other ASCII text can be looked for and replaced
// in every encoding without decoding the rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ScriptLines {
public:
    explicit ScriptLines(std::string bytes);

    // Lines as the text readers count them: split at line feeds, a carriage return before the
    // feed belongs to the break, a last line without a feed counts unless it is empty.
    size_t lineCount() const { return lines_.size(); }
    // The line's code units, each below 128 as its ASCII character and every other as '?'.
    std::string ascii(size_t line) const;
    // The line's code units, each below 256 as that byte and every other as '?', for printing.
    std::string printable(size_t line) const;

    // Replaces the units [first, end) of the line (offsets within the line) with ASCII text.
    // Replacements of one line must not overlap; they apply when the bytes are built.
    void replace(size_t line, size_t first, size_t end, const std::string& text);
    // The file's bytes with the replacements made and everything else as it was read.
    std::string bytes() const;

private:
    struct Range {
        size_t begin;  // code unit index
        size_t end;
    };
    struct Replacement {
        size_t begin;  // code unit index
        size_t end;
        std::string text;
    };

    uint32_t unit(size_t index) const;
    void appendUnits(std::string& out, size_t begin, size_t end) const;
    void appendText(std::string& out, const std::string& text) const;

    std::string bytes_;
    size_t markLength_ = 0;
    size_t unitBytes_ = 1;
    bool bigEndian_ = false;
    size_t unitCount_ = 0;
    std::vector<Range> lines_;
    std::vector<Replacement> replacements_;
};
