/*
 * Answers from the members answer and answerSlot; the other arguments are ignored.
 */
#include "game/state/SignInModul.h"

Tolm::WString SignInModul::show(Tolm::WString& result, int, int& slot, bool, Modul*, bool, int) {
    result = answer;
    slot = answerSlot;
    return result;
}

void SignInModul::releaseProfileSlot(int) {}
