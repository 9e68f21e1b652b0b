#pragma once
// The game state's calls that the run loop makes on every tick and every drawn frame. They
// do nothing until the game state and its notification bubble exist.
#include "game/shell/Singleton.h"

class Modul;

class GameState : public Singleton<GameState> {
public:
    // One tick of the players' sign-in and notices.
    void tick(bool paused);
    // The players' devices as seen from the screen that runs.
    void updatePlayers(Modul* screen);
    // The notification bubble that tick feeds.
    void drawBubble();
};
