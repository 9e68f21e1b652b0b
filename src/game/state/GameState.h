#pragma once
// The one game state the menus, the level and the combat code share: the four players'
// records, the main player, a removed guest's record, and the shared on-screen notices.
//
// Main thread only.
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Screen.h"
#include "game/profiles/PlayerOptions.h"
#include "game/shell/ShellGame.h"
#include "game/shell/Singleton.h"
#include "game/state/NotificationBubble.h"
#include "game/state/PlayerInfo.h"
#include "game/state/SaveIconTest.h"

class Modul;
namespace Tolm {
class Image;
}

// A short message of the overlay (an unlocked achievement); only the first of the queue ages.
struct InfoPopup {
    Tolm::WString text;
    float age = 0.0f;  // seconds
    Tolm::Image* image = nullptr;
    Tolm::Rect rect;
};

// While it exists the game state is the shell's game (ShellGame).
class GameState : public Singleton<GameState>, public ShellGame {
public:
    static constexpr int kPlayers = 4;

    // Player 0 is the main player; nobody is active.
    GameState();
    ~GameState() override;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // players[mainPlayerIndex], or defaultPlayer for any index outside 0..3.
    PlayerInfo& mainPlayer();
    // Stores the index and sets the GUI navigation from the player's device: nobody (-1)
    // gives pointer mode and no GUI player; pads focus mode, aimed devices pointer mode, both
    // driven by the main player; the mouse pointer mode driven by player 0.
    void setMainPlayer(int player, int ignored = 0);
    // Makes the player active and runs the sign-in screen (PlayerSignIn) above parent. On
    // "DONE" without a profile the player plays as a guest (the removed guest's record when one
    // is kept); then the options apply. Any other answer, or no sign-in screen, leaves the
    // player as it was. The joining player has as much life left as the main player.
    void signInPlayer(Modul* parent, int player);
    // Signs the player out, keeping a guest's record aside; damage and reserve ammunition stay.
    void removePlayer(int player);
    // Stores the options in the main player's profile (not without a main player) and sets
    // the volumes of effects, music and voice.
    void applyOptions(const PlayerOptions& options);
    // Hands the player's sensitivities and vibration to the controls.
    void applyControlOptions(int player);

    // Once per tick of the running screen: ages the first info popup, signs in the players
    // (not masked) whose controller is there and out the others whose controller is gone,
    // waits above the screen for a main player without a controller, switches control schemas
    // on button 20 and runs their notice, brings up the save icon and updates the common
    // layout.
    int updatePlayersMasked(Modul* screen, const uint8_t mask[kPlayers], int ignored, bool hideOverlay);
    int updatePlayers(Modul* screen, bool hideOverlay = false) override;
    // From the run loop's tick chain: feeds the press-start bubble; with clear it hides the
    // bubble and drops all but the newest waiting message.
    void tick(bool clear) override;
    // After a screen's own drawing: info popups, the save icon, the common layout, the
    // control-schema notice and, outside the level, the players' markers.
    void drawOverlay();
    void queueInfoPopup(Tolm::Image* image, const Tolm::WString& text, float x, float y, float w, float h);
    // The press-start bubble that tick feeds; drawn after each screen of the render chain.
    void drawBubble() override;
    // Unlocks every achievement of that name the player has not yet earned, each with an
    // info popup and a profile save. A profile that earns no achievements (or has no flags)
    // gets nothing; flags fewer than the definitions grow to the one earned.
    void awardAchievement(const Tolm::WString& name, int player);

    // For the shell: mainPlayerIndex, and the active flag and inverted-axis option of players 0 to 3.
    int mainPlayerNumber() const override { return mainPlayerIndex; }
    bool isPlaying(int player) const override;
    bool invertsAxis(int player) const override;

    PlayerInfo players[kPlayers];
    int mainPlayerIndex = 0;
    PlayerInfo defaultPlayer;
    PlayerInfo guestBackup;
    uint8_t guestBackupValid = 0;
    uint8_t overlayHidden = 0;
    // A request to leave: set around the loading screen's main-player-changed popup.
    uint8_t mainPlayerChanged = 0;

    NotificationBubble pressStartBubble;
    std::deque<Tolm::WString> pressStartQueue;
    NotificationBubble saveBubble;
    SaveIconTest saveIconTest;
    // The player whose control-schema notice shows; -1 none.
    int schemaNoticePlayer = -1;
    uint8_t schemaNoticeShowing = 0;
    float schemaNoticeAlpha = 0.0f;
    Tolm::WString schemaNoticeText;
    Tolm::Rect schemaNoticeRect;
    std::deque<int> schemaQueue;
    std::vector<InfoPopup> infoPopups;

private:
    void updateSchemaNotice();
};

// The player's pointer sprite in the player's colour; nothing in focus mode or for a player
// who is not active.
void drawPlayerCursor(Tolm::Image* image, int player);
