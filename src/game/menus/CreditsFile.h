#pragma once
// The credits list of "data/localisation/credits.dat": titles and headers (localisation keys
// after "<TITLE> " and "<HEADER> "), blocks of text lines shown as written, comment lines from
// "//", and four settings ("NAME=value") that hold from the file on until a later file names
// them again. A setting line inside a text block is text of that block.
#include <vector>

#include "engine/core/WideString.h"

struct CreditsEntry {
    static constexpr int kTitle = 0;
    static constexpr int kHeader = 1;
    static constexpr int kText = 2;

    int kind = kText;
    // Title and header: the key; text block: the lines.
    std::vector<Tolm::WString> lines;
};

struct CreditsSettings {
    float spaceAfterTitle = 0.15f;
    float spaceAfterHeader = 0.03f;
    float spaceAfterText = 0.01f;
    // Per 10 ms tick.
    float scrollSpeed = 0.00075f;
};

// The process-wide settings, at their initial values until a file names them.
CreditsSettings& creditsSettings();

// Reads the lines into entries (cleared first), writing the settings it names. A line that
// begins with "<TITLE>" or "<HEADER>" without the blank after the tag is skipped with a log line.
void parseCredits(const std::vector<Tolm::WString>& lines, std::vector<CreditsEntry>& entries,
                  CreditsSettings& settings);
// The number of display lines: one per title or header, the line count of each block.
int creditsLineCount(const std::vector<CreditsEntry>& entries);
