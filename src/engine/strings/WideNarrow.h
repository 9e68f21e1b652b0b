#pragma once
// Byte strings to 16-bit wide strings and back, one unit per byte. This is not a text
// encoding conversion: it is what the engine's data readers rely on for names and keys.
#include <string>

#include "engine/core/WideString.h"

namespace Tolm {

// One unit per byte, the byte sign-extended: 0x00..0x7F keep their value, 0x80..0xFF become
// 0xFF80..0xFFFF.
WString widen(const std::string& text);
// The low 8 bits of each unit; narrow(widen(s)) == s for any byte string.
std::string narrow(const WString& text);

}  // namespace Tolm
