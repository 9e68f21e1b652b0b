#pragma once
// The "*" wildcard matcher of keyed data lines. The pattern is split into "*" tokens and
// runs of other characters. Each run must stand in the text exactly where matching has got
// to; a "*" captures up to the first later occurrence of the next token (a following "*"
// is searched for as the character "*"), a final "*" captures the rest. Text left over
// after the last token does not matter, so "ab" matches "abc". No other character is
// special and there is no escape; an empty pattern matches everything.
//
// Captures are appended to the vector; on a failed match the ones this call added are
// removed again, so the vector is as the caller passed it.
#include <string>
#include <vector>

#include "engine/core/WideString.h"

namespace Tolm {

[[nodiscard]] bool matchPattern(const std::string& text, const std::string& pattern, std::vector<std::string>& captures);
[[nodiscard]] bool matchWidePattern(const WString& text, const WString& pattern, std::vector<WString>& captures);

}  // namespace Tolm
