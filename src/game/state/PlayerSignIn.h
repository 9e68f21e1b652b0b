#pragma once
// The screen on which a joining player picks a profile, as the game state asks for it. The
// menus' sign-in screen stands behind it while it exists; without one nobody can sign in.
//
// Main thread only.
#include "engine/core/WideString.h"

class Modul;

class PlayerSignIn {
public:
    virtual ~PlayerSignIn() = default;
    // Runs above the parent for the player: "DONE" with the slot chosen (-1 for the guest;
    // the profile is bound and loaded) or "CANCEL".
    virtual Tolm::WString signIn(int player, int& slot, Modul* parent) = 0;
    // The player that held the slot has left: another player may take it.
    virtual void releaseProfileSlot(int slot) = 0;
};

// The sign-in, or null.
PlayerSignIn* playerSignIn();
// Null takes the sign-in away; the sign-in screen sets itself while it exists.
void setPlayerSignIn(PlayerSignIn* signIn);
