/*
 * Keeps a single pointer to the sign-in without owning it.
 */
#include "game/state/PlayerSignIn.h"

namespace {
PlayerSignIn* current = nullptr;
}  // namespace

PlayerSignIn* playerSignIn() { return current; }
void setPlayerSignIn(PlayerSignIn* signIn) { current = signIn; }
