#pragma once
// The one game state the menus, the level and the combat code share: the four players'
// records, the main player, a removed guest's record, and the shared on-screen notices.
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/WideString.h"
#include "game/shell/Singleton.h"
#include "game/state/PlayerInfo.h"
#include "game/state/PlayerOptions.h"

class Modul;
namespace Tolm {
class Image;
}

class GameState : public Singleton<GameState> {
public:
    static constexpr int kPlayers = 4;

    // Player 0 is the main player; nobody is active.
    GameState();

    // players[mainPlayerIndex], or defaultPlayer for any index outside 0..3.
    PlayerInfo& mainPlayer();
    // Stores the index and sets the GUI navigation from the player's device: nobody (-1)
    // gives pointer mode and no GUI player; pads focus mode, aimed devices pointer mode, both
    // driven by the main player; the mouse pointer mode driven by player 0.
    void setMainPlayer(int player, int ignored = 0);
    // Makes the player active and runs the sign-in screen above parent. On "DONE" without a
    // profile the player plays as a guest (the removed guest's record when one is kept); then
    // the options apply. Any other answer leaves the player as it was. The joining player has
    // as much life left as the main player.
    void signInPlayer(Modul* parent, int player);
    // Signs the player out, keeping a guest's record aside; damage and reserve ammunition stay.
    void removePlayer(int player);
    // Stores the options in the main player's profile (not without a main player) and sets
    // the volumes of effects, music and voice.
    void applyOptions(const PlayerOptions& options);
    // Hands the player's sensitivities and vibration to the controls.
    void applyControlOptions(int player);

    // The per-tick player management of the running screen, the notices and the overlay.
    int updatePlayersMasked(Modul* screen, const uint8_t mask[kPlayers], int ignored, bool hideOverlay);
    int updatePlayers(Modul* screen, bool hideOverlay = false);
    void tick(bool clear);
    void drawOverlay();
    void queueInfoPopup(Tolm::Image* image, const Tolm::WString& text, float x, float y, float w, float h);
    // The press-start bubble that tick feeds; drawn after each screen of the render chain.
    void drawBubble();

    PlayerInfo players[kPlayers];
    int mainPlayerIndex = 0;
    PlayerInfo defaultPlayer;
    PlayerInfo guestBackup;
    uint8_t guestBackupValid = 0;
    uint8_t overlayHidden = 0;
    // A request to leave: set around the loading screen's main-player-changed popup.
    uint8_t mainPlayerChanged = 0;
};
