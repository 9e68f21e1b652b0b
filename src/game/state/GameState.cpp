/*
 * Keeps track of who is playing and who is the main player, and applies their options. The
 * constructor and destructor register and unregister the object as the shell's game. signInPlayer
 * and removePlayer fill and clear a player's record and share one guest backup, which removal
 * writes and a later guest sign-in uses up. A successful sign-in ends by handing the options to
 * the player controls and, for the main player, to the sound manager.
 */
#include "game/state/GameState.h"

#include <cstdio>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "game/shell/GuiState.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/PlayerSignIn.h"

namespace {

bool validPlayer(int player) { return player >= 0 && player < GameState::kPlayers; }

// Levels count in tenths: 7 gives 0.7.
float volumeOf(int level, uint8_t muted) { return muted != 0 ? 0.0f : static_cast<float>(level) / 10.0f; }

}  // namespace

GameState::GameState() { setShellGame(this); }

GameState::~GameState() {
    // Clears the registration only while it is still this object's, so that a newer one survives.
    if (shellGame() == this) setShellGame(nullptr);
}

bool GameState::isPlaying(int player) const { return validPlayer(player) && players[player].active != 0; }

bool GameState::invertsAxis(int player) const {
    return validPlayer(player) && players[player].profile.options.invertAxis != 0;
}

PlayerInfo& GameState::mainPlayer() {
    return validPlayer(mainPlayerIndex) ? players[mainPlayerIndex] : defaultPlayer;
}

void GameState::setMainPlayer(int player, int) {
    // Stored without a range check, which is why mainPlayer has to fall back to defaultPlayer.
    mainPlayerIndex = player;
    if (player == -1) {
        setGuiPlayer(kGuiNobody);
        guiFocusMode(kGuiPointerMode);
        return;
    }
    switch (PlayerControls::instance()->deviceType(player)) {
    case kControlsPad:
    case kControlsOtherPad:
        guiFocusMode(kGuiFocusMode);
        setGuiPlayer(kGuiMainPlayer);
        break;
    case kControlsAimedA:
    case kControlsAimedB:
        guiFocusMode(kGuiPointerMode);
        setGuiPlayer(kGuiMainPlayer);
        break;
    case kControlsMouse:
        guiFocusMode(kGuiPointerMode);
        setGuiPlayer(0);
        break;
    // Any other device type leaves the GUI mode and the GUI player unchanged.
    default: break;
    }
}

void GameState::signInPlayer(Modul* parent, int player) {
    if (!validPlayer(player)) return;
    PlayerInfo& info = players[player];
    info.reset();
    const int remembered = info.damage;
    info.active = 1;
    if (player != mainPlayerIndex) {
        int damage = 0;
        if (validPlayer(mainPlayerIndex)) {
            const PlayerInfo& main = players[mainPlayerIndex];
            // Makes maximum minus damage equal for both players. If the main player has a maximum
            // of 100 and damage 30, a maximum of 120 here gives damage 50; a maximum of 60 gives
            // -10, which is raised to 0 below.
            damage = info.profile.maxHealth() + main.damage - main.profile.maxHealth();
        }
        info.damage = damage < 0 ? 0 : damage;
    } else if (info.damage == -1) {
        info.damage = 0;
    }

    int slot = -1;
    PlayerSignIn* const signIn = playerSignIn();
    const Tolm::WString result = signIn != nullptr ? signIn->signIn(player, slot, parent) : Tolm::WString();
    if (result != kResultDone) {
        // The record was made active and its damage changed before the sign-in ran, so both are
        // put back here.
        info.damage = remembered;
        info.active = 0;
        return;
    }
    if (slot == -1) {
        // Kept aside because restoring the guest's record overwrites all of it, including the
        // damage worked out above.
        const int damage = info.damage;
        if (guestBackupValid != 0)
            info = guestBackup;
        else
            info.profile.reset(false);
        info.damage = damage;
        info.active = 1;
        guestBackupValid = 0;
    }
    if (player == mainPlayerIndex) applyOptions(info.profile.options);
    applyControlOptions(player);
}

void GameState::removePlayer(int player) {
    if (!validPlayer(player)) return;
    std::printf("removePlayer\n");
    PlayerInfo& info = players[player];
    if (PlayerSignIn* signIn = playerSignIn()) signIn->releaseProfileSlot(info.profile.slot);
    // The copy has to be taken before the record is replaced below. There is one backup, so
    // removing a second guest overwrites the first.
    if (info.profile.slot == -1) {
        guestBackup = info;
        guestBackupValid = 1;
    }
    const int damage = info.damage;
    const int reserveAmmoUsed = info.reserveAmmoUsed;
    info = PlayerInfo();
    info.damage = damage;
    info.reserveAmmoUsed = reserveAmmoUsed;
}

void GameState::applyOptions(const PlayerOptions& options) {
    if (validPlayer(mainPlayerIndex)) players[mainPlayerIndex].profile.options = options;
    SoundManager* sound = SoundManager::instance();
    sound->setCategoryVolume(volumeOf(options.masterVolume, options.masterMuted), kSoundEffect);
    sound->setCategoryVolume(volumeOf(options.musicVolume, options.musicMuted), kSoundMusic);
    sound->setCategoryVolume(volumeOf(options.voiceVolume, options.voiceMuted), kSoundVoice);
}

void GameState::applyControlOptions(int player) {
    if (!validPlayer(player)) return;
    const PlayerOptions& options = players[player].profile.options;
    PlayerControls* controls = PlayerControls::instance();
    controls->setMouseSensitivity(player, options.mouseSensitivity);
    controls->setPadSensitivity(player, options.padSensitivity);
    controls->setVibration(player, options.vibration != 0);
}
