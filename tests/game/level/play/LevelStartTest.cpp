/*
 * Checks what a level sets when it starts, afresh or from a checkpoint, and what it gives up when
 * it unloads. The tests lead the fixture's level through start, saveCheckpoint and unload, then
 * read its fields, the shared game state and what the fakes recorded. Setting
 * continueFromCheckpoint before a start asks for a restore, which needs a checkpoint saved since
 * the last unload; without one the start is a fresh one. Players are activated before the start.
 */
#include <gtest/gtest.h>

#include "LevelFakes.h"
#include "audio/manager/SoundCategory.h"
#include "draw2d/Image.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/PointerFreeze.h"
#include "game/shell/RunMode.h"
#include "game/state/GameState.h"

namespace LevelTest {
namespace {

using Level::LevelScriptEvent;

// Every per-run field the start sets, dirtied first so that a forgotten one shows.
TEST_F(LevelFixture, FreshStartSetsEveryPerRunField) {
    // Slots 0 and 1 are taken and the others stay empty, so the damage check below can tell a
    // player's 0 from an empty slot's -1.
    activatePlayers({0, 1});
    TestLevel& l = *level_;
    l.fadeValue = l.fadeStep = l.demolitionDamage = 3.0f;
    l.fadeActive = l.endAfterFade = l.invulnerable = l.deathCamActive = l.hitCamActive = true;
    l.sniperBonusOff = l.debugVoices = l.skipOffered = l.endVictory = true;
    l.debugVoiceHandles = {5};
    l.cameraOverride = "cam";
    l.harmVolume = 3.0f;
    l.ground = "mud";
    l.harmType = "metal";
    l.distances.aiDistance = 5.0f;
    l.endCountdown = l.skipTarget = 4.0f;
    l.hudBlink = false;
    l.qteResult = 1;
    l.bloodSplats.push_back({});
    l.bloodSplatTimes.push_back(1.0f);
    l.damageIndicators.push_back({});
    l.pointsPopups.push_back({});
    l.healthHighlightMs[2] = 500;
    l.coverCameras[1] = "c";
    l.coverSide = 2;
    l.playTimeMs = 40;
    l.levelClock = 12.0f;
    l.state = Level::RunState::Ended;
    l.stageKey = 4;
    l.nextEvent = 9;
    l.effectCounter = 6;
    l.timedEffects.push_back({});
    l.loopingSounds.push_back({});
    l.pathChoiceButton = 3;
    l.addExcepPlayers[1] = true;
    l.bonusEntries[0].push_back({});
    l.muzzleFlash[1] = {5, 2, 1};
    GameState::instance()->players[0].mission.score = 77;

    l.start();

    // The conditions are worked out while this table is built, so it has to come after the start.
    // The names let a failure say which field was forgotten.
    struct Field {
        const char* name;
        bool ok;
    } fields[] = {
        {"fadeValue", l.fadeValue == 0.0f},
        {"fadeStep", l.fadeStep == 0.0f},
        {"demolitionDamage", l.demolitionDamage == 0.0f},
        {"flags", !l.fadeActive && !l.endAfterFade && !l.invulnerable && !l.deathCamActive && !l.hitCamActive},
        {"more flags", !l.sniperBonusOff && !l.debugVoices && !l.skipOffered && !l.endVictory},
        {"debugVoiceHandles", l.debugVoiceHandles.empty()},
        {"cameraOverride", l.cameraOverride == "NULL"},
        {"harmVolume", l.harmVolume == 1.1f},
        {"ground", l.ground == "ground"},
        {"harmType", l.harmType == "std"},
        {"distances", l.distances.aiDistance == 100.0f && l.distances.lodFarPlane == -1.0f},
        {"endCountdown/skipTarget", l.endCountdown == -1.0f && l.skipTarget == -1.0f},
        {"hudBlink", l.hudBlink},
        {"qteResult", l.qteResult == -1},
        {"splats and indicators", l.bloodSplats.empty() && l.bloodSplatTimes.empty() && l.damageIndicators.empty()},
        // A kill's points of the run before would also keep the spawn point of that index from
        // showing its own.
        {"pointsPopups", l.pointsPopups.empty()},
        {"highlights", l.healthHighlightMs[2] == 0},
        {"cover", l.coverCameras[1].empty() && l.coverSide == -1},
        {"playTimeMs", l.playTimeMs == -1},
        {"levelClock", l.levelClock == 0.0f},
        {"state", l.state == Level::RunState::Rail},
        {"stageKey", l.stageKey == 0},
        {"nextEvent", l.nextEvent == 0},
        {"effectCounter", l.effectCounter == 0},
        {"timedEffects", l.timedEffects.empty()},
        {"loopingSounds", l.loopingSounds.empty()},
        {"pathChoiceButton", l.pathChoiceButton == -1},
        {"players in play", !l.addExcepPlayers[0] && !l.addExcepPlayers[1]},
        {"bonusEntries", l.bonusEntries[0].empty()},
        {"muzzleFlash", l.muzzleFlash[1].timeMs == 0 && l.muzzleFlash[1].variant == -1},
        {"cameraNode", l.cameraNode == "Camera001"},
        {"firstFrame", l.firstFrame},
        {"mission zeroed", GameState::instance()->players[0].mission.score == 0},
        {"damage", GameState::instance()->players[0].damage == 0 && GameState::instance()->players[2].damage == -1},
        {"fromLevelStart", GameState::instance()->players[1].fromLevelStart == 1},
        {"outOfAmmoMs", l.outOfAmmoMs[3] == 1},
        {"hud reset", hud.resets == 1},
        {"checkpoint label", hud.labels.count(u"LABEL_CheckPoint") == 1},
    };
    // The loop does not stop at a failure, so one run names all the fields that were left dirty.
    for (const Field& f : fields) EXPECT_TRUE(f.ok) << f.name;
    EXPECT_EQ(combat->count("resetQuickTimeEvent"), 1);
    EXPECT_EQ(combat->count("clearCollisionWorld"), 1);
    EXPECT_EQ(combat->count("initLayers"), 1);
}

// Asking for a checkpoint that was never saved falls back to a fresh start, and the combat is not
// asked to restore anything. What differs is fromLevelStart: it stays 0 here, while a plain start
// sets it to 1.
TEST_F(LevelFixture, ContinueWithoutACheckpointStartsFreshAndMarksNoPlayer) {
    activatePlayers({0});
    level_->levelClock = 5.0f;
    level_->continueFromCheckpoint = true;
    level_->start();
    EXPECT_EQ(level_->levelClock, 0.0f);
    EXPECT_FALSE(level_->restoredFromCheckpoint);
    EXPECT_EQ(GameState::instance()->players[0].fromLevelStart, 0);
    EXPECT_EQ(combat->count("restoreCheckpoint"), 0);
}

TEST_F(LevelFixture, TimeZeroEventsRunAtStartAndAJumpCountsAnEqualTimeAsPassed) {
    activatePlayers({0});
    // realScript is off, so the events are only recorded by time and the other two values have no
    // effect. The start runs the two at 0 s and leaves the one at 0.01 s to the clock.
    Level::scriptEvents() = {LevelScriptEvent(0.0f, 1, 0), LevelScriptEvent(0.0f, 2, 0),
                             LevelScriptEvent(0.01f, 3, 0), LevelScriptEvent(2.5f, 4, 0)};
    level_->start();
    EXPECT_EQ(level_->ran, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(level_->nextEvent, 2u);

    struct Case {
        float t;
        uint32_t next;
    } cases[] = {{0.01f, 3}, {1.0f, 3}, {2.5f, 4}, {-1.0f, 0}, {9.0f, 4}};
    // A jump lands on the first event later than its time. 0.01 passes the event at exactly 0.01
    // and gives 3, as does 1.0; 2.5 passes the last one and gives 4, the end of the list, and -1
    // goes back to 0. The clock takes the time as given, below zero or past the end.
    for (const Case& c : cases) {
        level_->jumpToTime(c.t);
        EXPECT_EQ(level_->nextEvent, c.next) << c.t;
        EXPECT_EQ(level_->levelClock, c.t);
    }
}

TEST_F(LevelFixture, PlayerInAnswersFalseOutsideTheSlots) {
    activatePlayers({0});
    level_->start();
    // -1 and 4 lie just outside the four slots, so they must be turned down before the slot is
    // read.
    for (int p : {-1, 4, 100}) EXPECT_FALSE(level_->isPlayerIn(p)) << p;
    EXPECT_TRUE(level_->isPlayerIn(0));
    // An empty slot is not a player who is out: out is for one who took part.
    EXPECT_FALSE(level_->isPlayerOut(3));
}

TEST_F(LevelFixture, TheRunningLevelHoldsThePointers) {
    activatePlayers({0});
    EXPECT_FALSE(levelPointerFrozen());
    level_->start();
    // Set on the level but asked through a free function, which has to find the level that is
    // running.
    level_->pointerFrozen = true;
    EXPECT_TRUE(levelPointerFrozen());
    level_->pointerFrozen = false;
    EXPECT_FALSE(levelPointerFrozen());
    level_->pointerFrozen = true;
    // The flag is still set when the level goes. The answer must then be false because no level is
    // running, and must not be read from the destroyed one.
    level_->unload();
    level_.reset();
    EXPECT_FALSE(levelPointerFrozen());
}

// The menus leave the mouse's pointer wherever the last click was; the level's crosshair
// starts at the screen's centre all the same, fresh or from a checkpoint.
TEST_F(LevelFixture, TheCrosshairStartsAtTheScreenCentre) {
    activatePlayers({0});
    PlayerControls& controls = *PlayerControls::instance();
    controls.types[0] = kControlsMouse;
    for (const bool fromCheckpoint : {false, true}) {
        // Moved off the centre before each start, so that the zeros below can only come from the
        // start itself. The centre is the origin of the pointer's coordinates.
        controls.pointers[0] = {1.2f, 0.6f};
        level_->continueFromCheckpoint = fromCheckpoint;
        level_->start();
        EXPECT_EQ(controls.pointerPosition(0).x, 0.0f) << "from a checkpoint: " << fromCheckpoint;
        EXPECT_EQ(controls.pointerPosition(0).y, 0.0f) << "from a checkpoint: " << fromCheckpoint;
    }
}

TEST_F(LevelFixture, CheckpointKeepsAtMostTwoThirdsOfTheMaximumDamage) {
    struct Case {
        int damage;
        int saved;
    } cases[] = {{20, 13}, {10, 10}, {13, 13}, {14, 13}};
    activatePlayers({0});
    level_->start();
    // The limit here is 13, two thirds of 20 rounded down. Damage of 20 or 14 is cut to it, while
    // 13 and 10 are saved as they are.
    for (const Case& c : cases) {
        GameState::instance()->players[0].damage = c.damage;
        level_->saveCheckpoint();
        EXPECT_EQ(Level::levelCheckpoint().players[0].damage, c.saved) << c.damage;
        // Only the saved copy is cut; the player in the running game keeps the full damage.
        EXPECT_EQ(GameState::instance()->players[0].damage, c.damage);
    }
}

TEST_F(LevelFixture, AfterUnloadAContinueStartsFresh) {
    activatePlayers({0});
    level_->start();
    level_->saveCheckpoint();
    EXPECT_TRUE(Level::Level::checkpointSaved());
    // Unloading forgets the checkpoint, so the continue below has nothing to restore and must not
    // ask the combat for it.
    level_->unload();
    EXPECT_FALSE(Level::Level::checkpointSaved());
    level_->continueFromCheckpoint = true;
    level_->start();
    EXPECT_FALSE(level_->restoredFromCheckpoint);
    EXPECT_EQ(combat->count("restoreCheckpoint"), 0);
}

TEST_F(LevelFixture, RestoreBringsBackTheStateWithoutLoadingOrReleasing) {
    activatePlayers({0, 1});
    TestLevel& l = *level_;
    l.start();
    Tolm::Sound_Buffer* hum = reinterpret_cast<Tolm::Sound_Buffer*>(0x10);
    l.scriptSounds["hum"] = hum;
    Level::LoopingSound loop;
    loop.name = "hum";
    loop.loop = 1;
    loop.nonPositional = 1;
    // Played through the fake so that the handle belongs to a sound that is running; a checkpoint
    // keeps no others.
    loop.handle = audio.play(hum, 1, 1.0f, true, 1.0f);
    audio.positions[loop.handle] = 1.25f;
    l.loopingSounds.push_back(loop);
    Level::LoopingSound ended = loop;
    ended.handle = 9999;  // no longer playing
    l.loopingSounds.push_back(ended);
    l.levelClock = 31.5f;
    l.nextEvent = 7;
    l.stageKey = 3;
    l.effectCounter = 4;
    l.timedEffects.push_back({});
    l.bonusEntries[1].push_back({});
    l.scenePropsPath = "";
    combat->kills = 12;
    GameState::instance()->players[1].damage = 6;
    GameState::instance()->players[1].mission.kills = 12;

    // Of the two entries only the running one is kept. Its play position is read now and stored
    // with it, since it is needed to start the sound again at the same point.
    l.saveCheckpoint();
    EXPECT_EQ(audio.trackSaves, 1);
    ASSERT_EQ(l.checkpointLoopingSounds.size(), 1u);
    EXPECT_EQ(l.checkpointLoopingSounds[0].playPosition, 1.25f);

    // Play on: everything changes.
    l.levelClock = 50.0f;
    l.nextEvent = 11;
    l.stageKey = 5;
    l.effectCounter = 9;
    l.timedEffects.clear();
    l.bonusEntries[1].clear();
    l.loopingSounds.clear();
    combat->kills = 30;
    GameState::instance()->players[1].damage = 15;
    GameState::instance()->players[1].mission.kills = 20;
    // This timer is not taken from the checkpoint: it must still be 55 after the restore, while
    // the damage and kills beside it go back.
    GameState::instance()->players[1].schemaNoticeTimerMs = 55;

    // A retry under another parent: the run's own screen fields stay.
    TestLevel other;
    l.parent = &other;
    l.finished = true;
    // Noted before the restore, to show that it loads no image or object a second time and
    // releases no sound.
    const size_t images = l.images.size(), objects = l.objects.size();
    const int releases = audio.releases;
    // Emptied so that the single entry checked at the end is the sound the restore starts again.
    audio.played.clear();
    l.continueFromCheckpoint = true;
    l.start();

    // The run's values go back to those at the save, such as 31.5 s and index 7. What belongs to
    // the screen or is already loaded keeps its present value: the parent, the finished flag, the
    // images and the objects.
    EXPECT_TRUE(l.restoredFromCheckpoint);
    EXPECT_EQ(l.levelClock, 31.5f);
    EXPECT_EQ(l.nextEvent, 7u);
    EXPECT_EQ(l.stageKey, 3);
    EXPECT_EQ(l.effectCounter, 4);
    EXPECT_EQ(l.timedEffects.size(), 1u);
    EXPECT_EQ(l.bonusEntries[1].size(), 1u);
    EXPECT_EQ(combat->kills, 12);
    EXPECT_EQ(GameState::instance()->players[1].damage, 6);
    EXPECT_EQ(GameState::instance()->players[1].mission.kills, 12);
    EXPECT_EQ(GameState::instance()->players[1].schemaNoticeTimerMs, 55);
    EXPECT_EQ(l.parent, &other);
    EXPECT_TRUE(l.finished);
    EXPECT_EQ(l.images.size(), images);
    EXPECT_EQ(l.objects.size(), objects);
    EXPECT_EQ(audio.releases, releases);
    EXPECT_EQ(audio.trackRestores, 1);
    // The spawns' colliders are removed and created once each, so none from the later state remain
    // beside the restored ones.
    EXPECT_EQ(combat->count("removeSpawnColliders"), 1);
    EXPECT_EQ(combat->count("createSpawnColliders"), 1);

    // The looping sound starts again where it was.
    ASSERT_EQ(l.loopingSounds.size(), 1u);
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_EQ(audio.played[0].sound, hum);
    EXPECT_TRUE(audio.played[0].loop);
    EXPECT_EQ(audio.playPosition(l.loopingSounds[0].handle), 1.25f);
}

// Positional is asked first: a positional sound whose name makes it a voice comes back
// positional; only the others play as a voice or a plain effect.
TEST_F(LevelFixture, RestoreRestartsEachSoundAsPositionalVoiceOrPlain) {
    struct Case {
        const char* name;
        bool voice;
        bool nonPositional;
        bool positional;
        int category;
    } cases[] = {
        {"positional", false, false, true, kSoundEffect},
        {"positional voice", true, false, true, kSoundEffect},
        {"voice", true, true, false, kSoundVoice},
        {"plain", false, true, false, kSoundEffect},
    };
    activatePlayers({0});
    TestLevel& l = *level_;
    Tolm::Sound_Buffer* sound = reinterpret_cast<Tolm::Sound_Buffer*>(0x10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts afresh, saves with a single sound in the list and then starts again
        // from that checkpoint.
        l.continueFromCheckpoint = false;
        l.start();
        l.scriptSounds["vecall"] = sound;
        Level::LoopingSound kept;
        kept.name = "vecall";
        kept.voice = c.voice ? 1 : 0;
        kept.nonPositional = c.nonPositional ? 1 : 0;
        // The sound has to be playing at the save, or the checkpoint would leave it out. It is
        // played as a plain effect in all cases, so the category checked later comes from the
        // entry's flags.
        kept.handle = audio.play(sound, kSoundEffect, 1.0f, false, 1.0f);
        l.loopingSounds = {kept};
        l.saveCheckpoint();
        audio.played.clear();
        l.continueFromCheckpoint = true;
        l.start();
        ASSERT_EQ(audio.played.size(), 1u);
        EXPECT_EQ(audio.played[0].positional, c.positional);
        EXPECT_EQ(audio.played[0].category, c.category);
    }
}

// A sound whose handle has its top bit set is kept by the checkpoint and restarted where it
// was, as any other.
TEST_F(LevelFixture, ACheckpointKeepsAndSeeksSoundsOfNegativeHandles) {
    activatePlayers({0});
    TestLevel& l = *level_;
    l.start();
    Tolm::Sound_Buffer* hum = reinterpret_cast<Tolm::Sound_Buffer*>(0x10);
    l.scriptSounds["hum"] = hum;
    // As a signed number this is -131071. A test for handles below zero would take such a sound
    // for one that is not playing; the value that marks no sound is -1.
    audio.handlesFrom(static_cast<SoundHandle>(0xFFFE0001u));
    Level::LoopingSound loop;
    loop.name = "hum";
    loop.loop = 1;
    loop.nonPositional = 1;
    loop.handle = audio.play(hum, kSoundEffect, 1.0f, true, 1.0f);
    // Makes sure the fake really gave out a negative handle, without which the checks below would
    // prove nothing.
    ASSERT_LT(loop.handle, 0);
    audio.positions[loop.handle] = 1.25f;
    l.loopingSounds = {loop};
    l.saveCheckpoint();
    ASSERT_EQ(l.checkpointLoopingSounds.size(), 1u);
    EXPECT_EQ(l.checkpointLoopingSounds[0].playPosition, 1.25f);

    l.loopingSounds.clear();
    l.continueFromCheckpoint = true;
    l.start();
    ASSERT_EQ(l.loopingSounds.size(), 1u);
    ASSERT_LT(l.loopingSounds[0].handle, 0);
    EXPECT_EQ(audio.playPosition(l.loopingSounds[0].handle), 1.25f);
}

TEST_F(LevelFixture, UnloadSaysSoOnTheDebugConsoleOnly) {
    activatePlayers({0});
    // The console's flag is global, so it is noted here and put back at the end for the tests that
    // follow.
    const bool wasOpen = Tolm::debugConsole.open;
    for (const bool open : {false, true}) {
        level_->start();
        // The message must appear exactly when the console is open, so the unload runs once with
        // it closed and once with it open.
        Tolm::debugConsole.open = open;
        testing::internal::CaptureStdout();
        level_->unload();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("ZWALNIAM LEVEL\n") != std::string::npos, open) << out;
    }
    Tolm::debugConsole.open = wasOpen;
}

TEST_F(LevelFixture, OnlyTheLiveLevelDeletesOnCameraImages) {
    activatePlayers({0});
    level_->start();
    level_->onCameraAssets.resize(1);
    // The level owns this image from here on and deletes it when it unloads.
    level_->onCameraAssets[0].image = new Tolm::Image;
    Tolm::Image* image = level_->onCameraAssets[0].image;
    level_->saveCheckpoint();
    level_->continueFromCheckpoint = true;
    // The restore brings back the saved pointer, so it must not delete the image it replaces: both
    // are the same object, and the level would be left with a dead pointer.
    level_->start();
    ASSERT_EQ(level_->onCameraAssets.size(), 1u);
    EXPECT_EQ(level_->onCameraAssets[0].image, image);  // the same image, not a copy
    level_->unload();  // deletes it once; the checkpoint's copy of the pointer is never deleted
    EXPECT_TRUE(level_->onCameraAssets.empty());
}

}  // namespace
}  // namespace LevelTest
