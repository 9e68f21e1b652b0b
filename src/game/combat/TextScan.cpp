/*
 * Reads whole numbers, decimal numbers and words off a line by moving a cursor. A reader skips
 * white space, finds where its token ends, and only then converts or cuts the token and moves the
 * cursor past it. A failed read leaves the out value alone, though the white space before it stays
 * skipped. Decimal numbers are measured by numberLength, which holds no cursor and can be used
 * alone.
 */
#include "game/combat/TextScan.h"

#include <string>

#include "engine/strings/NumberText.h"

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

size_t numberLength(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    // A sign or a point alone is no number; "5." and ".5" each have a digit and pass.
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // j runs ahead and i follows only if a digit comes after: "2e+5" gives 4, while "2e+"
        // gives 1.
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

void TextScan::skipSpaces() {
    while (position_ < text_.size() && isSpace(text_[position_])) ++position_;
}

bool TextScan::literal(char c) {
    if (position_ >= text_.size() || text_[position_] != c) return false;
    ++position_;
    return true;
}

bool TextScan::readInt(int& value) {
    skipSpaces();
    size_t i = position_;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    if (i >= text_.size() || !isDigit(text_[i])) return false;
    while (i < text_.size() && isDigit(text_[i])) ++i;
    value = Tolm::toInt(std::string(text_.substr(position_, i - position_)));
    position_ = i;
    return true;
}

bool TextScan::readFloat(float& value) {
    skipSpaces();
    const size_t length = numberLength(text_.substr(position_));
    if (length == 0) return false;
    value = Tolm::toFloatNarrow(std::string(text_.substr(position_, length)));
    position_ += length;
    return true;
}

bool TextScan::readWord(std::string_view& word) {
    skipSpaces();
    size_t i = position_;
    while (i < text_.size() && !isSpace(text_[i])) ++i;
    if (i == position_) return false;
    word = text_.substr(position_, i - position_);
    position_ = i;
    return true;
}
