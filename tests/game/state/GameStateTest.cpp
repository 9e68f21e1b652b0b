// The game state: the main player, signing players in and out, and the options that apply at
// once.
#include <gtest/gtest.h>

#include "StateFixture.h"
#include "audio/manager/SoundCategory.h"
#include "game/shell/TuningIds.h"

namespace StateTest {
namespace {

using GameStateTest = StateFixture;

TEST_F(GameStateTest, MainPlayerAnswersTheDefaultRecordForAnyIndexOutsideTheFour) {
    GameState& state = *GameState::instance();
    EXPECT_EQ(state.mainPlayerIndex, 0);
    for (const PlayerInfo& p : state.players) EXPECT_EQ(p.active, 0);
    EXPECT_EQ(&state.mainPlayer(), &state.players[0]);
    // The four seats are 0 to 3, so -1 and 4 are the nearest indices outside them and 3, tried
    // below, is the last valid one. Addresses are compared, because callers must get the one
    // shared default record itself and not a copy.
    for (int index : {-1, -2, 4, 1000}) {
        state.mainPlayerIndex = index;
        EXPECT_EQ(&state.mainPlayer(), &state.defaultPlayer) << index;
    }
    state.mainPlayerIndex = 3;
    EXPECT_EQ(&state.mainPlayer(), &state.players[3]);
}

TEST_F(GameStateTest, SetMainPlayerSetsTheGuiModeAndPlayerFromTheDevice) {
    struct Case {
        int type;
        int mode;
        int guiPlayer;
    } cases[] = {
        {kControlsPad, kGuiFocusMode, kGuiMainPlayer},     {kControlsOtherPad, kGuiFocusMode, kGuiMainPlayer},
        {kControlsAimedA, kGuiPointerMode, kGuiMainPlayer}, {kControlsAimedB, kGuiPointerMode, kGuiMainPlayer},
        {kControlsMouse, kGuiPointerMode, 0},               {kControlsNone, kGuiFocusMode, 3},  // unchanged
    };
    GameState& state = *GameState::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each round starts from focus mode and GUI player 3, so the kControlsNone row passes only
        // if setMainPlayer leaves both alone. Without this reset the values of the previous row
        // would carry over.
        guiFocusMode(kGuiFocusMode);
        setGuiPlayer(3);
        // The device type is set before the call, because setMainPlayer reads it for the player
        // being made the main one.
        PlayerControls::instance()->types[2] = c.type;
        state.setMainPlayer(2);
        EXPECT_EQ(state.mainPlayerIndex, 2);
        EXPECT_EQ(guiFocusMode(-1), c.mode);
        EXPECT_EQ(guiPlayer(), c.guiPlayer);
    }
    // The last row left focus mode and GUI player 3 behind, so both values expected here must come
    // from this call. Having no main player still selects pointer mode, but with nobody in charge
    // of it.
    state.setMainPlayer(-1);
    EXPECT_EQ(guiFocusMode(-1), kGuiPointerMode);
    EXPECT_EQ(guiPlayer(), kGuiNobody);
    EXPECT_EQ(&state.mainPlayer(), &state.defaultPlayer);
}

// The joiner's damage is its own full life minus the life the main player has left, with 0 as the
// lower limit. In the first case 20 - 5 leaves 15, and 26 - 15 gives 11. In the second the main
// player has all 26 against the joiner's 20, and 20 - 26 = -6 becomes 0. With no main player the
// damage is 0.
TEST_F(GameStateTest, AJoiningPlayerHasAsMuchLifeLeftAsTheMainPlayer) {
    struct Case {
        const char* name;
        int mainIndex;
        int mainHealthLevel;  // type-4 upgrade level of the main player's profile
        int mainDamage;
        int joinerHealthLevel;
        int expected;
    } cases[] = {
        {"5 of 20 against 26", 0, 0, 5, 3, 11},
        {"negative becomes 0", 0, 3, 0, 0, 0},
        {"no main player", -1, 0, 5, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState& state = *GameState::instance();
        state.mainPlayerIndex = c.mainIndex;
        state.players[0].damage = c.mainDamage;
        // An upgrade is a pair of type and level. The level decides the full life: level 0 gives
        // 20 and level 3 gives 26.
        state.players[0].profile.upgrades[5] = {4, c.mainHealthLevel};
        state.players[1].profile.upgrades[5] = {4, c.joinerHealthLevel};
        state.signInPlayer(nullptr, 1);
        EXPECT_EQ(state.players[1].active, 1);
        EXPECT_EQ(state.players[1].damage, c.expected);
        // Starts the next round with a new state. References into the old one must not be used
        // after this, which is why the state is fetched again in each round.
        GameState::instance(true);
    }
    GameState& state = *GameState::instance();
    // A fresh record holds -1, so the 0 checked below must have been written by signing in.
    ASSERT_EQ(state.players[0].damage, -1);
    state.signInPlayer(nullptr, 0);
    EXPECT_EQ(state.players[0].damage, 0) << "the main player itself starts unhurt";
}

TEST_F(GameStateTest, ACancelledSignInLeavesThePlayerAsItWas) {
    GameState& state = *GameState::instance();
    // Neither value is one that a fresh or cleared record holds, so a sign-in that reset the
    // record before learning of the cancellation would show up.
    state.players[2].damage = 7;
    state.players[2].profile.name = u"Kept";
    SignInModul::instance()->answerWith(u"CANCEL", -1);
    state.signInPlayer(nullptr, 2);
    EXPECT_EQ(state.players[2].active, 0);
    EXPECT_EQ(state.players[2].damage, 7);
    EXPECT_EQ(state.players[2].profile.name, u"Kept");
}

TEST_F(GameStateTest, AGuestSignedInAgainGetsItsRecordBackWithTheCurrentDamage) {
    GameState& state = *GameState::instance();
    state.signInPlayer(nullptr, 1);
    // The reference is to the seat, not to the guest, so it stays usable while the seat is emptied
    // and filled again.
    PlayerInfo& guest = state.players[1];
    EXPECT_EQ(guest.profile.name, u"Guest") << "a guest profile is named by the texts";
    guest.profile.name = u"Visitor";
    guest.profile.options.musicVolume = 9;
    guest.profile.missions[3].kills = 42;
    guest.mission.score = 900;
    guest.reserveAmmoUsed = 4;
    guest.damage = 6;

    ::testing::internal::CaptureStdout();
    // Removing a guest copies its profile and mission to the state's backup and raises
    // guestBackupValid, then clears the profile in the seat.
    state.removePlayer(1);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("removePlayer\n"), std::string::npos);
    EXPECT_EQ(state.guestBackupValid, 1);
    EXPECT_EQ(guest.active, 0);
    EXPECT_EQ(guest.profile.name, u"");
    EXPECT_EQ(guest.damage, 6) << "damage stays with the seat";
    EXPECT_EQ(guest.reserveAmmoUsed, 4);

    // The damage is worked out anew and not restored. Both players have a full life of 20, so 20 -
    // 18 = 2 must replace the 6 still in the seat.
    state.players[0].damage = 2;  // the main player: 18 of 20 left
    state.signInPlayer(nullptr, 1);
    EXPECT_EQ(guest.active, 1);
    EXPECT_EQ(guest.profile.name, u"Visitor");
    EXPECT_EQ(guest.profile.options.musicVolume, 9);
    EXPECT_EQ(guest.profile.missions[3].kills, 42);
    EXPECT_EQ(guest.mission.score, 900);
    EXPECT_EQ(guest.damage, 2);
    EXPECT_EQ(state.guestBackupValid, 0);

    // Once used the backup is gone: the next guest is a fresh one.
    state.removePlayer(2);
    // Clearing the flag by hand makes the sign-in below find no backup, whatever removing seat 2
    // did to it.
    state.guestBackupValid = 0;
    state.signInPlayer(nullptr, 2);
    EXPECT_EQ(state.players[2].profile.name, u"Guest");
}

TEST_F(GameStateTest, OptionsSetTheCategoryVolumesAndTheControls) {
    GameState& state = *GameState::instance();
    PlayerOptions options;
    options.masterVolume = 7;
    options.musicVolume = 3;
    options.voiceVolume = 10;
    options.voiceMuted = 1;
    state.applyOptions(options);
    SoundManager& sound = *SoundManager::instance();
    // Volume steps are tenths, so 7 becomes 0.7. Music is not multiplied by the master volume, or
    // it would be 0.21 here, and muting beats the voice volume of 10.
    EXPECT_FLOAT_EQ(sound.categoryVolume(kSoundEffect), 0.7f);
    EXPECT_FLOAT_EQ(sound.categoryVolume(kSoundMusic), 0.3f);
    EXPECT_FLOAT_EQ(sound.categoryVolume(kSoundVoice), 0.0f);
    EXPECT_EQ(state.players[0].profile.options, options);

    // Without a main player the volumes still change at once, but there is no profile to store
    // them in, so seat 0 keeps the 7 from before.
    state.mainPlayerIndex = -1;
    options.masterVolume = 2;
    state.applyOptions(options);
    EXPECT_FLOAT_EQ(sound.categoryVolume(kSoundEffect), 0.2f);
    EXPECT_EQ(state.players[0].profile.options.masterVolume, 7) << "no main player keeps no options";

    state.players[1].profile.options.vibration = 0;
    state.players[1].profile.options.mouseSensitivity = 10;
    // Reads the options from the given player's profile and writes that player's entries in the
    // controls, so the profile must be filled first. Sensitivity 10 gives the fast tuning value
    // itself.
    state.applyControlOptions(1);
    PlayerControls& controls = *PlayerControls::instance();
    EXPECT_EQ(controls.vibration[1], 0.0f);
    EXPECT_FLOAT_EQ(controls.mouseSpeed[1], Tolm::tuningFloat(Tolm::kTuningMouseSpeedFast));
}

}  // namespace
}  // namespace StateTest
