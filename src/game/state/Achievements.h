#pragma once
// The achievement definitions live with the profiles.
#include "game/profiles/AchievementTable.h"
