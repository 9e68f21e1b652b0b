#pragma once
// The player controls' calls that the run loop makes after each input pump. They do nothing
// until the controls exist.
#include "game/shell/Singleton.h"

class PlayerControls : public Singleton<PlayerControls> {
public:
    // Reads every listened player's device into its logical buttons.
    void poll();
    // Moves the players' pointers from their devices.
    void updatePointers();
};
