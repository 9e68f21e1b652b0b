#pragma once
// Cleaning, searching and splitting of the tokens that the data-file readers take apart.
// Splitting clears the output vector first.
//
// Without keepDelimiters the tokens are the maximal runs of non-delimiters: "a,,b" gives
// "a", "b"; leading and trailing delimiters add nothing and no token is ever empty.
// With keepDelimiters every token ends with the delimiter that closed it: "a,,b" gives
// "a,", ",", "b"; only the last token may lack a delimiter.
#include <string>
#include <vector>

#include "engine/core/WideString.h"

namespace Tolm {

// A copy without white space (9 to 13 and 32) wherever it stands; every other character,
// also those above 127 such as the no-break space, stays.
WString removeSpaces(const WString& text);
std::string removeSpacesNarrow(const std::string& text);

bool containsChar(const WString& text, WChar ch);

// delimiters: a zero-terminated set of single delimiter characters; null is an empty set.
void split(WString text, std::vector<WString>& out, const WChar* delimiters, bool keepDelimiters);
void splitNarrow(std::string text, std::vector<std::string>& out, const char* delimiters, bool keepDelimiters);
void splitBySet(WString text, std::vector<WString>& out, const WString& delimiters, bool keepDelimiters);

}  // namespace Tolm
