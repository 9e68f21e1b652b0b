// The level's own tick over the fakes, with the players' keys queued as input events and the
// controls polled before every tick as the run loop does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../MapFixtures.h"
#include "LevelFakes.h"
#include "audio/manager/SoundCategory.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "platform/window/WindowMessages.h"

namespace LevelTest {
namespace {

using Level::LevelScriptEvent;

constexpr int kKeyA = 'A';

class FakeMenus : public Level::LevelMenus {
public:
    void fadeIn(Modul*, int ms) override { fades.push_back(ms); }
    void fadeOut(Modul*, int ms) override { fades.push_back(-ms); }
    Tolm::WString showOptions(Modul*) override {
        ++optionsShown;
        return answer;
    }
    Tolm::WString answer;
    std::vector<int> fades;  // fade-outs negative
    int optionsShown = 0;
};

class LevelTick : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        level_->realTick = true;
        level_->realScript = true;
        level().setMenus(&menus);
        activatePlayers({0});
    }
    void TearDown() override {
        for (int key : {kKeyA, static_cast<int>(Tolm::VKey::kEscape)}) queueKey(key, false);
        Tolm::drainInputEvents(~uint64_t{0});
        Tolm::drainInputEvents(~uint64_t{0});
        GameState::instance()->mainPlayerChanged = 0;
        LevelFixture::TearDown();
    }
    void begin(std::vector<LevelScriptEvent> events = {}) {
        Level::scriptEvents() = std::move(events);
        level().start();
        combat->calls.clear();
        // As the menus before the level have: the keyboard player has its device.
        PlayerControls::instance()->poll();
    }
    static void queueKey(int key, bool down) {
        Tolm::InputEvent event;
        event.kind = Tolm::kInputKey;
        event.key = {key, static_cast<uint8_t>(down)};
        Tolm::inputQueue().push(event);
    }
    // The run loop's input step, then one tick.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Tolm::drainInputEvents(~uint64_t{0});
            PlayerControls::instance()->poll();
            level_->update();
        }
    }
    // A stage holding the camera from start to end; the combat keeps it busy until told.
    void enterStage(float start, float end) {
        Level::Level& l = level();
        l.state = Level::RunState::Stage;
        l.levelClock = start;
        l.stageLoopStart = start;
        l.stageLoopEnd = end;
        l.stageTimeMs = 100000;
        l.stageHoldMs = 0;
    }
    // A system of one emitter, "sparks", that timed effects can use.
    void addSparks() {
        ParticleSystemDef sparks;
        sparks.name = "sparks";
        sparks.emitters.resize(1);
        level().particles.addSystem(sparks);
    }
    static LevelScriptEvent endEvent(float time, bool victory) {
        LevelScriptEvent e(time, Level::kEventEndLevel, 0);
        e.end.victory = victory ? 1 : 0;
        return e;
    }

    FakeMenus menus;
};

TEST_F(LevelTick, StageIsLeftWhenTheLoopRestarts) {
    struct Case {
        const char* name;
        float start, end;
        int busyTicks;
    } cases[] = {
        {"no loop", 5.0f, 5.0f, 0},
        {"no loop, busy for 3 ticks", 5.0f, 5.0f, 3},
        {"loop of 0.1 s", 5.0f, 5.1f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        enterStage(c.start, c.end);
        // The tick the clock wraps at the first time the combat lets go.
        float clock = c.start;
        int expected = 0;
        for (int t = 1;; ++t) {
            clock += 0.01f;
            if (clock > c.end) clock = c.start;
            if (t > c.busyTicks && clock == c.start) {
                expected = t;
                break;
            }
        }
        int left = 0;
        for (int t = 1; t <= 100 && left == 0; ++t) {
            combat->stageBusy = t <= c.busyTicks;
            tick();
            if (level().state == Level::RunState::Rail) left = t;
        }
        EXPECT_EQ(left, expected);
        EXPECT_EQ(level().levelClock, c.end);
    }
}

TEST_F(LevelTick, EndOfLevelStopsTheTickBeforeCameraCombatAndParticles) {
    begin({endEvent(0.01f, true)});
    const int particleTicks = level().particleTicks;
    const float pulse = level().pulse;
    tick();
    EXPECT_TRUE(level().finished);
    EXPECT_EQ(level().result, kResultVictory);
    EXPECT_EQ(level().state, Level::RunState::Ended);
    EXPECT_EQ(combat->count("update"), 0);
    EXPECT_EQ(level().particleTicks, particleTicks);
    EXPECT_EQ(level().pulse, pulse);
    EXPECT_EQ(hud.updates, 0);
}

TEST_F(LevelTick, CoverBlendsInAndOutOverTwentyFiveTicks) {
    begin();
    enterStage(5.0f, 5.0f);
    level().coverCameras[0] = "CoverLeft";
    combat->stageBusy = true;

    queueKey(kKeyA, true);
    tick(24);
    EXPECT_LT(level().coverBlend, 1.0f);
    EXPECT_EQ(level().coverSide, 0);
    tick();
    EXPECT_EQ(level().coverBlend, 1.0f);
    EXPECT_EQ(combat->count("setWeaponCover"), 1) << "lowered once, when the key went down";
    EXPECT_GT(combat->count("markCoveredFrom"), 0);

    queueKey(kKeyA, false);
    tick(24);
    EXPECT_GT(level().coverBlend, 0.0f);
    EXPECT_EQ(combat->enemyHoldMs, 0);
    tick();
    EXPECT_EQ(level().coverBlend, 0.0f);
    EXPECT_EQ(level().coverSide, -1);
    EXPECT_EQ(combat->enemyHoldMs, 500);
    EXPECT_EQ(combat->count("setWeaponCover"), 2) << "raised once, when the key came up";
    EXPECT_EQ(level().state, Level::RunState::Stage) << "a busy stage holds the camera";
}

TEST_F(LevelTick, CoverBreakerKeepsThePlayersOut) {
    begin();
    enterStage(5.0f, 5.0f);
    level().coverCameras[0] = "CoverLeft";
    combat->stageBusy = true;
    Level::coverBroken() = true;
    queueKey(kKeyA, true);
    tick(5);
    EXPECT_EQ(level().coverBlend, 0.0f);
    EXPECT_EQ(level().coverSide, -1);
    Level::coverBroken() = false;
}

TEST_F(LevelTick, GestureWithoutFallbackHoldsTheClockWhileTheCameraBobs) {
    begin();
    level().pathChoiceButton = 0;  // key A
    level().pathChoiceTimer = 0.05f;
    level().pathDefaultTime = -1.0f;
    tick(10);
    const float held = level().levelClock;
    EXPECT_GT(held, 0.0f);
    EXPECT_LT(level().pathChoiceTimer, 0.0f);
    tick(20);
    EXPECT_EQ(level().levelClock, held) << "no gesture, no fallback: the rail waits";
    EXPECT_GT(level().bobAngle, 0.0f);
    const float bob = level().bobAngle;

    queueKey(kKeyA, true);
    tick();
    EXPECT_EQ(level().pathChoiceButton, -1);
    tick();
    EXPECT_GT(level().levelClock, held);
    EXPECT_GT(level().bobAngle, bob) << "a started bob runs to the end of its cycle";
    tick(400);
    EXPECT_EQ(level().bobAngle, 0.0f);
}

// A player out of play (in a hot-seat turn, one waiting for theirs) does not meet the turn
// player's gesture for them; once in play the same press does.
TEST_F(LevelTick, OnlyAPlayerInPlayMeetsTheGesture) {
    activatePlayers({0, 1});
    begin();
    level().addExcepPlayers[0] = true;
    level().pathChoiceButton = 0;  // key A, player 0's
    level().pathChoiceTimer = 0.5f;
    level().pathDefaultTime = -1.0f;
    queueKey(kKeyA, true);
    tick();
    EXPECT_EQ(level().pathChoiceButton, 0);
    level().addExcepPlayers[0] = false;
    tick();
    EXPECT_EQ(level().pathChoiceButton, -1);
}

TEST_F(LevelTick, MissedGestureJumpsAndTakesItsFailure) {
    struct Case {
        const char* name;
        int failMode, failValue, qteResult;
        int damage;
        Level::RunState state;
    } cases[] = {
        {"damage", 1, 5, 1, 5, Level::RunState::Rail},
        // The hit carries 16 bits: a larger damage is the most it holds, not a wrapped heal.
        {"damage past 16 bits", 1, 40000, 1, 32767, Level::RunState::Rail},
        {"passed anyway", 1, 5, 0, 0, Level::RunState::Rail},
        {"kill", 2, 0, 1, 0, Level::RunState::KillCamera},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activatePlayers({0});
        begin();
        combat->failMode = c.failMode;
        combat->failValue = c.failValue;
        level().pathChoiceButton = 2;
        level().pathChoiceTimer = 0.02f;
        level().pathDefaultTime = 12.5f;
        level().qteResult = c.qteResult;
        tick(3);
        EXPECT_EQ(level().pathChoiceButton, -1);
        EXPECT_NEAR(level().levelClock, c.state == Level::RunState::KillCamera ? 12.51f : 12.5f, 0.011f);
        EXPECT_EQ(GameState::instance()->players[0].damage, c.damage);
        EXPECT_EQ(level().state, c.state);
        EXPECT_EQ(level().killCamActive, c.state == Level::RunState::KillCamera);
    }
}

TEST_F(LevelTick, ParticlesAdvanceOnEveryThirdTick) {
    begin();
    addSparks();
    const Tolm::Matrix34 at;
    const float pair[2] = {1.0f, 1.0f}, colour[3] = {1.0f, 1.0f, 1.0f}, zone[3] = {};
    const int id = level().spawnParticleEffectEx("sparks", at, -1, zone, pair, pair, pair, colour, "");
    level().particleTicks = 0;
    std::vector<float> clocks;
    for (int t = 0; t < 6; ++t) {
        tick();
        clocks.push_back(level().findEmitterInstance(id)->cycleClock);
    }
    EXPECT_EQ(clocks[0], 60.0f);
    EXPECT_EQ(clocks[1], 60.0f);
    EXPECT_NEAR(clocks[2], 59.97f, 1e-4f);
    EXPECT_EQ(clocks[3], clocks[2]);
    EXPECT_EQ(clocks[4], clocks[2]);
    EXPECT_NEAR(clocks[5], 59.94f, 1e-4f);
}

TEST_F(LevelTick, DemolitionChallenge) {
    constexpr int kFull = -1;  // the player's maximum health: out of play
    struct Case {
        const char* name;
        float damageDealt;
        float penalty;
        int damageBefore;
        bool won;
        int hurt;
    } cases[] = {
        {"won", 10.0f, 2.7f, 0, true, 0},
        {"lost, penalty 2.7 hurts by 2", 3.0f, 2.7f, 0, false, 2},
        {"lost without penalty", 3.0f, 0.0f, 0, false, 0},
        // The script's largest penalty is beyond the int range as a float: it saturates and kills.
        {"lost, the largest penalty", 3.0f, 2147483647.0f, 0, false, kFull},
        {"lost, the largest penalty on a hurt player", 3.0f, 2147483647.0f, 5, false, kFull},
        {"lost, a penalty of 1e30", 3.0f, 1e30f, 5, false, kFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activatePlayers({0, 1});
        begin();
        for (int p : {0, 1}) GameState::instance()->players[p].damage = c.damageBefore;
        level().demolitionActive = true;
        level().challengeCountdown = 0.01f;
        level().demolitionTarget = 10.0f;
        level().demolitionDamage = c.damageDealt;
        level().demolitionPenalty = c.penalty;
        tick();
        EXPECT_FALSE(level().demolitionActive);
        EXPECT_EQ(level().challengeWon, c.won);
        EXPECT_NEAR(level().challengeResultTime, 4.99f, 1e-5f);
        for (int p : {0, 1}) {
            const PlayerInfo& info = GameState::instance()->players[p];
            EXPECT_EQ(info.damage, c.hurt == kFull ? info.profile.maxHealth() : c.damageBefore + c.hurt) << p;
            EXPECT_EQ(level().isPlayerOut(p), c.hurt == kFull) << p;
        }
    }
}

TEST_F(LevelTick, StageCountdownLostHurtsEveryoneAndFades) {
    activatePlayers({0, 1});
    begin();
    enterStage(5.0f, 5.0f);
    combat->stageBusy = true;
    level().stageCountdownActive = true;
    level().stageCountdownDeathCam = false;
    level().challengeCountdown = 0.01f;
    tick();
    EXPECT_FALSE(level().challengeWon);
    for (int p : {0, 1}) EXPECT_TRUE(level().isPlayerOut(p)) << p;
    EXPECT_TRUE(level().fadeActive);
    EXPECT_TRUE(level().endAfterFade);
    EXPECT_FALSE(level().deathCamActive);
    tick(60);
    EXPECT_TRUE(level().finished);
    EXPECT_EQ(level().result, kResultDefeat);
}

TEST_F(LevelTick, HudBlinksFortyOneTicksOnAndThirtyOneOff) {
    begin();
    level().blinkMs = 0;
    ASSERT_TRUE(level().hudBlink);
    std::vector<int> runs{0};
    bool phase = true;
    for (int t = 0; t < 41 + 31 + 41 + 1; ++t) {
        tick();
        if (level().hudBlink != phase) {
            phase = level().hudBlink;
            runs.push_back(0);
        }
        ++runs.back();
    }
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0], 40) << "with the start's true, 41 ticks";
    EXPECT_EQ(runs[1], 31);
    EXPECT_EQ(runs[2], 41);
}

TEST_F(LevelTick, EndCountdownEndsTheLevel) {
    struct Case {
        const char* name;
        float countdown;
        bool victory;
        int ticks;
    } cases[] = {
        {"0.005 ends on the next tick", 0.005f, true, 1},
        {"1.0 ends after 100 ticks", 1.0f, false, 100},
        // Steps of 0.01 bring these to 0.01 exactly, and one more step to 0, where the
        // countdown no longer counts as running.
        {"0.01 ends on the next tick", 0.01f, true, 1},
        {"0.05 ends after 5 ticks", 0.05f, true, 5},
        {"0.17 ends after 17 ticks", 0.17f, false, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        level().endCountdown = c.countdown;
        level().endVictory = c.victory;
        int ended = 0;
        for (int t = 1; t <= 200 && ended == 0; ++t) {
            tick();
            if (level().finished) ended = t;
        }
        EXPECT_GT(ended, 0) << "the level never ended";
        EXPECT_NEAR(ended, c.ticks, 1);
        EXPECT_EQ(level().result, c.victory ? kResultVictory : kResultDefeat);
        level().finished = false;
    }
}

// The viewer's fast start ticks the level up to its start time, but not past the level's end:
// a start time beyond it would go on ticking a finished level (every tick after an end that
// repeats, as the kill camera's does, ending it again) until the clock got there.
TEST_F(LevelTick, ViewerFastStartStopsAtTheEndOfTheLevel) {
    level().setViewerOptions(false, false, false, true, false, false, 0, 50.0f);
    begin({endEvent(1.0f, true)});
    EXPECT_TRUE(level().finished);
    EXPECT_EQ(level().result, kResultVictory);
    EXPECT_LT(level().levelClock, 1.05f);
    EXPECT_LE(level_->ticks, 105);

    // Without an end the clock gets to the start time.
    level().finished = false;
    level_->ticks = 0;
    begin();
    EXPECT_FALSE(level().finished);
    EXPECT_NEAR(level().levelClock, 50.0f, 0.05f);
}

// A stage holds the clock in its loop until its time runs out, and in the viewer it then ends:
// the fast start goes on through it to the start time. A stage whose time from the file would
// hold it for weeks does not keep the viewer from opening.
TEST_F(LevelTick, ViewerFastStartGoesThroughStages) {
    const auto stage = [](float time, float ms) {
        LevelScriptEvent e(time, Level::kEventStage, 0);
        e.stage.stageTimeMs = ms;
        e.stage.endTime = -1.0f;
        e.stage.speed = 1.0f;
        std::snprintf(e.stage.cameraOverride, sizeof e.stage.cameraOverride, "NULL");
        return e;
    };
    level().setViewerOptions(false, false, false, true, false, false, 0, 5.0f);
    begin({stage(1.0f, 500.0f), stage(2.0f, 800.0f)});
    EXPECT_EQ(level().state, Level::RunState::Rail);
    EXPECT_NEAR(level().levelClock, 5.0f, 0.05f);
    EXPECT_EQ(level().nextEvent, 2u);

    level_->ticks = 0;
    begin({stage(1.0f, 1e12f)});
    EXPECT_LT(level().levelClock, 5.0f);
    EXPECT_LE(level_->ticks, 100000);
}

// The lowest active player's device picks the variant; another variant that still plays
// disappears first.
TEST_F(LevelTick, DeviceVariantGroupsFollowTheDevice) {
    begin();
    level().onCameraAssets.resize(3);
    Level::OnCameraGroup group;
    group.assets[0] = 0;  // mouse and keyboard
    group.assets[1] = 1;  // pad
    group.assets[2] = 2;  // a variant never chosen
    level().onCameraGroups.push_back(group);
    std::vector<Level::OnCameraAsset>& assets = level().onCameraAssets;
    PlayerControls& controls = *PlayerControls::instance();
    controls.types[0] = kControlsMouse;
    level_->update();
    EXPECT_EQ(assets[0].state, Level::OnCameraAsset::kAppearing);
    EXPECT_EQ(assets[1].state, Level::OnCameraAsset::kInactive);

    controls.types[0] = kControlsPad;
    level_->update();
    EXPECT_EQ(assets[0].state, Level::OnCameraAsset::kAppearingOnce) << "the mouse's variant leaves";
    EXPECT_TRUE(level().onCameraGroups[0].switching);
    level_->update();
    EXPECT_EQ(assets[1].state, Level::OnCameraAsset::kInactive) << "not before the other has gone";

    assets[0].state = Level::OnCameraAsset::kInactive;
    level_->update();
    EXPECT_EQ(assets[1].state, Level::OnCameraAsset::kAppearing);
    EXPECT_FALSE(level().onCameraGroups[0].switching);

    controls.types[0] = kControlsAimedA;
    assets[1].state = Level::OnCameraAsset::kInactive;
    level_->update();
    EXPECT_EQ(assets[0].state + assets[1].state + assets[2].state, -3) << "no variant for this device";
}

// Effects of the script's own time age only while the rail clock runs; the others always.
TEST_F(LevelTick, TimedEffectsBlendAndEndOnTheirClock) {
    begin();
    addSparks();
    Level::particleDurations() = {Level::measureParticleDuration("sparks", 0.135f)};  // 100 ms
    const Tolm::Matrix34 at;
    const float power[2] = {1.0f, 3.0f}, same[2] = {1.0f, 1.0f}, colour[3] = {1.0f, 1.0f, 1.0f}, zone[3] = {};
    const int always = level().spawnParticleEffect("sparks", at, power, same, same, colour, "", zone);
    const int onClock = level().spawnParticleEffectEx("sparks", at, 100, zone, power, same, same, colour, "");
    tick(6);  // the first tick blends at t = 0
    EXPECT_FLOAT_EQ(level().findEmitterInstance(always)->speedScale, 2.0f);
    EXPECT_FLOAT_EQ(level().findEmitterInstance(onClock)->speedScale, 2.0f);

    level().pathChoiceButton = 1;  // a gesture prompt that has run out holds the clock
    level().pathChoiceTimer = 0.0f;
    tick(5);
    EXPECT_EQ(level().findEmitterInstance(always), nullptr) << "stopped at its end";
    ASSERT_NE(level().findEmitterInstance(onClock), nullptr);
    EXPECT_EQ(level().timedEffects.size(), 1u);
    EXPECT_EQ(level().timedEffects[0].remainingMs, 40);
    level().pathChoiceButton = -1;
    tick(5);
    EXPECT_TRUE(level().timedEffects.empty());
}

TEST_F(LevelTick, ParticleDurationsAreTheLongestEmitterLess35MsAndSaturate) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        float seconds;
        int32_t ms;
    } cases[] = {
        {0.135f, 100}, {0.0f, -35}, {1e30f, kMax - 35}, {-1e30f, kMin}, {std::nanf(""), -35},
    };
    for (const Case& c : cases) EXPECT_EQ(Level::measureParticleDuration("p", c.seconds).durationMs, c.ms) << c.seconds;
}

TEST_F(LevelTick, NodeSoundsLeaveWithTheirSound) {
    begin();
    for (int i = 0; i < 3; ++i) {
        Level::LoopingSound sound;
        sound.handle = audio.play(nullptr, kSoundEffect, 1.0f, true, 1.0f);
        sound.node = {i == 2 ? -1 : 0, 0};  // the last follows no node
        level().loopingSounds.push_back(sound);
    }
    audio.positions.erase(level().loopingSounds[0].handle);
    audio.positions.erase(level().loopingSounds[2].handle);
    tick();
    ASSERT_EQ(level().loopingSounds.size(), 2u) << "only a node-following sound is dropped when it ends";
    EXPECT_EQ(level().loopingSounds[0].node.model, 0);
    EXPECT_EQ(level().loopingSounds[1].node.model, -1);
}

// A handle with its top bit set is a sound like any other: it follows its node while it plays
// and leaves when it ends.
TEST_F(LevelTick, NodeSoundsOfNegativeHandlesFollowTheirNodeAndLeave) {
    begin();
    audio.handlesFrom(static_cast<SoundHandle>(0x80010002u));
    for (int i = 0; i < 2; ++i) {
        Level::LoopingSound sound;
        sound.handle = audio.play(nullptr, kSoundEffect, 1.0f, true, 1.0f);
        ASSERT_LT(sound.handle, 0);
        sound.node = {0, 0};
        level().loopingSounds.push_back(sound);
    }
    const SoundHandle playing = level().loopingSounds[1].handle;
    audio.positions.erase(level().loopingSounds[0].handle);
    tick();
    ASSERT_EQ(level().loopingSounds.size(), 1u) << "the ended one leaves";
    EXPECT_EQ(level().loopingSounds[0].handle, playing);
    EXPECT_EQ(audio.places.count(playing), 1u) << "the playing one is placed at its node";
}

TEST_F(LevelTick, OutOfAmmoVoiceWaitsForAFullClipFirst) {
    activatePlayers({0});
    begin();
    Tolm::Sound_Buffer* voice = reinterpret_cast<Tolm::Sound_Buffer*>(0x40);
    level().sounds.outOfAmmo[0] = voice;
    const auto voices = [&] {
        int n = 0;
        for (const PlayedSound& s : audio.played) n += s.sound == voice && s.category == kSoundVoice ? 1 : 0;
        return n;
    };
    tick(5);
    EXPECT_EQ(voices(), 0) << "no clip has held more than 3 rounds yet";
    combat->clip = 10;
    tick();
    EXPECT_EQ(level().outOfAmmoMs[0], 0);
    combat->clip = 3;
    tick();
    EXPECT_EQ(voices(), 1);
    tick(50);
    EXPECT_EQ(voices(), 1) << "once per empty clip";
    combat->clip = 10;
    tick();
    combat->infinite = true;
    combat->clip = 0;
    tick();
    EXPECT_EQ(voices(), 1) << "an endless clip never runs out";
}

// A level left running for weeks with an empty clip (or an empty player slot, whose clip is never
// full) counts the timer past the int range: the prompt keeps its half-second phase and the
// voice does not come back.
TEST_F(LevelTick, OutOfAmmoTimerKeepsItsPhaseForWeeks) {
    activatePlayers({0});
    begin();
    Tolm::Sound_Buffer* voice = reinterpret_cast<Tolm::Sound_Buffer*>(0x40);
    level().sounds.outOfAmmo[0] = voice;
    combat->clip = 2;
    const int start = 2147483000;  // a whole number of prompt periods
    level().outOfAmmoMs[0] = start;
    tick(100);
    EXPECT_GT(level().outOfAmmoMs[0], 0);
    EXPECT_EQ(level().outOfAmmoMs[0] % 1000, (start % 1000 + 100 * 10) % 1000);
    for (const PlayedSound& s : audio.played) EXPECT_NE(s.sound, voice);
}

TEST_F(LevelTick, CutsceneSkipJumpsOnReturn) {
    begin({endEvent(20.0f, true)});
    level().skipOffered = true;
    level().skipTarget = 3.0f;
    tick(2);
    EXPECT_TRUE(level().skipOffered);
    queueKey(Tolm::VKey::kReturn, true);
    tick();
    queueKey(Tolm::VKey::kReturn, false);
    EXPECT_FALSE(level().skipOffered);
    EXPECT_NEAR(level().levelClock, 3.01f, 1e-4f);
    EXPECT_EQ(level().nextEvent, 0u) << "the end at 20 s is still to come";
    EXPECT_FALSE(level().finished);
}

// The skip taken in the tick whose fade ended the run brings no skipped event to the ended
// level: a checkpoint of it would come back on a retry as a run that nothing ends, and
// enemies would rise on the screen after it.
TEST_F(LevelTick, ASkipInTheTickTheRunEndsRunsNoSkippedEvent) {
    LevelScriptEvent spawn(2.0f, Level::kEventSpawn, 0);
    std::snprintf(spawn.spawn.name, sizeof spawn.spawn.name, "late");
    begin({LevelScriptEvent(1.0f, Level::kEventCheckPoint, 0), spawn, endEvent(20.0f, true)});
    level().skipOffered = true;
    level().skipTarget = 10.0f;
    level().fadeActive = level().endAfterFade = true;
    level().fadeValue = 0.99f;
    level().fadeStep = 0.02f;
    queueKey(Tolm::VKey::kReturn, true);
    tick();
    queueKey(Tolm::VKey::kReturn, false);
    EXPECT_TRUE(level().finished);
    EXPECT_EQ(level().result, kResultDefeat);
    EXPECT_FALSE(level().checkpointSaved());
    EXPECT_TRUE(combat->activated.empty());
}

TEST_F(LevelTick, CheckPointLabelShowsForFiveSeconds) {
    begin();
    level().checkpointLabelMs = 5000;
    tick();
    EXPECT_EQ(hud.labels[u"LABEL_CheckPoint"], u"NULL") << "the localised text (none loaded here)";
    tick(498);
    EXPECT_FALSE(hud.labels[u"LABEL_CheckPoint"].empty());
    tick();
    EXPECT_TRUE(hud.labels[u"LABEL_CheckPoint"].empty());
    EXPECT_EQ(level().checkpointLabelMs, 0);
}

TEST_F(LevelTick, KillCameraAndCannotKillFadeToTheirEnds) {
    struct Case {
        const char* name;
        bool cannotKill;
        const char16_t* result;
        int minTicks, maxTicks;
    } cases[] = {{"kill camera", false, kResultDefeat, 55, 59}, {"cannot kill", true, kResultCannotKillDefeat, 83, 85}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        if (c.cannotKill) {
            level().awardBonus("CANNOT_KILL", 0, u"");
        } else {
            level().killCamActive = true;
            level().killCamEnd = 0.05f;
            level().state = Level::RunState::KillCamera;
        }
        const float clock = level().levelClock;
        int ended = 0;
        for (int t = 1; t <= 200 && ended == 0; ++t) {
            tick();
            if (level().finished) ended = t;
        }
        EXPECT_GE(ended, c.minTicks);
        EXPECT_LE(ended, c.maxTicks);
        EXPECT_EQ(level().result, c.result);
        EXPECT_FALSE(level().invulnerable);
        if (c.cannotKill) {
            EXPECT_EQ(level().levelClock, clock) << "the cannot-kill fade stands the clock still";
        }
        level().finished = false;
    }
}

// The kill camera's fade has closed when the last player falls in the same tick, so the next
// tick ends the run twice: once for the kill camera, once for the fade of the fall. The run ends
// once, and the points of a bonus still flying reach the score once.
TEST_F(LevelTick, TheKillCameraAndTheFadeOfAFallEndTheRunOnce) {
    activatePlayers({0});
    begin();
    level().killCamActive = true;
    level().killCamEnd = 0.0f;
    level().state = Level::RunState::KillCamera;
    level().fadeValue = 1.0f;
    level().fadeActive = level().endAfterFade = true;
    Level::BonusEntry flying;
    flying.points = 100;
    flying.timeMs = 100000;
    level().bonusEntries[0].push_back(flying);
    PlayerInfo& player = GameState::instance()->players[0];
    player.mission.score = 0;
    tick();
    EXPECT_TRUE(level().finished);
    EXPECT_EQ(level().result, kResultDefeat);
    EXPECT_EQ(player.mission.score, 100);
    level().finished = false;
}

// The death camera and the hit camera end when their models' frames are played. A model whose
// frame rate is 0, below 0 or not a number never plays them: the level stayed in its death
// camera, never ending, and the hit camera shook for good. Such a camera ends at once.
TEST_F(LevelTick, SpecialCamerasEndWhateverTheirModelsFrameRate) {
    struct Case {
        float fps;
        int minTicks, maxTicks;
    } cases[] = {
        {30.0f, 20, 30},  // 10 frames: a third of a second, less the tenth the camera is ahead
        {0.0f, 1, 1},
        {-30.0f, 1, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        MapTest::ModelRecipe recipe;
        recipe.fps = c.fps;
        recipe.frames = 10.0f;
        MapTest::TestModel model(recipe);
        begin();
        level().deathModel = level().hitModel = &model.object;
        level().deathCamActive = level().hitCamActive = true;
        level().deathCamTime = level().hitCamTime = 0.0f;
        int deathEnded = 0, hitEnded = 0;
        for (int t = 1; t <= 200 && (deathEnded == 0 || hitEnded == 0); ++t) {
            tick();
            if (deathEnded == 0 && level().finished) deathEnded = t;
            if (hitEnded == 0 && !level().hitCamActive) hitEnded = t;
        }
        EXPECT_GE(deathEnded, c.minTicks);
        EXPECT_LE(deathEnded, c.maxTicks);
        EXPECT_GE(hitEnded, c.minTicks);
        EXPECT_LE(hitEnded, c.maxTicks + 4);
        level().deathModel = level().hitModel = nullptr;
        level().deathCamActive = level().hitCamActive = false;
        level().finished = false;
    }
}

TEST_F(LevelTick, EscapePausesAndAnEndAnswerLeaves) {
    struct Case {
        const char* name;
        const char16_t* answer;
        bool ends;
    } cases[] = {{"back to the game", u"", false}, {"left the mission", kResultEnd, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        audio.pauses.clear();
        menus.fades.clear();
        menus.answer = c.answer;
        queueKey(Tolm::VKey::kEscape, true);
        tick();
        queueKey(Tolm::VKey::kEscape, false);
        const std::vector<std::pair<int, bool>> paused{{15, true}, {15, false}};
        EXPECT_EQ(audio.pauses, paused);
        EXPECT_FALSE(level().pointerFrozen);
        EXPECT_EQ(level().finished, c.ends);
        if (c.ends) {
            EXPECT_EQ(level().result, kResultEnd);
            EXPECT_EQ(menus.fades, std::vector<int>{-500});
        }
        tick();
        EXPECT_EQ(audio.pauses.size(), 2u) << "a key held down pauses once";
        level().finished = false;
    }
}

// A level that ends in a tick in which the pause is also pressed keeps its result: no menu
// opens over the ended run, so leaving from it cannot turn a won mission into a left one.
TEST_F(LevelTick, PauseInTheTickTheLevelEndsOpensNothing) {
    struct Case {
        const char* name;
        void (*arrange)(Level::Level&);
        const char16_t* result;
    } cases[] = {
        {"the end countdown's victory",
         [](Level::Level& l) {
             l.endCountdown = 0.005f;
             l.endVictory = true;
         },
         kResultVictory},
        {"the fade after the last player fell",
         [](Level::Level& l) {
             l.fadeActive = l.endAfterFade = true;
             l.fadeStep = 0.02f;
             l.fadeValue = 0.99f;
         },
         kResultDefeat},
        {"the cannot-kill fade",
         [](Level::Level& l) {
             l.awardBonus("CANNOT_KILL", 0, u"");
             l.fadeValue = 0.999f;
         },
         kResultCannotKillDefeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        menus.optionsShown = 0;
        menus.fades.clear();
        menus.answer = kResultEnd;
        c.arrange(level());
        queueKey(Tolm::VKey::kEscape, true);
        tick();
        queueKey(Tolm::VKey::kEscape, false);
        Tolm::drainInputEvents(~uint64_t{0});
        PlayerControls::instance()->poll();
        EXPECT_TRUE(level().finished);
        EXPECT_EQ(level().result, c.result);
        EXPECT_EQ(menus.optionsShown, 0);
        EXPECT_TRUE(menus.fades.empty());
        level().finished = false;
        level().setSlowMotion(false);
    }
}

// Once every player is out (the death camera or the fade that ends the run), or the run is
// lost to the kill camera or the cannot-kill fade, a victory the script brings meanwhile does
// not win the mission: the run ends as lost.
TEST_F(LevelTick, AVictoryDuringALostRunsEndDoesNotWin) {
    MapTest::ModelRecipe recipe;
    recipe.fps = 10.0f;
    recipe.frames = 10.0f;  // one second of death camera
    MapTest::TestModel model(recipe);
    struct Case {
        const char* name;
        bool scriptedEnd;  // the script's END_LEVEL, else its countdown to victory
        void (*arrange)(Level::Level&, Tolm::Object*);
        const char16_t* result;
    } cases[] = {
        {"the death camera, then END_LEVEL", true,
         [](Level::Level& l, Tolm::Object* death) {
             l.deathModel = death;
             l.deathCamActive = true;
         },
         kResultDefeat},
        {"the fade after the last player fell, then END_LEVEL", true,
         [](Level::Level& l, Tolm::Object*) {
             l.fadeActive = l.endAfterFade = true;
             l.fadeStep = 0.02f;
         },
         kResultDefeat},
        {"the fade after the last player fell, then the countdown", false,
         [](Level::Level& l, Tolm::Object*) {
             l.fadeActive = l.endAfterFade = true;
             l.fadeStep = 0.02f;
         },
         kResultDefeat},
        {"the kill camera, then the countdown", false,
         [](Level::Level& l, Tolm::Object*) {
             l.killCamActive = true;
             l.killCamEnd = 0.05f;
             l.state = Level::RunState::KillCamera;
         },
         kResultDefeat},
        {"the cannot-kill fade, then the countdown", false,
         [](Level::Level& l, Tolm::Object*) { l.awardBonus("CANNOT_KILL", 0, u""); }, kResultCannotKillDefeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.scriptedEnd ? std::vector<LevelScriptEvent>{endEvent(0.1f, true)} : std::vector<LevelScriptEvent>{});
        if (!c.scriptedEnd) {
            level().endCountdown = 0.1f;
            level().endVictory = true;
        }
        c.arrange(level(), &model.object);
        for (int t = 1; t <= 300 && !level().finished; ++t) tick();
        EXPECT_TRUE(level().finished);
        EXPECT_EQ(level().result, c.result);
        level().finished = false;
        level().deathModel = nullptr;
        level().setSlowMotion(false);
    }
}

// A script that fades after the hero died (its KILL_HERO, or the last player's fall) must not
// take the defeat's fade away: the run ends lost, with or without a later END_LEVEL, and never
// runs on with the hero dead.
TEST_F(LevelTick, AScriptFadeAfterTheHerosDeathStillEndsInDefeat) {
    MapTest::ModelRecipe recipe;
    recipe.fps = 10.0f;
    recipe.frames = 10.0f;  // one second of death camera
    MapTest::TestModel model(recipe);
    const auto fade = [](float time, bool out, float seconds) {
        LevelScriptEvent e(time, Level::kEventFade, 0);
        e.fade.fadeOut = out ? 1 : 0;
        e.fade.duration = seconds;
        return e;
    };
    LevelScriptEvent killHero(0.0f, Level::kEventKillHero, 0);
    std::snprintf(killHero.name.name, sizeof killHero.name.name, "g1");
    enum Death { kKillHero, kFall };
    struct Case {
        const char* name;
        Death death;
        bool deathCamera;
        LevelScriptEvent fade;
        bool laterEnd;
    } cases[] = {
        {"KILL_HERO, FADE_IN", kKillHero, false, fade(0.2f, false, 0.5f), false},
        {"KILL_HERO, FADE_IN, END_LEVEL", kKillHero, false, fade(0.2f, false, 0.5f), true},
        {"KILL_HERO, a FADE_IN at once, END_LEVEL", kKillHero, false, fade(0.2f, false, 0.0f), true},
        {"KILL_HERO, a slow FADE_OUT", kKillHero, false, fade(0.2f, true, 3.0f), false},
        {"KILL_HERO with the death camera, FADE_IN, END_LEVEL", kKillHero, true, fade(0.2f, false, 0.5f), true},
        {"the last player falls, FADE_IN", kFall, false, fade(0.2f, false, 0.5f), false},
        {"the last player falls, FADE_IN, END_LEVEL", kFall, false, fade(0.2f, false, 0.5f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LevelScriptEvent> script;
        if (c.death == kKillHero) script.push_back(killHero);
        script.push_back(c.fade);
        if (c.laterEnd) script.push_back(endEvent(2.0f, true));
        combat->stageHolders = {"g1"};
        combat->deathCamera = c.deathCamera;
        GameState::instance()->players[0].damage = 0;
        begin(script);
        level().deathModel = &model.object;
        if (c.death == kFall) level().playerHurt(0, -1, true);
        ASSERT_TRUE(level().defeatUnderway());
        int ticks = 0;
        while (ticks < 100000 && !level().finished) {
            tick();
            ++ticks;
        }
        EXPECT_TRUE(level().finished) << "still running after " << ticks << " ticks";
        EXPECT_EQ(level().result, kResultDefeat);
        level().finished = false;
        level().deathModel = nullptr;
    }
}

TEST_F(LevelTick, MainPlayerChangeLeavesAtOnce) {
    begin();
    GameState::instance()->mainPlayerChanged = 1;
    const int stops = audio.stops;
    tick();
    EXPECT_TRUE(level().finished);
    EXPECT_EQ(level().result, kResultMainPlayerChanged);
    EXPECT_EQ(GameState::instance()->mainPlayerChanged, 1) << "the main menu clears it";
    EXPECT_EQ(level().timeSinceStart, 0.0f) << "nothing else ran";
    EXPECT_EQ(combat->count("update"), 0);
    EXPECT_EQ(audio.stops, stops + 1);
}

TEST_F(LevelTick, FirstFrameFadesIn) {
    begin();
    level().frameUpdate();
    level().frameUpdate();
    EXPECT_EQ(menus.fades, std::vector<int>{500});
}

TEST_F(LevelTick, PlayRunsTheTickOnTheLoopClockToTheEnd) {
    begin({endEvent(0.5f, true)});
    EXPECT_EQ(level().play(false, nullptr), kResultVictory);
    EXPECT_NEAR(level().levelClock, 0.5f, 0.011f) << "the first tick at or past the event's time";
    EXPECT_GT(combat->count("update"), 40);
}

}  // namespace
}  // namespace LevelTest
