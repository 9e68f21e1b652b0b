/*
 * Cuts a private copy of a text into tokens, keeping one cursor that all reading calls share.
 * Reading single tokens, reading a whole line and taking the raw text at the cursor can therefore
 * be mixed, each continuing where the last one stopped. A caller that consumes raw text itself
 * must then move the cursor past it with advance. Setting a new text resets the cursor, the stored
 * tokens and the line position.
 */
#include "render/shaders/LineTokenizer.h"

#include <algorithm>
#include <cstring>

namespace Tolm_render {

namespace {

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }
// Blanks within a line: every blank but the line breaks.
bool isInlineBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isBlank(char c) { return isInlineBlank(c) || isLineBreak(c); }
// The zero test is needed because strchr also finds the terminator of the separator list.
bool isSeparator(char c) { return c != '\0' && std::strchr(";:,=(){}", c) != nullptr; }

}  // namespace

void LineTokenizer::setText(const std::string& text) {
    // The copy stops at a zero byte, as the text is a zero-terminated string.
    text_.assign(text.c_str());
    cursor_ = 0;
    count_ = 0;
    lastTokenStart_ = 0;
    lastLineStart_ = 0;
    for (std::string& token : tokens_) token.clear();
}

void LineTokenizer::skipAllWhitespace() {
    while (!atEnd() && isBlank(current())) ++cursor_;
}

const char* LineTokenizer::nextToken(bool stopAtLineEnd) {
    if (atEnd()) return nullptr;
    if (stopAtLineEnd) {
        while (!atEnd() && isInlineBlank(current())) ++cursor_;
        // The break stays unread; the next call that may cross lines steps over it.
        if (!atEnd() && isLineBreak(current())) return nullptr;
    } else {
        skipAllWhitespace();
    }
    if (atEnd()) return nullptr;

    // Loops because the following line may be a comment too. Only a token start is tested, so
    // "a#b" stays one token.
    while (current() == '#') {
        while (!atEnd() && !isLineBreak(current())) ++cursor_;
        skipAllWhitespace();
        if (atEnd()) return nullptr;
    }

    lastTokenStart_ = cursor_;
    std::size_t length = 0;
    const char first = current();
    if (isSeparator(first)) {
        tokenBuffer_[length++] = first;
        ++cursor_;
    } else if (first == '"') {
        // Line breaks inside quotes are kept, and an empty pair of quotes gives an empty token,
        // not null.
        ++cursor_;
        while (!atEnd() && current() != '"' && length < kMaxTokenLength) tokenBuffer_[length++] = text_[cursor_++];
        if (!atEnd() && current() == '"') ++cursor_;
    } else {
        // At the length limit the cursor stays inside the run, so 300 characters give a token of
        // 299 and then one of 1.
        while (!atEnd() && !isBlank(current()) && !isSeparator(current()) && length < kMaxTokenLength) {
            tokenBuffer_[length++] = text_[cursor_++];
        }
    }
    tokenBuffer_[length] = '\0';
    return tokenBuffer_;
}

int LineTokenizer::tokenizeLine() {
    for (count_ = 0; count_ < kMaxTokens; ++count_) {
        tokens_[count_].clear();
        // Only the first token may cross line breaks: "a b", a break and "c" give two tokens, then
        // one on the next call. Past kMaxTokens, the rest of the line comes with the next call.
        const char* token = nextToken(count_ != 0);
        if (token == nullptr) break;
        if (count_ == 0) lastLineStart_ = lastTokenStart_;
        tokens_[count_] = token;
    }
    return count_;
}

const char* LineTokenizer::token(int index) const {
    if (index < 0 || index >= count_) return "";
    return tokens_[index].c_str();
}

bool LineTokenizer::tokenEquals(int index, const char* text) const { return std::strcmp(token(index), text) == 0; }

const char* LineTokenizer::nextLine() {
    while (!atEnd() && isLineBreak(current())) ++cursor_;
    if (atEnd()) return nullptr;
    return text_.c_str() + cursor_;
}

void LineTokenizer::advance(std::size_t bytes) { cursor_ = std::min(text_.size(), cursor_ + bytes); }

int LineTokenizer::lineOfLastLine() const {
    const std::size_t end = std::min(lastLineStart_, text_.size());
    return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

}  // namespace Tolm_render
