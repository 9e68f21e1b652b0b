#include "game/shell/PlayerControls.h"

void PlayerControls::poll() {}
void PlayerControls::updatePointers() {}
