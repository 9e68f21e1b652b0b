#pragma once
// The scrolling credits after a campaign's last mission: the list of
// "data/localisation/credits.dat" moves up over the credits layout while the credits music
// plays, and the screen answers "DONE" once the last line has left the top or the main player
// holds select; the menu music then returns.
//
// Main thread only.
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Screen.h"
#include "game/gui/LayoutGUI.h"
#include "game/menus/CreditsFile.h"
#include "game/shell/Fonts.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Sound_Buffer;
}

class newCreditsModul : public Modul, public Singleton<newCreditsModul> {
public:
    static constexpr const char* kFolder = "data/menu/new/credits/";
    static constexpr const char* kFile = "data/localisation/credits.dat";
    // The list ends once its last line is above this.
    static constexpr float kTopEdge = -1.1f;

    newCreditsModul();
    using Singleton<newCreditsModul>::instance;

    // Runs without a parent with the credits music; always "DONE".
    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;
    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    // (Re)reads the credits file into the entries and the settings.
    void loadCredits();
    // Places every display line from the scroll position down.
    void layOutLines();

    LayoutGUI layout;
    bool ending = false;
    Tolm::Rect background;
    Tolm::FontRecord titleFont;
    Tolm::FontRecord headerFont;
    Tolm::FontRecord textFont;
    std::vector<CreditsEntry> entries;
    std::vector<float> linePositions;
    float scrollPosition = 1.0f;
    Tolm::Sound_Buffer* creditsMusic = nullptr;
    Tolm::Sound_Buffer* menuMusic = nullptr;
};
