#pragma once
// The box that waits for a missing controller: the popup layout with its message and no
// buttons above the running screen, until the main player has a device again; it answers
// "DONE".
#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
}

class NoWiiMoteModul : public Modul, public Singleton<NoWiiMoteModul> {
public:
    // The only reason the game passes: the main player's controller is missing.
    static constexpr int kMainPlayerMissing = 0;

    NoWiiMoteModul();
    using Singleton<NoWiiMoteModul>::instance;

    // Runs until the box may close, then refreshes the parent's hints; answers "DONE".
    Tolm::WString show(Modul* parent, bool drawParent, bool updateParent, int reason);

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    bool done = false;
    int reason = kMainPlayerMissing;
    // Loaded with the box, not drawn.
    Tolm::Image* cursorImage = nullptr;
    LayoutGUI layout;
};
