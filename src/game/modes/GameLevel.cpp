/*
 * Fetches the level singleton ready to play, fitting a Mechanic only while it has no combat
 * manager, and builds a level's folder path, zero-padded to two digits.
 */
#include "game/modes/GameLevel.h"

#include <cstdio>
#include <memory>

#include "game/combat/Mechanic.h"
#include "game/level/Level.h"
#include "game/menus/LevelFades.h"

Level::Level& gameLevel() {
    Level::Level& level = *Level::Level::instance();
    if (!level.combat) level.setCombat(std::make_unique<Mechanic>());
    level.setMenus(&levelFades());
    return level;
}

std::string levelFolder(int number) {
    char folder[64];
    std::snprintf(folder, sizeof folder, "data/levels/level%02d/", number);
    return folder;
}
