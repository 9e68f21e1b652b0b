#pragma once
// The level as the game plays it, and the choice of the level to play.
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
// Sets currentLevelIndex to the index, unloads the level when it is loaded, gives it the
// folder of level number index + 1 and loads it.
void loadLevelByIndex(int index);
