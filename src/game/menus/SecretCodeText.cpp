/*
 * Builds the label text for the score-code screen, with secretCodeText passing each code through
 * spaceOut before widening it.
 */
#include "game/menus/SecretCodeText.h"

#include "engine/strings/WideNarrow.h"

std::string spaceOut(const std::string& code) {
    std::string spaced;
    spaced.reserve(code.size() * 2);
    for (char symbol : code) {
        spaced += symbol;
        spaced += ' ';
    }
    return spaced;
}

Tolm::WString secretCodeText(const std::vector<ScoreCodeRecord>& records) {
    Tolm::WString text = u"Thank you for playing the demo stage | |";
    if (records.size() == 1) {
        text += u"Your score: |" + Tolm::widen(spaceOut(records[0].code));
    } else if (records.size() == 2) {
        // The player number comes from the record's place in the list, not its player field; an
        // empty code drops its heading too.
        if (!records[0].code.empty()) text += u"Player 1's score: |" + Tolm::widen(spaceOut(records[0].code));
        if (!records[1].code.empty()) text += u"Player 2's score: }" + Tolm::widen(spaceOut(records[1].code));
    }
    return text;
}
