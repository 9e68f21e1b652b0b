#pragma once
// Numbers to text and back. Formatting and parsing never depend on the process locale:
// the decimal separator is always a point, whatever setlocale() was told.
#include <string>

#include "engine/core/WideString.h"

namespace Tolm {

// "%d".
WString toWString(int value);
std::string toString(int value);
// "%f" (six decimals, e.g. 1.500000); a text longer than 20 characters is cut to its first 20.
WString toWStringFloat(float value);

// The longest leading decimal number (after leading white space; optional sign, digits with an
// optional point, optional exponent) rounded to float; 0 when the text does not start with one.
// "inf", "nan" and hexadecimal forms are not numbers here. Values beyond the float range
// become an infinity of the right sign, values below it 0.
float toFloat(const WString& text);
float toFloatNarrow(const std::string& text);
// The leading decimal integer (after leading white space, optional sign); 0 when there is
// none. A value beyond the int range is clamped to INT_MAX or INT_MIN.
int toInt(const std::string& text);
int wideToInt(const WString& text);

}  // namespace Tolm

// "true" or "false".
Tolm::WString boolToWideText(bool value);
// "true" or "false" in any letter case give true or false; any other text is read with
// Tolm::wideToInt and gives true when that is not 0.
bool wideTextToBool(const Tolm::WString& text);
