#include "game/profiles/screens/ScreenElements.h"

#include <string>

#include "engine/strings/WideNarrow.h"
#include "game/gui/GuiState.h"
#include "game/state/Localisation.h"

namespace ProfileScreens {

Tolm::WString numbered(const char16_t* prefix, int value, const char16_t* suffix) {
    const Tolm::WString digits = number(value);
    const Tolm::WStringView before(prefix);
    const Tolm::WStringView after(suffix);
    Tolm::WString name;
    name.reserve(before.size() + digits.size() + after.size());
    name.append(before).append(digits).append(after);
    return name;
}

Tolm::WString number(int value) { return Tolm::widen(std::to_string(value)); }

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }

bool focusMode() { return guiFocusMode(-1) == kGuiFocusMode; }

}  // namespace ProfileScreens
