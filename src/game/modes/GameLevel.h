#pragma once
// The level as the game plays it, and the folder of a level.
//
// Main thread only.
#include <string>

namespace Level {
class Level;
}

// The level singleton, made when needed, with its combat manager and the menus' fades.
Level::Level& gameLevel();
// "data/levels/levelNN/" of a level number (1 to 24).
std::string levelFolder(int number);
