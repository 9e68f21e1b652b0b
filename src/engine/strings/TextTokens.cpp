/*
 * Removes white space from text and splits it at delimiter characters, with one template for each
 * job serving both narrow and wide strings. The public split functions turn their delimiters into
 * a view, where null becomes an empty one, and hand over to the shared loop.
 */
#include "engine/strings/TextTokens.h"

#include <string_view>

namespace Tolm {

namespace {

bool isSpace(unsigned c) { return c == ' ' || (c >= 9 && c <= 13); }

template <typename Char>
void splitInto(std::basic_string_view<Char> text, std::vector<std::basic_string<Char>>& out,
               std::basic_string_view<Char> delimiters, bool keepDelimiters) {
    out.clear();
    // Each token is made once from its run of characters.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // With an empty set nothing matches, and the whole text becomes one token after the loop.
        if (delimiters.find(text[i]) == std::basic_string_view<Char>::npos) continue;
        // At the second comma of "a,,b" both start and i are 2: keeping delimiters emits ",",
        // otherwise the empty run is skipped.
        if (keepDelimiters)
            out.emplace_back(text.substr(start, i + 1 - start));
        else if (i > start)
            out.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    // Text that ends in a delimiter has start equal to its size here and adds no further token.
    if (start < text.size()) out.emplace_back(text.substr(start));
}

template <typename Char>
std::basic_string<Char> withoutSpaces(const std::basic_string<Char>& text) {
    std::basic_string<Char> out;
    out.reserve(text.size());
    for (Char c : text) {
        using Unsigned = std::make_unsigned_t<Char>;
        if (!isSpace(static_cast<Unsigned>(c))) out.push_back(c);
    }
    return out;
}

}  // namespace

WString removeSpaces(const WString& text) { return withoutSpaces(text); }
std::string removeSpacesNarrow(const std::string& text) { return withoutSpaces(text); }

bool containsChar(const WString& text, WChar ch) { return text.find(ch) != WString::npos; }

// The text is taken by value, so it may be an element of out, which is cleared before splitting.
void split(WString text, std::vector<WString>& out, const WChar* delimiters, bool keepDelimiters) {
    splitInto<WChar>(text, out, delimiters ? WStringView(delimiters) : WStringView(), keepDelimiters);
}

void splitNarrow(std::string text, std::vector<std::string>& out, const char* delimiters, bool keepDelimiters) {
    splitInto<char>(text, out, delimiters ? std::string_view(delimiters) : std::string_view(), keepDelimiters);
}

void splitBySet(WString text, std::vector<WString>& out, const WString& delimiters, bool keepDelimiters) {
    splitInto<WChar>(text, out, delimiters, keepDelimiters);
}

}  // namespace Tolm
