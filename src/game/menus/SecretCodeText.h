#pragma once
// The texts of the score-code screen: a closing line and the codes it is handed.
#include <string>
#include <vector>

#include "engine/core/WideString.h"

// One code handed to the screen; the screen reads only the code.
struct ScoreCodeRecord {
    int player = 0;
    std::string code;
};

// A blank after every character, the last one included: "AB" gives "A B ".
std::string spaceOut(const std::string& code);

// The screen's text: the thank-you line, then the code of one record, or the non-empty
// codes of two records by player. With no record, or more than two, only the thank-you
// line. Each "|" standing alone ends a line in the label.
Tolm::WString secretCodeText(const std::vector<ScoreCodeRecord>& records);
