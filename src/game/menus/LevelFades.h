#pragma once
// What the level runs above itself from the menus: the fade screen for its fades from and to
// black, and the options screen as its pause menu.
#include "game/level/LevelMenus.h"

class LevelFades : public Level::LevelMenus {
public:
    void fadeIn(Modul* parent, int ms) override;
    void fadeOut(Modul* parent, int ms) override;
    Tolm::WString showOptions(Modul* parent) override;
};

// The one the game flow gives every level it sets up.
LevelFades& levelFades();
