#pragma once
// The box that waits for a missing controller. Until the menus draw it, it shows nothing of
// its own: it runs above its parent, keeps drawing the press-start bubble, and answers "DONE"
// once the main player has a device again.
#include "engine/core/WideString.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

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
    void start() override {}
    void loadResources() override {}
    void refreshHints() override {}

    bool done = false;
    int reason = kMainPlayerMissing;
};
