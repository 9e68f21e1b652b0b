#include "game/menus/ScoreCodeConstants.h"

namespace ScoreCodeConstants {

// 1563971 x 2657111: 13 decimal digits, under 27^9, so a code is at most 9 characters.
const char* const kExponent = "5211189";
const char* const kModulus = "4155644547781";
const uint16_t kPattern = 0xB4E1;
// Outside the alphabet, so a reader can drop it.
const char kFiller = 'Q';

std::vector<char> codeAlphabet() {
    // Twenty symbols that are hard to mistake for one another, then the run A to G.
    std::vector<char> alphabet{'7', 'K', 'R', '3', 'X', 'M', '9', 'T', 'H', '5',
                               'W', 'P', '2', 'Z', 'L', '8', 'V', 'N', '4', 'S'};
    for (char symbol = 'A'; symbol < 'A' + 7; ++symbol) alphabet.push_back(symbol);
    return alphabet;
}

}  // namespace ScoreCodeConstants
