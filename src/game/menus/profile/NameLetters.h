#pragma once
// A typed or spelled name taken letter by letter. A letter beyond 16 bits is a surrogate pair
// and stays whole: it is offered, counted, shown under the cursor and taken back as one, so a
// name never ends up holding half of one.
#include <vector>

#include "engine/core/WideString.h"

// The letters of the text in order, a surrogate pair as one. A half without its partner is a
// letter of its own when strayHalves is true and left out when it is false.
std::vector<Tolm::WString> lettersOf(const Tolm::WString& text, bool strayHalves);

// Gathers typed units into letters: the high half of a pair waits for its low half. A half
// that comes without its partner is dropped.
class TypedLetters {
public:
    // The letter the unit completes, or empty while a high half waits or when the unit is dropped.
    Tolm::WString take(char16_t unit);

private:
    char16_t high_ = 0;
};
