#pragma once
// tolm-level check for a level's enemy list ("_usedEnemis").
#include <string>

namespace LevelTool {

// The level archive the game reads a level folder's types from: "ai.zip" of the data folder
// that holds "levels/<level>/" ("data/ai.zip" for "data/levels/level23/_usedEnemis").
std::string levelArchiveOf(const std::string& listPath);

// Reads the list and each type it names from the level archive as the level load does, and
// prints "type NAME hp H points P" per type read ("muted" added for a muted one). A name whose
// type file the archive lacks is a problem (the game reads an empty type for it), as is a type's
// bonus that no bonus definition of the archive gives (a kill of it shows none and scores none),
// and a type's model the game would not find under data/assets/ of the run folder that holds
// data/levels/, or cannot read (the type loads without it: its enemies have no hit zones and
// cannot be hit).
// False when the archive cannot be used (missing, unreadable, or another than the one this
// build's game holds it to by its digest), or when a type's file or AI scripts hold a fatal data
// error: its entry's line, the type's file and line in the archive and the game's message are
// printed.
bool checkEnemyList(const std::string& path);

}  // namespace LevelTool
