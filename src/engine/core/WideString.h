#pragma once
// Wide strings are 16-bit code units (UTF-16), whatever the platform's wchar_t.
#include <string>
#include <string_view>

namespace Tolm {

using WChar = char16_t;
using WString = std::u16string;
using WStringView = std::u16string_view;

}  // namespace Tolm
