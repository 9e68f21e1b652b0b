#pragma once
// What the shell asks of the game above it: who the main player is, who plays, and the
// players' part of every tick and frame of the run loop. The game state stands behind it while
// it exists. Without a game, player 0 is the main player, nobody plays, no axis is inverted and
// the run loop adds nothing to its screens, as with a game state that has just been made.
//
// Main thread only.
class Modul;

class ShellGame {
public:
    virtual ~ShellGame() = default;

    // The main player's number as the game keeps it (-1 nobody, -2 any active player).
    virtual int mainPlayerNumber() const = 0;
    // Asked for players 0 to 3 only.
    virtual bool isPlaying(int player) const = 0;
    virtual bool invertsAxis(int player) const = 0;

    // From the run loop's tick chain, before the screens tick; clear drops waiting notices.
    virtual void tick(bool clear) = 0;
    // After each screen of the render chain.
    virtual void drawBubble() = 0;
    // The keep-alive of long loads that also runs the game: players signed in and out above
    // the screen.
    virtual int updatePlayers(Modul* screen, bool hideOverlay) = 0;
};

// The game, or null.
ShellGame* shellGame();
// Null takes the game away; the game sets itself while it exists.
void setShellGame(ShellGame* game);

// The game's answers, or the defaults without a game.
int mainPlayerNumber();
bool isPlaying(int player);
bool invertsAxis(int player);
