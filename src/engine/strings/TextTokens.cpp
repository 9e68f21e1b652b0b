#include "engine/strings/TextTokens.h"

#include <string_view>

namespace Tolm {

namespace {

bool isSpace(unsigned c) { return c == ' ' || (c >= 9 && c <= 13); }

template <typename Char>
void splitInto(std::basic_string_view<Char> text, std::vector<std::basic_string<Char>>& out,
               std::basic_string_view<Char> delimiters, bool keepDelimiters) {
    out.clear();
    std::basic_string<Char> token;
    for (Char c : text) {
        const bool isDelimiter = delimiters.find(c) != std::basic_string_view<Char>::npos;
        if (keepDelimiters) {
            token.push_back(c);
            if (isDelimiter) {
                out.push_back(std::move(token));
                token.clear();
            }
        } else if (isDelimiter) {
            if (!token.empty()) {
                out.push_back(std::move(token));
                token.clear();
            }
        } else {
            token.push_back(c);
        }
    }
    if (!token.empty()) out.push_back(std::move(token));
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
