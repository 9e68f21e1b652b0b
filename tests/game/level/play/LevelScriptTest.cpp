// The script executor, the cutscene fast-forward and the proximity warning on a live level
// over the fakes of its combat, sounds and HUD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelFakes.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "game/level/script/ScriptParser.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/ShellFiles.h"
#include "game/shell/Tweaks.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

namespace LevelTest {
namespace {

using ::Level::LevelScriptEvent;

// Makes up an address that differs for each n, so that tests can tell sounds apart. No buffer lies
// behind it, so it may be compared but not dereferenced.
Tolm::Sound_Buffer* fakeSound(int n) {
    return reinterpret_cast<Tolm::Sound_Buffer*>(static_cast<uintptr_t>(0x1000 + n));
}

// Reads script lines into the event list as the level load does, with the tracks added to
// the level's lists.
class Hooks : public ::Level::ScriptHooks {
public:
    explicit Hooks(::Level::Level& level) : level_(level) {}
    // All tracks share one made-up buffer, so tests tell them apart by name and by the list they
    // land in.
    void requestTrack(const std::string& track, bool ambient) override {
        (ambient ? level_.ambientSounds : level_.musicSounds).push_back({fakeSound(7), track});
    }
    void requestVignette(const std::string&) override {}
    int loadOnCameraAsset(const std::string&) override { return 0; }
    float defaultFootstepVolume() const override { return 0.5f; }

private:
    ::Level::Level& level_;
};

// Runs script text through the real parser and the level's own executor. load fills the global
// event list and dispatch plays it up to the level's clock; event and run handle a single line
// without touching that list.
class LevelScript : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        level_->realScript = true;
        activatePlayers({0});
    }
    // Parses into the global event list. A test that loads several scripts in turn clears that
    // list first, or the events of the earlier ones could stay in it.
    void load(const std::vector<std::string>& lines) {
        Hooks hooks(level());
        ::Level::ScriptNames names;
        const std::vector<std::string> problems =
            ::Level::parseScriptLines(lines, hooks, names, ::Level::scriptEvents());
        // The message is built only when the check fails, so problems[0] is read only when there
        // is a problem. A failure leaves load but not the test that called it.
        ASSERT_TRUE(problems.empty()) << problems[0];
    }
    // One event read from a line.
    LevelScriptEvent event(const std::string& line) {
        Hooks hooks(level());
        ::Level::ScriptNames names;
        std::vector<LevelScriptEvent> events;
        (void)::Level::parseScriptLines({line}, hooks, names, events);
        // A line that does not parse to exactly one event fails the test, yet the test goes on:
        // the default event below stands in when the list is empty.
        EXPECT_EQ(events.size(), 1u) << line;
        return events.empty() ? LevelScriptEvent() : events[0];
    }
    int run(const std::string& line) { return level().runScriptEvent(event(line)); }
    // The tick's dispatch: every due event in turn until one asks to stop.
    void dispatch() {
        const std::vector<LevelScriptEvent>& events = ::Level::scriptEvents();
        while (level().nextEvent < events.size() && events[level().nextEvent].time <= level().levelClock) {
            // A copy, so that the event being run does not depend on the list or on nextEvent,
            // which a jump changes.
            const LevelScriptEvent e = events[level().nextEvent];
            const int result = level().runScriptEvent(e);
            // The index moves on after a jump too, so a jump run as an event has to leave
            // nextEvent one short of its target. For a target at index 0 that is one below zero,
            // which this step brings back to 0. An event that stops the dispatch also counts as
            // run and is not met again next time.
            ++level().nextEvent;
            if (result != 0) break;
        }
    }
};

// An event of block 3 is passed over on the first timeline and runs once the timeline is 3. The
// HUD flag shows which of the events took effect.
TEST_F(LevelScript, BlocksRunOnlyOnTheirTimeline) {
    level().hudShown = false;
    EXPECT_EQ(level().runScriptEvent(LevelScriptEvent(event("00.00.00 UNHIDE_HUD"))), 0);
    EXPECT_TRUE(level().hudShown);

    LevelScriptEvent inBlock3 = event("00.00.00 HIDE_HUD");
    inBlock3.block = 3;
    level().runScriptEvent(inBlock3);
    EXPECT_TRUE(level().hudShown);
    level().timeline = 3;
    level().runScriptEvent(inBlock3);
    EXPECT_FALSE(level().hudShown);

    // Matching numbers are not enough for block 200: the event does nothing although the timeline
    // is 200 as well, so the HUD stays hidden as the block 3 event left it.
    LevelScriptEvent inBlock200 = event("00.00.00 UNHIDE_HUD");
    inBlock200.block = 200;
    level().timeline = 200;
    level().runScriptEvent(inBlock200);
    EXPECT_FALSE(level().hudShown);
}

// The event at 1 s changes the timeline to 3 and moves the clock to 5 s. The first event later
// than that is HIDE_HUD at 6 s, index 1, and it is not yet due, so the dispatch ends there.
TEST_F(LevelScript, TimelineModeSwitchesBlockAndJumps) {
    load({"00.01.00 TIMELINE_MODE(3, 00.05.00)", "{ALT3", "00.06.00 HIDE_HUD", "}", "00.07.00 CHECK_POINT"});
    level().levelClock = 1.0f;
    dispatch();
    EXPECT_EQ(level().timeline, 3);
    EXPECT_FLOAT_EQ(level().levelClock, 5.0f);
    EXPECT_EQ(level().nextEvent, 1u);
}

TEST_F(LevelScript, JumpToTheListsStartStaysWellDefined) {
    load({"00.00.00 CHECK_POINT", "00.02.00 GO_TO_FRAME(00.00.00)"});
    // Starts at the jump itself, as if the checkpoint at index 0 had already been run.
    level().nextEvent = 1;
    level().levelClock = 2.0f;
    const int before = combat->count("saveCheckpoint");
    dispatch();
    // The jump lands before the first event later than 0 s: the checkpoint at 0 is past.
    EXPECT_EQ(level().nextEvent, 1u);
    EXPECT_EQ(combat->count("saveCheckpoint"), before);
}

// The first dispatch hides the door, shows it again and jumps back to 0.5 s, before the event at 1
// s. The index is then 0, and with the clock at 1 s only LAYERS_OFF is due, so the door is hidden
// once more.
TEST_F(LevelScript, GoToFrameBackRunsEventsAgain) {
    load({"00.01.00 LAYERS_OFF(door)", "00.02.00 LAYERS_ON(door)", "00.03.00 GO_TO_FRAME(00.00.50)"});
    level().levelClock = 3.0f;
    dispatch();
    EXPECT_TRUE(level().hiddenLayers.empty());
    EXPECT_EQ(level().nextEvent, 0u);
    level().levelClock = 1.0f;
    dispatch();
    EXPECT_EQ(level().hiddenLayers, std::vector<std::string>{"door"});
}

// Starting a stage stops the dispatch, so the second stage at 6 s stays pending although it is
// due. Otherwise it would replace the first one in the same pass, before that had been played at
// all.
TEST_F(LevelScript, TwoStagesAtOneTimeTakeTwoDispatches) {
    load({"00.06.00 STAGE_COVER(5, 2.0, Cover L, 00.08.00)", "00.06.00 STAGE(3)"});
    level().levelClock = 6.0f;
    level().state = Level::RunState::Rail;
    dispatch();
    EXPECT_EQ(level().nextEvent, 1u);
    EXPECT_EQ(level().state, Level::RunState::Stage);
    // The script gives seconds and the level counts milliseconds: 5 becomes 5000.
    EXPECT_EQ(level().stageTimeMs, 5000);
    // The space in the script's "Cover L" is not part of the camera name that the stage keeps.
    EXPECT_EQ(level().coverCameras[0], "CoverL");
    EXPECT_EQ(level().cameraOverride, "NULL");
    EXPECT_FLOAT_EQ(level().stageLoopEnd, 8.0f);
    ASSERT_EQ(combat->stages.size(), 1u);
    EXPECT_EQ(combat->stages[0].key, 0);
    // This helper does not look at the level's state, so it runs the second stage without waiting
    // for the first to end. The test below goes through the level's own tick instead.
    dispatch();
    EXPECT_EQ(level().nextEvent, 2u);
    EXPECT_EQ(level().stageKey, 1);
    // STAGE(3) names no loop end, so the loop ends at the event's own time, 6 s, and the 8 s of
    // the stage before do not carry over.
    EXPECT_FLOAT_EQ(level().stageLoopEnd, 6.0f);
}

TEST_F(LevelScript, TwoStagesAtOneTimeTakeTwoTicksOfTheLevel) {
    load({"00.06.00 STAGE(5)", "00.06.00 STAGE(3)"});
    level_->realTick = true;
    level().start();
    PlayerControls::instance()->poll();
    // 5 ms short of the stages' time, so that the next tick carries the clock past it and finds
    // both stages due.
    level().levelClock = 5.995f;
    level().update();
    EXPECT_EQ(level().nextEvent, 1u);
    EXPECT_EQ(level().stageTimeMs, 5000);
    // Back on the rail at the same time: the second stage waits for the next tick.
    level().state = Level::RunState::Rail;
    level().update();
    EXPECT_EQ(level().nextEvent, 2u);
    EXPECT_EQ(level().stageTimeMs, 3000);
    EXPECT_EQ(level().stageKey, 1);
}

// A spawn reset delay or a stage time of minus millions of seconds runs out on the next tick,
// as any time below zero does, rather than wrapping round to the highest count.
TEST_F(LevelScript, TimesFarBelowZeroRunOutAtOnce) {
    // -9999999 s is -9,999,999,000 ms, while a 32-bit signed count goes no lower than
    // -2,147,483,648. The conversion to milliseconds therefore has to limit the value before it is
    // stored.
    load({"00.00.50 SPAWN_ONE(grunt, -9999999)", "00.01.00 STAGE(-9999999)"});
    level_->realTick = true;
    level().start();
    PlayerControls::instance()->poll();
    level().levelClock = 0.495f;
    // The ticks first carry the clock past 0.5 s, which queues the reset, and then let its delay
    // run out. The reset must happen once and leave the queue empty.
    for (int i = 0; i < 3; ++i) level().update();
    EXPECT_EQ(combat->count("resetSpawnsByName"), 1);
    EXPECT_TRUE(level().pendingSpawnResets.empty());

    level().levelClock = 0.995f;
    level().update();
    ASSERT_EQ(level().state, Level::RunState::Stage);
    // The tick that starts the stage does not end it, even with a time below zero. The combat sees
    // the start first and the end on a later tick.
    ASSERT_EQ(combat->count("endStage"), 0);
    for (int i = 0; i < 3; ++i) level().update();
    EXPECT_EQ(combat->count("endStage"), 1);
    EXPECT_EQ(level().state, Level::RunState::Rail);
}

// A stage's pace is 1 / (speed x the tuning's stage factor). A speed or factor of 0 would make
// it infinite, and NaN would make it NaN: either way every enemy of the stage hit the hero on
// every tick. Such numbers, and every other one that is not positive and finite, count as 1.
TEST_F(LevelScript, StagePaceStaysFiniteForAnySpeedAndStageFactor) {
    struct Case {
        const char* speed;
        const char* factor;  // tuning line 46, empty for none
        float pace;
    };
    // With usable numbers the pace follows the formula: 0.25 x 2 = 0.5 gives 2. In 1e-30 x 1e-30
    // both numbers are positive, but their product is too small for a float and becomes 0, so the
    // product has to be checked too. 1e39 is above the largest float and counts as 1, which leaves
    // 1 / 4 = 0.25.
    const Case cases[] = {
        {"2.0", "", 0.5f},     {"0.25", "2", 2.0f},   {"0", "", 1.0f},       {"nan", "", 1.0f},
        {"inf", "", 1.0f},     {"-2", "", 1.0f},      {"1e-30", "1e-30", 1.0f}, {"2.0", "0", 0.5f},
        {"2.0", "-4", 0.5f},   {"4", "1e39", 0.25f},
    };
    ShellFolder folder;
    for (const Case& c : cases) {
        // Without a factor the line is left out altogether. The stage factor then counts as 1, as
        // the first case shows: a speed of 2 gives 0.5.
        const std::string factor = c.factor[0] != '\0' ? std::string("46:") + c.factor + "\n" : std::string();
        folder.folder.write("data/game.twk", "header\n" + factor);
        Tolm::loadTweaks();
        // Emptied for each case, so that the size check and index 0 below refer to the stage this
        // case starts.
        combat->stages.clear();
        run(std::string("00.01.00 STAGE(5, ") + c.speed + ")");
        ASSERT_EQ(combat->stages.size(), 1u);
        EXPECT_FLOAT_EQ(combat->stages[0].timeScale, c.pace) << c.speed << " x " << c.factor;
    }
    folder.folder.write("data/game.twk", "header\n");
    Tolm::loadTweaks();
}

// The jump to 0 counts both events at time 0 as passed and lands on index 2, where the event at 1
// s is not yet due. Were it to land on index 0, the start would meet the same jump again and never
// finish.
TEST_F(LevelScript, AJumpToTheStartAtTimeZeroEndsTheStart) {
    load({"00.00.00 HIDE_HUD", "00.00.00 GO_TO_FRAME(00.00.00)", "00.01.00 UNHIDE_HUD"});
    level().start();
    EXPECT_EQ(level().nextEvent, 2u);
    EXPECT_FALSE(level().hudShown);
}

// The first part of a script time is minutes, so -1.00.00 is -60 s. That lies before the whole
// list, and the index goes back to 0. The start must then stop, since the events at 0 s are no
// longer due: each of the two has run once, and they wait for the clock to climb back.
TEST_F(LevelScript, AJumpBeforeTheStartAtTimeZeroLeavesTheEventsToTheClock) {
    load({"00.00.00 HIDE_HUD", "00.00.00 GO_TO_FRAME(-1.00.00)", "00.01.00 UNHIDE_HUD"});
    level().start();
    EXPECT_EQ(level_->ran, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(level().nextEvent, 0u);
    EXPECT_FLOAT_EQ(level().levelClock, -60.0f);
    EXPECT_FALSE(level().hudShown);
}

// The level's end at time 0 is the last thing its start runs: a track started after the end
// stopped every sound would play on over the screens after the level, a checkpoint saved
// after it would bring back an ended run that no event ends again, and a later END_LEVEL
// would turn a lost run into a won one.
TEST_F(LevelScript, AnEndAtTimeZeroIsTheLastEventTheStartRuns) {
    struct Case {
        const char* end;
        const char16_t* result;
    };
    // A defeat with a delay of 0 ends the level at once, just as END_LEVEL does, and leaves no
    // countdown for a later tick.
    const Case cases[] = {{"00.00.00 TIME_TO_DEAFET(00.00.00)", kResultDefeat}, {"00.00.00 END_LEVEL", kResultVictory}};
    for (const Case& c : cases) {
        ::Level::scriptEvents().clear();
        // The saved checkpoint is shared by all levels and outlives a run, so one left from before
        // would spoil the check below.
        level().forgetCheckpoint();
        audio.fades.clear();
        load({c.end, "00.00.00 CHANGE_MUSIC(level23.ogg, 1.0, 2.0)", "00.00.00 CHECK_POINT", "00.00.00 END_LEVEL",
              "00.01.00 HIDE_HUD"});
        // Cleared by hand, so that a true after the start can only come from this case's end
        // event.
        level().finished = false;
        level().start();
        EXPECT_TRUE(level().finished) << c.end;
        EXPECT_EQ(level().result, Tolm::WString(c.result)) << c.end;
        // Four events lie at time 0, but only the end is handed to the executor.
        EXPECT_EQ(level_->ran, std::vector<float>{0.0f}) << c.end;
        EXPECT_TRUE(audio.fades.empty()) << c.end;
        EXPECT_FALSE(level().checkpointSaved()) << c.end;
        level_->ran.clear();
    }
}

// A delayed end only sets the countdown and returns 0, so a dispatch goes on to the next event.
// END_LEVEL ends the level at once and returns 2, which stops the dispatch. A countdown of -1
// means that no end is pending.
TEST_F(LevelScript, LevelEnds) {
    EXPECT_EQ(run("00.00.00 TIME_TO_VICOTRY(00.05.00)"), 0);
    EXPECT_FLOAT_EQ(level().endCountdown, 5.0f);
    EXPECT_TRUE(level().endVictory);
    run("00.00.00 STOP_END_LEVEL_TIMEOUT");
    EXPECT_EQ(level().endCountdown, -1.0f);
    EXPECT_EQ(run("00.00.00 END_LEVEL"), 2);
    EXPECT_EQ(level().state, Level::RunState::Ended);
}

TEST_F(LevelScript, FadesStepOrJump) {
    run("00.00.00 FADE_OUT(00.00.50)");
    EXPECT_TRUE(level().fadeActive);
    // The step is what one tick adds: 0.02 reaches 1 after 50 ticks, and 50 ticks of 10 ms make up
    // the half second asked for.
    EXPECT_FLOAT_EQ(level().fadeStep, 0.02f);
    // A fade of no length has no step to work out, so the value goes straight to its end: 0 for a
    // fade in, 1 for a fade out.
    run("00.00.00 FADE_IN(00.00.00)");
    EXPECT_EQ(level().fadeValue, 0.0f);
    run("00.00.00 FADE_OUT(00.00.00)");
    EXPECT_EQ(level().fadeValue, 1.0f);
}

// A layer is listed as hidden at most once, however often it is switched off. One LAYERS_ON is
// therefore enough to show it again.
TEST_F(LevelScript, LayersOffTwiceAndOnOnceStaysOff) {
    run("00.00.00 LAYERS_OFF(door)");
    run("00.00.00 LAYERS_OFF(door)");
    EXPECT_EQ(level().hiddenLayers.size(), 1u);
    run("00.00.00 LAYERS_ON(door)");
    EXPECT_TRUE(level().hiddenLayers.empty());
}

// The executor takes these lines and returns 0, so a script that holds them plays on. They must
// not reach the combat, start or fade a sound, or touch the fade value.
TEST_F(LevelScript, EffectTypesWithoutAnEffectChangeNothing) {
    const float fade = level().fadeValue;
    for (const char* line : {"00.00.00 SET_BLOOR_PARAMS(2)", "00.00.00 GLOW_SELF_ON", "00.00.00 GLOW_SELF_OFF",
                             "00.00.00 SET_GLOW_PARAMS(1, 2, 3, 4)", "00.00.00 SET_CONTRAST_PARAMS(1, 2)",
                             "00.00.00 SET_FOG(1, 2, 3, 4, 5)", "00.00.00 CHOOSE_PATH",
                             "00.00.00 MUSIC_VOLUME(0.5, 1)"})
        EXPECT_EQ(run(line), 0) << line;
    EXPECT_TRUE(combat->calls.empty());
    EXPECT_TRUE(audio.fades.empty());
    EXPECT_TRUE(audio.played.empty());
    EXPECT_EQ(level().fadeValue, fade);
}

TEST_F(LevelScript, CheckPointNeedsAPlayerInPlay) {
    GameState& game = *GameState::instance();
    // Damage counts up from 0, so damage equal to the maximum health means that the player is out.
    game.players[0].damage = game.players[0].profile.maxHealth();
    run("00.00.00 CHECK_POINT");
    EXPECT_EQ(combat->count("saveCheckpoint"), 0);
    game.players[0].damage = 0;
    // An unhurt player is not in play either while this flag is set, and with nobody in play no
    // checkpoint is saved.
    level().addExcepPlayers[0] = true;
    run("00.00.00 CHECK_POINT");
    EXPECT_EQ(combat->count("saveCheckpoint"), 0);
    level().addExcepPlayers[0] = false;
    run("00.00.00 CHECK_POINT");
    EXPECT_EQ(combat->count("saveCheckpoint"), 1);
}

TEST_F(LevelScript, UnknownGroundAndHarmSets) {
    ::Level::footstepSets()["gravel"] = {};
    // An unknown footstep set leaves the ground at "ground", yet the volume given with it is still
    // taken.
    run("00.00.00 FOOTSTEPS_SND(mud, 0.3)");
    EXPECT_EQ(level().ground, "ground");
    EXPECT_FLOAT_EQ(level().footstepVolume, 0.3f);
    run("00.00.00 FOOTSTEPS_SND(gravel, 0.4)");
    EXPECT_EQ(level().ground, "gravel");
    // "null" is accepted as a ground although no set of that name was added.
    run("00.00.00 FOOTSTEPS_SND(null)");
    EXPECT_EQ(level().ground, "null");
    // Unlike the footsteps, an unknown harm set changes nothing at all: the volume stays at 1.1
    // and the 0.2 on the line is dropped.
    run("00.00.00 HARM_SND(acid, 0.2)");
    EXPECT_EQ(level().harmType, "std");
    EXPECT_FLOAT_EQ(level().harmVolume, 1.1f);
}

TEST_F(LevelScript, SoundsPlayAsVoicesOrEffects) {
    level().scriptSounds["ve_radio.wav"] = fakeSound(1);
    level().scriptSounds["door.wav"] = fakeSound(2);
    run("00.00.00 PLAY_SOUND(ve_radio.wav, 0.5)");
    run("00.00.00 LOOP_SOUND(door.wav, 2)");
    run("00.00.00 PLAY_SOUND(missing.wav)");
    ASSERT_EQ(audio.played.size(), 2u);
    EXPECT_EQ(audio.played[0].category, 4);
    EXPECT_FLOAT_EQ(audio.played[0].volume, 0.5f);
    EXPECT_FALSE(level().subtitleActive);
    EXPECT_EQ(audio.played[1].category, 1);
    EXPECT_TRUE(audio.played[1].loop);
    // Three entries for two sounds played: the missing file gets an entry as well, with a handle
    // of -1 to show that nothing is playing.
    ASSERT_EQ(level().loopingSounds.size(), 3u);
    EXPECT_EQ(level().loopingSounds[0].voice, 1);
    EXPECT_EQ(level().loopingSounds[0].minimumDistance, -1.0f);
    EXPECT_EQ(level().loopingSounds[2].handle, -1);
}

// A missing node drops the sound completely. No entry is left behind, whereas a missing sound file
// above still leaves one.
TEST_F(LevelScript, PositionalSoundAtAMissingNodeIsSkipped) {
    level().scriptSounds["hum.wav"] = fakeSound(3);
    run("00.00.00 LOOP_3D_SOUND(hum.wav, nowhere, -1)");
    EXPECT_TRUE(audio.played.empty());
    EXPECT_TRUE(level().loopingSounds.empty());
}

// A spawn that does not hold its stage cannot kill the hero, so the first line changes nothing.
// Once g1 is a holder, the same line starts the death camera.
TEST_F(LevelScript, KillHeroOnlyForASpawnThatHoldsItsStage) {
    run("00.00.00 KILL_HERO(g1)");
    EXPECT_FALSE(level().fadeActive);
    EXPECT_FALSE(level().deathCamActive);
    combat->stageHolders.insert("g1");
    run("00.00.00 KILL_HERO(g1)");
    EXPECT_TRUE(level().deathCamActive);
    EXPECT_FALSE(level().fadeActive);
    // Without a death camera the level covers the weapons, fades out over half a second and ends
    // after the fade. ALERT takes the same path as KILL_HERO.
    combat->deathCamera = false;
    run("00.00.00 ALERT(g1)");
    EXPECT_FALSE(level().deathCamActive);
    EXPECT_TRUE(level().fadeActive);
    EXPECT_TRUE(level().endAfterFade);
    EXPECT_FLOAT_EQ(level().fadeStep, 0.02f);
    EXPECT_TRUE(combat->weaponsCovered);
}

TEST_F(LevelScript, CombatSwitches) {
    run("00.00.00 SHOOTING_OFF");
    EXPECT_TRUE(combat->weaponsHeld);
    run("00.00.00 GODMODE_ON");
    EXPECT_TRUE(combat->godMode);
    run("00.00.00 WEAPONBOB_ON");
    EXPECT_TRUE(combat->weaponBob);
    run("00.00.00 SPAWN_ONE(late, 5)");
    EXPECT_EQ(combat->activated, std::vector<std::string>{"late"});
    ASSERT_EQ(level().pendingSpawnResets.size(), 1u);
    // The delay on the line is in seconds and the queue holds milliseconds.
    EXPECT_EQ(level().pendingSpawnResets[0].ms, 5000);
    run("00.00.00 CHANGE_WEAPON(shotgun)");
    // One line makes four calls, although only player 0 is active.
    EXPECT_EQ(combat->count("changeWeapon"), 4);
    run("00.00.00 MANUAL_WARNING_ON(g1, 300)");
    ASSERT_EQ(combat->warnings.size(), 1u);
    EXPECT_FLOAT_EQ(combat->warnings[0].budget, 300.0f);
    run("00.00.00 LOD_MAX_DIST_MUL(3)");
    // The factor is kept squared: 3 x 3 = 9.
    EXPECT_FLOAT_EQ(level().distances.lodDistanceFactor, 9.0f);
}

TEST_F(LevelScript, FastForwardRunsOnlyLastingEvents) {
    // The list is ordered by time, not by the order of the lines: LAYERS_OFF at 10 s is written
    // after the event at 11 s but comes before it. Of the events up to 10 s, the spawn, the
    // checkpoint and the music are carried out, while the sound, the film text, the stage and the
    // end are left out.
    load({"00.01.00 CUTSCENE_BEG(00.10.00)", "00.02.00 SPAWN_ONE(late, 5)", "00.03.00 CHECK_POINT",
          "00.04.00 CHANGE_MUSIC(level23.ogg, 1.0, 2.0)", "00.05.00 PLAY_SOUND(door.wav)",
          "00.05.00 FILM_TEXT(\"Intro\", 40, 3000)", "00.06.00 STAGE(5)", "00.07.00 END_LEVEL",
          "{ALT2", "00.08.00 HIDE_HUD", "00.11.00 HIDE_HUD", "}", "00.10.00 LAYERS_OFF(door)",
          "00.20.00 END_LEVEL"});
    level().scriptSounds["door.wav"] = fakeSound(2);
    level().timeline = 2;
    level().state = Level::RunState::Rail;
    // The cutscene's own event at index 0 counts as run, so the skip begins with the one after it.
    level().nextEvent = 1;
    level().replayScriptEvents(10.0f);
    EXPECT_EQ(combat->activated, std::vector<std::string>{"late"});
    EXPECT_EQ(combat->count("saveCheckpoint"), 1);
    // While events are replayed the clock follows them, so the checkpoint holds its own 3 s and
    // not the 10 s the skip leads to.
    EXPECT_FLOAT_EQ(::Level::levelCheckpoint().state.levelClock, 3.0f);
    ASSERT_EQ(audio.fades.size(), 1u);
    EXPECT_TRUE(audio.played.empty());
    EXPECT_TRUE(level().filmText.text().empty());
    EXPECT_EQ(level().state, Level::RunState::Rail);
    EXPECT_TRUE(combat->stages.empty());
    EXPECT_EQ(level().timeline, 0);
    EXPECT_TRUE(level().hudShown);
    EXPECT_FLOAT_EQ(level().levelClock, 10.0f);
    // The event at the target waits for the next dispatch; block 2 stays off.
    EXPECT_EQ(::Level::scriptEvents()[level().nextEvent].type, ::Level::kEventLayers);
    dispatch();
    EXPECT_EQ(level().hiddenLayers, std::vector<std::string>{"door"});
    // At 11 s the HIDE_HUD of block 2 is due, but the skip has put the timeline back to 0, so it
    // is passed over.
    level().levelClock = 11.0f;
    dispatch();
    EXPECT_TRUE(level().hudShown);
    EXPECT_FALSE(level().finished) << "an end of block 0 lies ahead: the skipped one does not end the level";
}

// A skip that leaves no end of block 0 ahead would leave the level running for good: the last
// end it passed then takes effect as it would have, its delay less the time skipped past it.
TEST_F(LevelScript, FastForwardPastTheLastEndEndsTheLevel) {
    struct Case {
        const char* name;
        std::vector<std::string> script;
        int timeline;  // the block the level was in when the skip was taken
        bool ends;
        const char16_t* result;
        float countdown;  // left to run when the end is delayed
    };
    // A victory at 7 s with a delay of 5 s is due at 12 s; the skip to 10 s uses up 3 s of it and
    // leaves 2. The same delay from 2 s is due at 7 s, before the target, so the level ends at
    // once. A later stop cancels the end, and an end in a block the level was not in does not
    // count.
    const Case cases[] = {
        {"END_LEVEL passed, none ahead", {"00.07.00 END_LEVEL", "00.08.00 HIDE_HUD"}, 0, true, kResultVictory, -1.0f},
        {"a defeat passed, none ahead", {"00.07.00 TIME_TO_DEAFET(00.00.00)"}, 0, true, kResultDefeat, -1.0f},
        {"an end ahead", {"00.07.00 END_LEVEL", "00.12.00 END_LEVEL"}, 0, false, u"", -1.0f},
        {"a delayed victory passed", {"00.07.00 TIME_TO_VICOTRY(00.05.00)"}, 0, false, u"", 2.0f},
        {"a delayed victory already due", {"00.02.00 TIME_TO_VICOTRY(00.05.00)"}, 0, true, kResultVictory, -1.0f},
        {"an end stopped after it", {"00.07.00 TIME_TO_VICOTRY(00.05.00)", "00.08.00 STOP_END_LEVEL_TIMEOUT"}, 0,
         false, u"", -1.0f},
        {"an end of a block the level was not in", {"{ALT2", "00.07.00 END_LEVEL", "}"}, 0, false, u"", -1.0f},
        {"an end of the block the level was in", {"{ALT2", "00.07.00 END_LEVEL", "}"}, 2, true, kResultVictory, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::Level::scriptEvents().clear();
        std::vector<std::string> script{"00.01.00 CUTSCENE_BEG(00.10.00)"};
        script.insert(script.end(), c.script.begin(), c.script.end());
        load(script);
        // The replay is called without a start, so what the case before left in these fields has
        // to be cleared by hand.
        level().finished = false;
        level().result.clear();
        level().endCountdown = -1.0f;
        level().state = Level::RunState::Rail;
        level().timeline = static_cast<uint8_t>(c.timeline);
        level().nextEvent = 1;
        level().replayScriptEvents(10.0f);
        EXPECT_EQ(level().finished, c.ends);
        EXPECT_EQ(level().result, Tolm::WString(c.result));
        // The countdown is compared only when the level goes on; once it has ended, the result is
        // what counts.
        if (!c.ends) {
            EXPECT_NEAR(level().endCountdown, c.countdown, 1e-4f);
        }
    }
}

TEST_F(LevelScript, ParseScriptRequestsTracksFromTheArchive) {
    BlobWriter writer;
    // The fourth value sorts the tracks: 0 puts level23.ogg on the music list, 2 puts wind.ogg on
    // the ambient one.
    const std::string script = "00.00.00 CHANGE_MUSIC(level23.ogg, 1.0, 2.0, 0, 1)\n00.00.00 CHANGE_MUSIC(wind.ogg, 1, 1, 2)\n";
    ASSERT_TRUE(writer.add("levels/level23/level23_00.ls", std::vector<uint8_t>(script.begin(), script.end())));
    const Blob archive("ai.zip", writer.build(), nullptr);
    ::Level::ScriptNames names;
    testing::internal::CaptureStdout();
    // The path starts with data/, but the archive's entry does not, so the lookup has to do
    // without that prefix.
    level().parseScript(archive, "data/levels/level23/level23_00.ls", names);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(::Level::scriptEvents().size(), 2u);
    EXPECT_EQ(audio.trackRequests, (std::vector<std::string>{"ost/level23.ogg", "ost/wind.ogg"}));
    ASSERT_EQ(level().musicSounds.size(), 1u);
    EXPECT_EQ(level().musicSounds[0].name, "level23.ogg");
    ASSERT_EQ(level().ambientSounds.size(), 1u);
    // The track is now found by its name in the music list that the parse filled. The fade of 2.0
    // s is passed on as 2000 ms, and the last value makes the track loop.
    run("00.00.00 CHANGE_MUSIC(level23.ogg, 0.5, 2.0, 0, 1)");
    ASSERT_EQ(audio.fades.size(), 1u);
    EXPECT_EQ(audio.fades[0].fadeMs, 2000);
    EXPECT_TRUE(audio.fades[0].loop);
}

TEST_F(LevelScript, WarningsWithinASecondPlayOnce) {
    level().sounds.warning[0] = fakeSound(1);
    level().sounds.warning[1] = fakeSound(2);
    level().playProximityWarning();
    // Taking off 990 ms still leaves part of the cooldown the first warning set, so the second
    // call stays silent.
    level().warningCooldownMs -= 990;
    level().playProximityWarning();
    ASSERT_EQ(audio.played.size(), 1u);
    EXPECT_EQ(audio.played[0].category, 1);
    level().warningCooldownMs = 0;
    level().playProximityWarning();
    EXPECT_EQ(audio.played.size(), 2u);
}

}  // namespace
}  // namespace LevelTest
