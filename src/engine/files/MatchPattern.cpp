/*
 * Matches text against a "*" pattern in a single pass from left to right, with one template
 * serving narrow and wide strings. position marks how far the text is used up and token how far
 * the pattern is. With "a*c*" and "abcde", "a" is compared in place, the first star captures "b",
 * "c" is compared, and the last star captures "de".
 */
#include "engine/files/MatchPattern.h"

namespace Tolm {

namespace {

template <class String>
bool match(const String& text, const String& pattern, std::vector<String>& captures) {
    using Char = typename String::value_type;
    const Char star = static_cast<Char>('*');
    const size_t before = captures.size();
    auto fail = [&] {
        captures.resize(before);
        return false;
    };
    size_t position = 0;
    size_t token = 0;
    while (token < pattern.size()) {
        if (pattern[token] == star) {
            const size_t next = token + 1;
            if (next == pattern.size()) {
                captures.push_back(text.substr(position));
                position = text.size();
                break;
            }
            // The search needs the whole next token: a run up to the following star or the
            // pattern's end, or a single "*" when two stars are adjacent.
            const size_t end = pattern[next] == star ? next + 1 : pattern.find(star, next);
            const size_t found =
                text.find(pattern.data() + next, position, (end == String::npos ? pattern.size() : end) - next);
            if (found == String::npos) return fail();
            captures.push_back(text.substr(position, found - position));
            // The token found is not stepped over here; the next pass handles it from its first
            // character. So "**" on "a*b" captures "a" and then "*b".
            position = found;
            token = next;
        } else {
            size_t end = pattern.find(star, token);
            if (end == String::npos) end = pattern.size();
            const size_t length = end - token;
            // position never exceeds the text's size, so the subtraction cannot wrap.
            if (text.size() - position < length || text.compare(position, length, pattern, token, length) != 0)
                return fail();
            position += length;
            token = end;
        }
    }
    return true;
}

}  // namespace

bool matchPattern(const std::string& text, const std::string& pattern, std::vector<std::string>& captures) {
    return match(text, pattern, captures);
}

bool matchWidePattern(const WString& text, const WString& pattern, std::vector<WString>& captures) {
    return match(text, pattern, captures);
}

}  // namespace Tolm
