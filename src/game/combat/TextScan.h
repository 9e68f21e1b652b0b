#pragma once
// A cursor over one line for the data readers' scanf-like forms, read without the process
// locale: a point is the decimal separator whatever setlocale() was told.
#include <cstddef>
#include <string_view>

class TextScan {
public:
    explicit TextScan(std::string_view text) : text_(text) {}

    // Skips white space, as a blank in a scanf format does.
    void skipSpaces();
    // The next character must be c; nothing is skipped before it.
    [[nodiscard]] bool literal(char c);
    // "%d": white space, an optional sign and at least one digit; clamped to the int range.
    [[nodiscard]] bool readInt(int& value);
    // "%f": white space, then a decimal number (sign, digits with an optional point, optional
    // exponent); no "inf", "nan" or hexadecimal forms.
    [[nodiscard]] bool readFloat(float& value);
    // "%s": white space, then the run of characters up to the next white space.
    [[nodiscard]] bool readWord(std::string_view& word);
    size_t position() const { return position_; }

private:
    std::string_view text_;
    size_t position_ = 0;
};

// The length of the decimal number at the start of text (no white space skipped); 0 when
// there is none.
size_t numberLength(std::string_view text);
