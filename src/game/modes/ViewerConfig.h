#pragma once
// The level viewer's configuration, "data/config_viewer.txt": lines addressed from 0; line 1
// the level number, line 3 the start time (both with their blanks removed), lines 5 to 11
// switches that are on when the line is exactly their text. Lines 0, 2 and 4 are labels.
#include <vector>

#include "engine/core/WideString.h"

struct ViewerConfig {
    static constexpr int kLevels = 24;

    int levelNumber = 0;
    float startTime = 0.0f;
    bool editMode = false;
    bool cursor = false;
    bool goodMode = false;
    bool screenMode = false;
    bool allWeaponsMode = false;
    bool hudOff = false;
    bool freeCam = false;

    // Whether the number names one of the game's levels (1 to 24), which the per-level
    // tuning lists are indexed by.
    bool validLevel() const { return levelNumber >= 1 && levelNumber <= kLevels; }
};

// Missing lines read as empty: number 0, time 0, switches off. Numbers are read as the C
// library reads them: leading digits (and sign, for the time a fraction and exponent), 0 when
// there are none; a number too large for an int reads as 0.
ViewerConfig parseViewerConfig(const std::vector<Tolm::WString>& lines);
