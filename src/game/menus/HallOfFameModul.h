#pragma once
// The demo's hall of fame: the top-ten table of "hs_save". On entry every active player is
// placed with the score of the level just played (taken once); placed players spell a name
// with their pad's sticks and close it with select, and their score codes are shown first. A
// placed player who leaves (a pad unplugged) has the name closed as it is.
// Ctrl+D puts the default table back and saves it.
//
// Main thread only.
#include <array>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Vector.h"
#include "game/gui/LayoutGUI.h"
#include "game/menus/NameEntries.h"
#include "game/menus/ScoreTable.h"
#include "game/menus/SecretCodeText.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
}

class HallOfFameModul : public Modul, public Singleton<HallOfFameModul> {
public:
    using Singleton<HallOfFameModul>::instance;
    static constexpr int kMedals = 4;
    static constexpr int kRanks = 7;

    HallOfFameModul();

    void frameUpdate() override;
    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    // Waits until loaded, then runs without a parent; answers "EXIT".
    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;
    void refreshHints() override {}

    bool loadScores();
    bool saveScores();
    void resetScores();
    // The player's row, or -1 when the player is not active or not placed.
    int placePlayer(int player);
    void refreshLabels();

    bool codeScreenRunning = false;
    bool firstFrame = false;
    // The language's letters that a name place can hold, each as its byte (scoreNameLetters).
    std::string letters;
    Tolm::Image* cursor = nullptr;
    std::array<Tolm::Image*, kMedals> medals{};
    std::array<Tolm::Image*, kRanks> ranks{};
    LayoutGUI layout;
    ScoreTable table;
    NameEntries entries{""};
    // Each player's sticks on the previous tick, the stronger value per axis.
    std::array<Tolm::Vec2, 4> lastSticks{};
    // The codes of the rows placed on this entry, for the code screen.
    std::vector<ScoreCodeRecord> placedCodes;
};
