#pragma once
// Decimal numbers in data text, read the way atof reads them (leading blanks, an optional
// sign, the longest number prefix; 0 when there is none) but always with "." as the decimal
// point, whatever the process locale.
namespace Tolm_render {

[[nodiscard]] float parseFloatText(const char* text);

}  // namespace Tolm_render
