#pragma once
// What the profile screens share beyond the element lookups (game/gui/ElementAccess.h) and the
// main player's input (game/menus/MenuElements.h): numbered element names, numbers and texts.
#include "engine/core/WideString.h"

namespace ProfileScreens {

// The name with the number appended: ("LABEL_Rank", 3) gives "LABEL_Rank3". Made once per
// prefix, number and suffix, and kept for the run: the screens look the same rows up on every
// start and tick.
const Tolm::WString& numbered(const char16_t* prefix, int number, const char16_t* suffix = u"");
Tolm::WString number(int value);
const Tolm::WString& text(Tolm::WStringView key);

bool focusMode();

}  // namespace ProfileScreens
