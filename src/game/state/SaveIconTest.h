#pragma once
#include "game/shell/EndTest.h"

// Holds the save icon while an active player's profile slot has a save pending; each true
// answer takes one pending save of the first such player.
class SaveIconTest : public EndTest {
public:
    bool test() override;
};
