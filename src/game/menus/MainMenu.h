#pragma once
// The hub of the game flow: six main buttons that stagger in, the main player's short
// statistics, a detailed statistics panel that slides in on request, three profile buttons
// with control hints and the game logo. Its first showing plays an intro in which the shared
// frame's canvases fly into place. It answers "PLAY", "HALL", "RANKS", "ARMORY" or "OPTIONS";
// a confirmed EXIT ends the process at once.
//
// Its layout holds the shared frame's canvases; the other menu screens call its panel
// drawers while its panels fade out behind them and lower its panel values as they take over.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Screen.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"
#include "game/state/Ranks.h"

namespace Tolm {
class Image;
}

class newMainMenuModul : public Modul, public Singleton<newMainMenuModul> {
public:
    static constexpr int kFrameRects = 10;

    newMainMenuModul();
    ~newMainMenuModul() override;
    using Singleton<newMainMenuModul>::instance;

    // Clears the restart and first-start flags after an entry, arms the statistics toggle
    // while button 2 is seen released.
    void frameUpdate() override;
    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    // Waits until loaded, then runs without a parent.
    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;
    // The three profile buttons' hint captions.
    void refreshHints() override;

    // The whole layout with the logo at the panel visibility and the statistics panel slid in
    // by its value.
    void drawLogoPanel();
    void drawBlackStripe(float alpha);
    // The rank, name and score box.
    void drawProfileShortStats(float alpha);
    // The detailed statistics rows and the profile name from the main player's record.
    void fillStatistics();

    uint8_t restartFlag = 0;
    uint8_t firstStart = 1;
    uint8_t padToggleArmed = 0;
    // The intro's values, 0 to 1.
    float introValue = 0.0f;
    float linesValue = 0.0f;
    float panelsValue = 0.0f;
    float blackTopValue = 0.0f;
    int deviceType = 0;
    // The shared frame canvases' rectangles as the first start found them.
    std::array<Tolm::Rect, kFrameRects> frameRects{};
    Tolm::Image* cursorImage = nullptr;
    LayoutGUI layout;
    // The logo's alpha and the input gate; other screens lower it as they take over.
    float panelVisibility = 0.0f;
    // Set until the game flow's first run of the screen returns: the intro plays once.
    uint8_t introFlag = 1;
    float statsPanelValue = 0.0f;
    float statsPanelTarget = 0.0f;
    // The rank list, read at load.
    std::vector<RankEntry> ranks;

private:
    // The main player's entry of the rank list.
    RankEntry mainPlayerRank() const;
    void updateTransition();
    void updateProfileButtons();
    void drawNeighbourPanels();
    // Places the frame canvases along the intro.
    void placeIntroFrame();
    // The popup asking whether to leave; "Yes" ends the process.
    void confirmExit();
};
