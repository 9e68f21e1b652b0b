#pragma once
// What the level runs above itself from the menus: the fade screen for its fades from and to
// black. Its in-game options keep the level's stand-in until the options screen exists.
#include "game/level/LevelMenus.h"

class LevelFades : public Level::LevelMenus {
public:
    void fadeIn(Modul* parent, int ms) override;
    void fadeOut(Modul* parent, int ms) override;
};

// The one the game flow gives every level it sets up.
LevelFades& levelFades();
