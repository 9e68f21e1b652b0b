#pragma once
// The weapons a level registers for its players: the pistol and the four standard rifles
// always, then one per line of the level's "_usedavatars" list.
#include <string>
#include <vector>

#include "engine/core/WideString.h"

// "_pistol", "_std1" to "_std4", then each line narrowed to 8-bit text, in file order.
std::vector<std::string> levelWeaponNames(const std::vector<Tolm::WString>& usedAvatarLines);

// The same for the list file of a level: levelPath + "_usedavatars" (a missing file lists
// only the five standard weapons).
std::vector<std::string> readLevelWeaponNames(const std::string& levelPath);
