#pragma once
// The ids of the tuning values in "data/game.twk" that the game reads (see Tweaks.h), each named
// once here. The numbers are the file's own; every reader asks for a value by these names.

namespace Tolm {

// Each player's score from a hit is scaled by this when more than one plays.
constexpr int kTuningMultiPlayerScore = 1;
// Missions per campaign (at most kTuningMostCampaignMissions).
constexpr int kTuningMissionsPerCampaign = 2;
// A spawn point's start delay is drawn between these (the upper kept above the lower).
constexpr int kTuningSpawnDelayLow = 3;
constexpr int kTuningSpawnDelayHigh = 4;
// Red, green, blue and alpha of players 0 to 3, one id a player.
constexpr int kTuningFirstPlayerColour = 5;
// Hit decals: how much a decal shrinks, and how many seconds it stays.
constexpr int kTuningDecalShrink = 14;
constexpr int kTuningDecalHoldSeconds = 15;
// An enemy's aim rate at or below which it counts as slow.
constexpr int kTuningSlowAimRate = 16;
constexpr int kTuningHitConfirmMs = 17;
// A bonus pop-up: its growing, leaving and holding times, and how far it grows.
constexpr int kTuningBonusGrowMs = 18;
constexpr int kTuningBonusLeaveMs = 19;
constexpr int kTuningBonusHoldMs = 20;
constexpr int kTuningBonusGrowth = 21;
// Kills in a chain for the CHAIN1 to CHAIN3 bonuses, and the time a chain stays open.
constexpr int kTuningChain1Kills = 22;
constexpr int kTuningChain2Kills = 23;
constexpr int kTuningChain3Kills = 24;
constexpr int kTuningChainTime = 25;
// A kill from farther than this is a sniper's.
constexpr int kTuningSniperDistance = 26;
// Pointer speeds at sensitivity 10 (fast) and 0 (slow): the pad's in x and y, the mouse's.
constexpr int kTuningPadSpeedXFast = 31;
constexpr int kTuningPadSpeedXSlow = 32;
constexpr int kTuningPadSpeedYFast = 33;
constexpr int kTuningPadSpeedYSlow = 34;
constexpr int kTuningMouseSpeedFast = 35;
constexpr int kTuningMouseSpeedSlow = 36;
// An enemy closer to the camera than this counts as near.
constexpr int kTuningProximity = 39;
constexpr int kTuningHitSoundVolume = 40;
constexpr int kTuningFootstepVolume = 41;
// The sound manager's roll-off, Doppler scale and speed of sound.
constexpr int kTuningRollOff = 42;
constexpr int kTuningDopplerScale = 43;
constexpr int kTuningSpeedOfSound = 44;
// The spread of a shotgun's pellets after the first.
constexpr int kTuningPelletScatter = 45;
// Scales the pace of every combat stage.
constexpr int kTuningStagePace = 46;
// The six per-level lists, read through tuningLevelValue.
constexpr int kTuningFirstLevelListId = 47;
constexpr int kTuningLastLevelListId = 190;
// The ammunition capacity at upgrade level 1; levels 2 to 4 follow it.
constexpr int kTuningAmmoCapacity = 191;
// An enemy whose aim has less time than this left to run warns the player.
constexpr int kTuningAimWarning = 195;
// The particle count factors of the start-up settings' particle qualities 0 to 2.
constexpr int kTuningFirstParticleScale = 196;
// Level-of-detail distance factors of the medium and the low setting.
constexpr int kTuningLodScaleMedium = 199;
constexpr int kTuningLodScaleLow = 200;
constexpr int kTuningSquaredParticleValue = 201;
// Milliseconds the enemies hold their fire after a player is hit, one id a level from level 0.
constexpr int kTuningFirstEnemyFireHold = 202;

}  // namespace Tolm
