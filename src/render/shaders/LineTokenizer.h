#pragma once
// Splits text into tokens line by line, for material shader declarations and material key
// values. Tokens: the separators ";:,=(){}" one character each, double-quoted text (quotes
// removed, separators and spaces kept), and runs of other non-blank characters. A token
// longer than 299 characters comes in slices of 299. "#" at a token start comments out the
// rest of its line; the next line's tokens then continue the line that held the comment.
#include <cstddef>
#include <string>

namespace Tolm_render {

class LineTokenizer {
public:
    static constexpr int kMaxTokens = 100;
    static constexpr int kMaxTokenLength = 299;

    // Starts over on the given text: no tokens, cursor at the start.
    void setText(const std::string& text);

    // The next token, or null at the end of the text, or (when stopping at the line end) at
    // the end of the current line. The text stays valid until the next call.
    const char* nextToken(bool stopAtLineEnd);

    // Reads the tokens of the next line (at most 100): the first may follow blank lines and
    // comments, the others are on its line. Returns the count.
    int tokenizeLine();

    // Token i of the last line, or "" past the count.
    [[nodiscard]] const char* token(int index) const;
    [[nodiscard]] bool tokenEquals(int index, const char* text) const;
    [[nodiscard]] int count() const { return count_; }

    // Skips the line breaks at the cursor and returns the text from there; null at the end.
    const char* nextLine();
    void advance(std::size_t bytes);

    [[nodiscard]] std::size_t cursor() const { return cursor_; }
    [[nodiscard]] const std::string& text() const { return text_; }
    // 1-based line number of the first token of the last tokenized line.
    [[nodiscard]] int lineOfLastLine() const;

private:
    [[nodiscard]] bool atEnd() const { return cursor_ >= text_.size(); }
    [[nodiscard]] char current() const { return text_[cursor_]; }
    void skipAllWhitespace();

    std::string text_;
    char tokenBuffer_[kMaxTokenLength + 1] = {};
    std::size_t cursor_ = 0;
    std::string tokens_[kMaxTokens];
    int count_ = 0;
    std::size_t lastTokenStart_ = 0;
    std::size_t lastLineStart_ = 0;
};

}  // namespace Tolm_render
