/*
 * Stops at the first active player with a pending save; later players' saves wait for further
 * calls.
 */
#include "game/state/SaveIconTest.h"

#include "game/profiles/ProfileList.h"
#include "game/state/GameState.h"

bool SaveIconTest::test() {
    GameState* state = GameState::instance();
    for (PlayerInfo& player : state->players)
        if (player.active != 0 && consumeSavedSlot(player.profile.slot)) return true;
    return false;
}
