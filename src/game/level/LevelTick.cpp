// The level's fixed 10 ms tick and its per-frame update: the special cameras, challenges,
// fades and timers, the state's own work (stage, rail, kill camera, ended, cannot-kill fade),
// the camera, the combat, the effects, the sounds that follow nodes, the players' overlays,
// the pause, and the HUD's pulse and blink.
#include <cmath>

#include "audio/manager/SoundCategory.h"
#include "engine/math/PositiveFinite.h"
#include "engine/math/SaturatingInt.h"
#include "game/level/Level.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "scene/object/Object.h"

namespace Level {

namespace {

// Seconds in one update. The millisecond counters below step by 10 for the same tick, so the two
// have to change together.
constexpr float kTick = 0.01f;
// 6.2831853 / 0.017951958 is 350, so one full turn of the bob takes 350 ticks, or 3.5 seconds.
constexpr float kBobStep = 0.017951958f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kPulseLimit = 0.07f;
constexpr int kPauseCategories = kSoundEffect | kSoundMusic | kSoundVoice | kSoundAmbient;

// Pressed in this poll and not in the previous one.
bool pressed(int player, int button) {
    return PlayerControls::instance()->pressedNow(player, button);
}

float frames(Tolm::Object* model) { return model != nullptr ? model->frameCount() : 0.0f; }
float rate(Tolm::Object* model) { return model != nullptr ? model->fps() : 0.0f; }

// Whether a camera model's frames are played after the seconds. A model whose frame rate is
// not positive and finite (0, below 0 or NaN from its file) never gets through them, and the
// camera would hold for ever; it counts as played, as no model at all does.
bool played(Tolm::Object* model, float seconds) {
    // Seconds times frames per second gives the frame reached: 60 frames at 30 fps count as played
    // from 2 seconds on. A null model has rate 0 and leaves through the next line.
    const float r = rate(model);
    if (!Tolm::positiveFinite(r)) return true;
    return frames(model) <= r * seconds;
}

}  // namespace

// Hands out a reference to one flag for the whole process, so a caller can set it as well as read
// it. It is not a field of LevelState, so assigning a checkpoint's copy back leaves it as it is.
// While it is true, tickCover takes no cover buttons and the blend runs back to 0.
bool& coverBroken() {
    static bool broken = false;
    return broken;
}

void Level::finishWith(const Tolm::WString& text) {
    setParticleDensity(1.0f);
    audio->stopCategories(kSoundAllCategories);
    finish(text);
}

// The flag is cleared before the fade starts, so the 500 ms fade-in comes once for each time
// firstFrame is set.
void Level::frameUpdate() {
    if (!firstFrame) return;
    firstFrame = false;
    menus->fadeIn(this, 500);
}

// One tick, in an order that matters. The special cameras and challenges come first because they
// can start a fade, which the block after them moves in the same tick. The state's work advances
// levelClock before updateCamera reads it, and combat then gets the finished camera. Once the run
// has left the level or a script event has cut the tick short, the function returns at once.
void Level::update() {
    GameState& game = *GameState::instance();
    // The main menu clears the flag; the level only leaves.
    if (game.mainPlayerChanged != 0) {
        finishWith(kResultMainPlayerChanged);
        return;
    }
    tickSpecialCameras();
    tickChallenges();
    if (fadeActive) {
        // The sign of fadeStep gives the direction: up ends at 1, down ends at 0. At 0.02 a fade
        // from 0 takes about 50 ticks, half a second. The value is clamped to exactly 1 because
        // tickSpecialCameras tests for that in the next tick.
        fadeValue += fadeStep;
        if (fadeValue >= 1.0f) {
            fadeValue = 1.0f;
            fadeActive = false;
            // Not when the kill camera ended the run in this tick already: a second end would
            // book the bonuses still flying again.
            if (endAfterFade && state != RunState::Ended) endLevel(false, false);
        } else if (fadeValue <= 0.0f) {
            fadeValue = 0.0f;
            fadeActive = false;
        }
    }
    tickTimers();

    // Set by tickRail in ticks where the rail clock moves. tickEffects uses it to hold timed
    // effects during stages and waiting prompts, except those with countsAlways.
    bool clockRan = false;
    // In edit mode, holding P stops the bob, the end countdown and the state's work, and with them
    // the clock; the rest of the tick goes on.
    if (!(editMode && Tolm::keyDown('P') != 0)) {
        // The bob starts when a path choice waits with its timer run out. Once past its first step
        // it goes on to the end of the turn even if the prompt has gone: the wrap leaves at most
        // about one step, which the else branch sets to 0. Stopping it midway would make the
        // camera jump, as updateCamera adds its sine.
        if ((pathChoiceTimer <= 0.0f && pathChoiceButton != -1) || std::fabs(bobAngle) > kBobStep)
            bobAngle += kBobStep;
        else
            bobAngle = 0.0f;
        if (bobAngle > kTwoPi) bobAngle -= kTwoPi;
        if (state != RunState::Ended) {
            // At one tick exactly it ends too: one more step would bring it to 0, which no
            // longer counts as running, and the level would never end. Steps of 0.01 land there
            // from 0.05 or 0.17, for instance. A victory waits while the run is being lost; the
            // lost end comes first.
            if (endCountdown > 0.0f && endCountdown <= kTick) {
                // While a defeat holds a victory back, endCountdown keeps its value, so the same
                // question is asked again in the next tick.
                if (!(endVictory && defeatUnderway())) endLevel(endVictory, false);
            } else if (endCountdown > 0.0f) {
                endCountdown -= kTick;
            }
        }
        // False means a script event returned 2 in tickRail. Nothing after this point, from the
        // camera to the pause menu, runs in that tick.
        if (!tickState(clockRan)) return;
    }

    for (OnCameraAsset& asset : onCameraAssets) asset.update();
    // A new indicator starts at 2.0 and loses 0.04 a tick, so it lasts about 50 ticks, half a
    // second. A finished one is overwritten by the last, and i stays put so that the moved entry
    // is counted down too; the order is not kept.
    for (size_t i = 0; i < damageIndicators.size();) {
        damageIndicators[i].time -= 0.04f;
        if (damageIndicators[i].time > 0.0f) {
            ++i;
            continue;
        }
        damageIndicators[i] = damageIndicators.back();
        damageIndicators.pop_back();
    }
    // The two vectors are parallel, so both must drop the same index in the same way or the splats
    // would take each other's times. A time of 1.0 lasts about 125 ticks, 1.25 seconds.
    for (size_t i = 0; i < bloodSplatTimes.size() && i < bloodSplats.size();) {
        bloodSplatTimes[i] -= 0.008f;
        if (bloodSplatTimes[i] > 0.0f) {
            ++i;
            continue;
        }
        bloodSplatTimes[i] = bloodSplatTimes.back();
        bloodSplatTimes.pop_back();
        bloodSplats[i] = bloodSplats.back();
        bloodSplats.pop_back();
    }
    for (MuzzleFlash& flash : muzzleFlash) flash.timeMs = flash.timeMs > 10 ? flash.timeMs - 10 : 0;
    // The same condition under which tickRail moves the clock: the delays stand still during a
    // stage and while a prompt holds the run.
    if (state == RunState::Rail && (pathChoiceButton == -1 || pathChoiceTimer > 0.0f)) {
        for (size_t i = 0; i < pendingSpawnResets.size();) {
            // An entry is due below 0, not at 0. It is erased in place, so resets that fall due in
            // the same tick run in the order they were added.
            pendingSpawnResets[i].ms = Tolm::oneTickLess(pendingSpawnResets[i].ms);
            if (pendingSpawnResets[i].ms >= 0) {
                ++i;
                continue;
            }
            if (combat) combat->resetSpawnsByName(pendingSpawnResets[i].spawn);
            pendingSpawnResets.erase(pendingSpawnResets.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    updateCamera();
    applyCamera(camera);
    if (combat) {
        // Turns the clock's seconds into a frame of the camera model: 2.5 seconds at 30 fps is
        // frame 75. Without a camera model it is 0.
        const float railFrame = cameraModel >= 0 ? map.modelFrameRate(cameraModel) * levelClock : 0.0f;
        combat->update(*this, camera, railFrame);
    }

    for (int p = 0; p < kPlayers; ++p) {
        const bool overheated = game.players[p].overheated != 0;
        if (combat && combat->ammoInClip(p) > 3 && !overheated) {
            outOfAmmoMs[p] = 0;
            continue;
        }
        // 0 marks the first tick of a shortage, that is, three rounds or fewer in the clip, so the
        // voice plays once. The wrap below goes from 2000 back to 1000 and not to 0, which keeps
        // the voice from repeating until a fuller clip resets the timer.
        if (outOfAmmoMs[p] == 0 && !overheated && !(combat && combat->infiniteClips(p)))
            audio->play(sounds.outOfAmmo[p == 0 ? 0 : 1], kSoundVoice, 1.0f, false, 1.0f);
        // The prompt reads only the phase within 1,000 ms and the voice only 0: past the first
        // period the timer stays within the second, so weeks of it never pass the int range.
        outOfAmmoMs[p] += 10;
        if (outOfAmmoMs[p] >= 2000) outOfAmmoMs[p] = 1000 + outOfAmmoMs[p] % 1000;
    }

    tickEffects(clockRan);
    // Particles move once in particleInterval ticks, by the time of all of them: with 3, every
    // third tick steps 0.03 seconds. Their speed stays the same whatever the interval is.
    if (++particleTicks >= particleInterval) {
        particles.update(static_cast<float>(particleInterval) * kTick);
        particleTicks = 0;
    }
    if (voiceCooldownMs > 0) voiceCooldownMs = static_cast<int16_t>(voiceCooldownMs - 10);
    tickLoopingSounds();

    pointerFrozen = true;
    if (map.sequenced) {
        // A 1 marks a player in addExcepPlayers, the same players whom the cover buttons and the
        // challenge penalties pass over.
        uint8_t mask[kPlayers];
        for (int p = 0; p < kPlayers; ++p) mask[p] = addExcepPlayers[p] ? 1 : 0;
        game.updatePlayersMasked(this, mask, 0, false);
    } else {
        game.updatePlayers(this);
    }
    pointerFrozen = false;
    hud->updateAll();
    if (freeCam) freeCamera.update();
    tickOnCameraGroups();
    // A run that ended in this tick (a fade, a countdown, a camera) opens no menu over its end:
    // leaving from it would turn the result into "END", and a won mission would be lost.
    if (!editMode && !finished && !tickPause()) return;

    // pulseStep holds the direction and is negated at either end, so pulse swings between 0 and
    // 0.07.
    pulse += pulseStep;
    if (pulse >= kPulseLimit || pulse <= 0.0f) pulseStep = -pulseStep;
    // The comparison is strict, so the lit phase lasts 41 ticks (410 ms) and the dark one 31 ticks
    // (310 ms).
    blinkMs += 10;
    if (blinkMs > (hudBlink ? 400 : 300)) {
        blinkMs = 0;
        hudBlink = !hudBlink;
    }
}

// The kill camera goes before the death camera: while killCamActive is set, the death camera's
// time stands still.
void Level::tickSpecialCameras() {
    if (killCamActive) {
        if (levelClock >= killCamEnd) {
            fadeActive = true;
            fadeStep = 0.02f;
            // The fade itself is moved in update. When it has reached 1 there, this ends the run
            // in the following tick.
            if (fadeValue >= 1.0f) endLevel(false, false);
        }
    } else if (deathCamActive) {
        // The extra 0.1 ends the death camera shortly before its last frame: a model of 60 frames
        // at 30 fps ends at about 1.9 seconds instead of 2.
        if (played(deathModel, deathCamTime + 0.1f)) {
            // The defeat takes the path of a scripted level end, with no delay and no victory.
            LevelScriptEvent end(levelClock, kEventEndLevel, 0);
            end.end.delay = 0.0f;
            end.end.victory = 0;
            (void)runScriptEvent(end);
        } else {
            deathCamTime += kTick;
        }
    }
}

// Both challenges share challengeCountdown, which loses one tick even when both are active. Each
// outcome sets challengeWon and starts the 5 seconds of challengeResultTime, which run down at the
// end of this method.
void Level::tickChallenges() {
    GameState& game = *GameState::instance();
    if (demolitionActive || stageCountdownActive) challengeCountdown -= kTick;
    if (demolitionActive) {
        // The target is tested before the time, so damage that reaches it in the last tick still
        // wins.
        if (demolitionTarget <= demolitionDamage) {
            challengeResultTime = 5.0f;
            demolitionActive = false;
            challengeWon = true;
        } else if (challengeCountdown <= 0.0f) {
            demolitionActive = false;
            challengeResultTime = 5.0f;
            challengeWon = false;
            if (demolitionPenalty > 0.0f)
                for (int p = 0; p < kPlayers; ++p)
                    if (game.players[p].active && !addExcepPlayers[p])
                        playerHurt(p, Tolm::saturatingInt(demolitionPenalty), true);
        }
    }
    if (stageCountdownActive) {
        // Here the time is tested first: a stage left in the very tick the countdown runs out
        // still counts as lost.
        if (challengeCountdown <= 0.0f) {
            challengeResultTime = 5.0f;
            stageCountdownActive = false;
            challengeWon = false;
            for (int p = 0; p < kPlayers; ++p)
                if (game.players[p].active && !addExcepPlayers[p])
                    playerHurt(p, game.players[p].profile.maxHealth(), true);
            // Without a death camera the defeat is shown by a fade of about half a second, and
            // endAfterFade makes update end the run when it is full. A death camera still playing
            // is switched off so that it does not end the run as well.
            if (!stageCountdownDeathCam) {
                fadeStep = 0.02f;
                deathCamActive = false;
                deathCamTime = 0.0f;
                fadeActive = true;
                endAfterFade = true;
                if (combat) combat->coverAll(true, 0.5f);
            }
        } else if (state == RunState::Rail) {
            // Being on the rails again means tickStage has left the stage in time, which is what
            // wins this challenge.
            challengeResultTime = 5.0f;
            stageCountdownActive = false;
            challengeWon = true;
        }
    }
    if (challengeResultTime > 0.0f) challengeResultTime -= kTick;
}

void Level::tickTimers() {
    GameState& game = *GameState::instance();
    warningCooldownMs = warningCooldownMs - 10 < 1 ? 0 : warningCooldownMs - 10;
    for (BonusDef& def : bonusDefs()) def.cooldownMs = def.cooldownMs - 10 < 1 ? 0 : def.cooldownMs - 10;
    if (combat) combat->updateQuickTimeEvent(levelClock);
    filmText.update(10);
    updateBonusPopups();

    if (skipOffered) {
        // The offer lapses when the clock reaches the target without a skip.
        if (levelClock >= skipTarget) skipOffered = false;
        if (pressed(-2, kButtonSkip)) {
            replayScriptEvents(skipTarget);
            skipOffered = false;
        }
    }
    for (int p = 0; p < kPlayers; ++p) {
        healthHighlightMs[p] = healthHighlightMs[p] > 10 ? healthHighlightMs[p] - 10 : 0;
        ammoHighlightMs[p] = ammoHighlightMs[p] > 10 ? ammoHighlightMs[p] - 10 : 0;
        grenadeHighlightMs[p] = grenadeHighlightMs[p] > 10 ? grenadeHighlightMs[p] - 10 : 0;
    }
    // Milliseconds are gathered here and booked as whole seconds: 990 + 10 gives 1000, which
    // leaves 0 and adds one second to each active player's mission time.
    playTimeMs += 10;
    if (playTimeMs > 999) {
        playTimeMs -= 1000;
        for (PlayerInfo& p : game.players)
            if (p.active) p.mission.timeSeconds += 1;
    }
    map.tick();
    if (combat) combat->animateCollisionWorld(levelClock);
    // A subtitle has no timer of its own; it goes when its voice stops playing.
    if (subtitleActive && !audio->isPlaying(subtitleVoice)) {
        subtitleActive = false;
        subtitle.clear();
    }
    checkpointLabelMs -= 10;
    if (checkpointLabelMs > 0) {
        hud->setLabelText(u"LABEL_CheckPoint", Tolm::localisation.text(u"CHECK POINT"), 1, 0, true);
    } else {
        // Held at 0, since the subtraction above runs in every tick and would otherwise carry the
        // value ever further below 0.
        checkpointLabelMs = 0;
        hud->setLabelText(u"LABEL_CheckPoint", Tolm::WString(), 1, 1, true);
    }
    timeSinceStart += kTick;
}

// Gives false when tickRail does, which stops the whole tick; the other states give true.
bool Level::tickState(bool& clockRan) {
    switch (state) {
    case RunState::Stage: tickStage(); return true;
    case RunState::Rail: return tickRail(clockRan);
    case RunState::KillCamera:
    // The clock has to run on here: tickSpecialCameras compares it with killCamEnd, and the kill
    // camera would not end if it stood still.
    case RunState::Ended: levelClock += kTick; return true;
    case RunState::CannotKillFade:
        // This state moves fadeValue itself, without fadeActive. If fadeActive were set as well,
        // update would move the value a second time in each tick.
        fadeValue += fadeStep;
        if (fadeValue >= 1.0f) {
            setSlowMotion(false);
            invulnerable = false;
            endLevel(false, true);
        }
        return true;
    default: return true;
    }
}

// Any player in play can take cover for all. The first side found, by player and then by side, is
// kept in coverSide, and the other sides are ignored until the blend is back at 0. At 0.04 a tick
// the blend takes about 25 ticks, the same 0.25 seconds that setWeaponCover is given.
void Level::tickCover() {
    const GameState& game = *GameState::instance();
    const PlayerControls& controls = *PlayerControls::instance();
    const int sideBefore = coverSide;
    bool down = false, held = false;
    if (!coverBroken()) {
        for (int p = 0; p < kPlayers; ++p) {
            if (!game.players[p].active || addExcepPlayers[p]) continue;
            for (int s = 0; s < 3; ++s) {
                // A side without a camera name cannot be used in this stage.
                if (coverCameras[s].empty() || (coverSide != -1 && coverSide != s)) continue;
                // The three cover buttons must follow each other in the enum, in the order of
                // coverCameras.
                if (controls.isDown(p, kButtonCoverLeft + s)) {
                    coverSide = s;
                    down = true;
                }
                if (controls.wasDown(p, kButtonCoverLeft + s)) held = true;
            }
        }
    }
    const float blendBefore = coverBlend;
    if (down) {
        // Sent on a new press or a change of side and not in each tick of a held button; the
        // branch below sends the release once in the same way.
        if (!weaponCoverLocked && combat && (!held || coverSide != sideBefore)) combat->setWeaponCover(true, 0.25f);
        coverBlend = coverBlend + 0.04f > 1.0f ? 1.0f : coverBlend + 0.04f;
    } else {
        if (!weaponCoverLocked && combat && held) combat->setWeaponCover(false, 0.25f);
        coverBlend -= 0.04f;
        if (coverBlend < 0.0f) {
            coverBlend = 0.0f;
            coverSide = -1;
            // Out of cover this branch is taken in each tick. Asking for a blend above 0
            // beforehand limits the pause in enemy fire to the tick in which cover ends; otherwise
            // it would be renewed without end.
            if (blendBefore > 0.0f && combat) combat->holdEnemyFire(500);
        }
    }
    if (!combat) return;
    // Cover from the sides needs a stage without cross cover.
    const bool sideTakesPart = coverSide == 1 || (coverSide >= 0 && !crossCover);
    if (coverBlend > 0.0f && coverBlend < 1.0f) {
        if (sideTakesPart) combat->markCoveredFrom(coverSide);
    } else if (coverBlend <= 0.0f) {
        combat->clearCovered();
    } else if (sideTakesPart) {
        combat->resetAccuracyOutsideCover();
    }
}

// Runs the clock in a loop between stageLoopStart and stageLoopEnd. Time running out does not
// leave the stage by itself: outside edit mode the run goes back to the rails when combat is no
// longer busy, the hold time is used up, nobody is in cover and the loop has just restarted.
void Level::tickStage() {
    if (!coverCameras[0].empty() || !coverCameras[1].empty() || !coverCameras[2].empty()) tickCover();
    stageTimeMs = Tolm::oneTickLess(stageTimeMs);
    levelClock += kTick;
    // The start is assigned, not reached by subtracting the span, so the equality test further
    // down holds exactly in the tick of the restart.
    if (levelClock > stageLoopEnd) levelClock = stageLoopStart;
    const bool busy = combat && combat->isStageBusy();
    // The hold time counts down only while combat is not busy, so it is a wait after the fighting.
    if (stageHoldMs > 0 && !busy) stageHoldMs -= 10;
    const auto leave = [this] {
        stageTimeMs = stageHoldMs = 0;
        state = RunState::Rail;
        for (std::string& c : coverCameras) c.clear();
        // The rails go on from the end of the looped span, so it is not played once more.
        levelClock = stageLoopEnd;
    };
    if (!editMode) {
        if (stageTimeMs < 1 && combat) combat->endStage(stageKey);
        // Only at the moment the loop restarts, so that the camera leaves from the loop's start.
        if (coverBlend <= 0.0f && !busy && levelClock == stageLoopStart && stageHoldMs < 1) leave();
    } else if (stageTimeMs < 1) {
        if (combat) {
            combat->endStage(stageKey);
            combat->resetStageSpawns(stageKey);
        }
        leave();
    }
    Tolm::Object* loopModel = coverSide == -1 ? allCamerasModel : loopCoverModel;
    loopCameraTime += kTick;
    // Starts the loop camera again when its frames are through; without a model the time stays at
    // 0.
    if (played(loopModel, loopCameraTime)) loopCameraTime = 0.0f;
}

bool Level::tickRail(bool& clockRan) {
    const GameState& game = *GameState::instance();
    PlayerControls& controls = *PlayerControls::instance();
    // With a choice pending, a positive pathChoiceTimer is the time the clock still runs. After
    // that the clock stands until a button clears the prompt or, with a pathDefaultTime of 0 or
    // more, the default is taken.
    if (pathChoiceButton == -1 || pathChoiceTimer > 0.0f) {
        levelClock += kTick;
        clockRan = true;
        const std::vector<LevelScriptEvent>& events = scriptEvents();
        // All events due by now run in this tick, in list order. The list has to be sorted by
        // time, because a later event in front holds back those behind it.
        while (nextEvent < events.size() && events[nextEvent].time <= levelClock) {
            const LevelScriptEvent event = events[nextEvent];
            const int result = runScriptEvent(event);
            // Stepped before the result is looked at, so an event that stops the loop or the tick
            // is not run again. After a result of 1, the other events due wait for the next tick.
            ++nextEvent;
            if (result == 2) return false;
            if (result == 1) break;
        }
    }
    const auto clearPrompt = [this] {
        pathChoiceTimer = 0.0f;
        pathChoiceButton = -1;
    };
    if (pathChoiceButton != -1) {
        pathChoiceTimer -= kTick;
        for (int p = 0; p < kPlayers; ++p) {
            if (!game.players[p].active || controls.deviceType(p) != kControlsPad ||
                isValidControllerId(controls.deviceBinding(p).device))
                continue;
            // A pad player without a valid controller does not keep the run waiting: the prompt
            // goes and the default, if there is one, is taken without the failure below.
            clearPrompt();
            if (pathDefaultTime >= 0.0f) jumpToTime(pathDefaultTime);
        }
    }
    // Strictly below 0, because clearPrompt leaves the timer at 0 and a cleared prompt must not
    // time out. The test stands before the buttons, so a press in this very tick comes too late.
    if (pathDefaultTime >= 0.0f && pathChoiceTimer < 0.0f) {
        jumpToTime(pathDefaultTime);
        clearPrompt();
        if (qteResult != 0) {
            // The mode stays 0 without combat, and then nothing follows. Mode 1 hurts the player
            // when its value is above 0; mode 2 starts the kill camera, whose end
            // tickSpecialCameras watches.
            int failMode = 0, failValue = 0;
            if (combat) combat->quickTimeFailure(failMode, failValue);
            if (failMode == 1 && failValue > 0) {
                heroHit(0.0f, 0.0f, 0, 0, true, heroHitDamage(failValue), true, false);
            } else if (failMode == 2) {
                killCamActive = true;
                deathCamActive = false;
                cameraNode = killCamNode;
                cameraModel = findCameraModel();
                if (combat) combat->coverAll(true, 0.3f);
                setSlowMotion(false);
                state = RunState::KillCamera;
            }
        }
    }
    // Only a player in play meets the gesture: in a hot-seat turn one waiting for theirs would
    // spare this player the failure.
    for (int p = 0; p < kPlayers; ++p)
        if (isPlayerIn(p) && pathButtonDown(pathChoiceButton, p)) clearPrompt();
    // The next stage then starts its loop camera from the first frame.
    loopCameraTime = 0.0f;
    return true;
}

// Lays the movement of a model's camera node over the current camera. The time is in frames, so
// callers multiply their seconds by the model's rate. The node's field of view is read but
// dropped, and cameraFov stays as it was.
void Level::applyCameraOffset(Tolm::Object* model, const char* node, float time) {
    if (model == nullptr) return;
    Tolm::Matrix44 offset;
    float fov = 0.0f;
    model->getCameraFromNode(time, node, &offset, &fov, 0.0f);
    for (int c = 0; c < 4; ++c) offset.m[0][c] = -offset.m[0][c];
    // Makes the bottom row 0, 0, 0, 1, so that the product keeps the form of a plain transform
    // with its translation in the last column.
    offset.m[3][0] = offset.m[3][1] = offset.m[3][2] = 0.0f;
    offset.m[3][3] = 1.0f;
    camera = camera * offset;
}

// Starts from the rail camera, then adds either the death camera, the bob with the stage's loop,
// or the cover blend, and last the hit camera. A free camera in use returns before all of these,
// so a hit camera's time stands still meanwhile.
void Level::updateCamera() {
    const float railFrame = cameraModel >= 0 ? map.modelFrameRate(cameraModel) * levelClock : 0.0f;
    if (cameraModel >= 0) map.getCameraFromNode(railFrame, cameraModel, cameraNode.c_str(), &camera, &cameraFov);
    if (freeCam && freeCameraAllowed) return;
    if (coverSide == -1 && deathCamActive) {
        applyCameraOffset(deathModel, "DeathCam", deathCamTime * rate(deathModel));
    } else if (coverSide == -1) {
        camera.m[2][3] += std::sin(bobAngle) * 0.005f;
        if (!cameraOverride.empty() && cameraOverride != "NULL")
            applyCameraOffset(allCamerasModel, cameraOverride.c_str(), loopCameraTime * rate(allCamerasModel));
    } else {
        const std::string& coverNode = coverCameras[coverSide >= 0 && coverSide < 3 ? coverSide : 0];
        const int model = map.findNode(coverNode).model;
        if (model >= 0) {
            // Begins as a copy of the rail camera, and the field of view goes into a local, so
            // cover changes the matrix and not cameraFov.
            Tolm::Matrix44 cover = camera;
            float fov = cameraFov;
            map.getCameraFromNode(railFrame, model, coverNode.c_str(), &cover, &fov);
            // Mixes the matrices cell by cell: at a blend of 0.25 each cell is three quarters rail
            // and one quarter cover.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    camera.m[r][c] = camera.m[r][c] * (1.0f - coverBlend) + cover.m[r][c] * coverBlend;
        }
        applyCameraOffset(loopCoverModel, "KAMERA_LOOOPWALNA_COVER", loopCameraTime * rate(loopCoverModel));
    }
    if (hitCamActive) {
        applyCameraOffset(hitModel, hitCamNode.c_str(), hitCamTime * rate(hitModel));
        hitCamTime += kTick;
        if (played(hitModel, hitCamTime)) {
            hitCamActive = false;
            hitCamTime = 0.0f;
        }
    }
}

void Level::tickEffects(bool clockRan) {
    for (size_t i = 0; i < timedEffects.size();) {
        TimedEffect& effect = timedEffects[i];
        if (effect.endless) {
            ++i;
            continue;
        }
        // The particle system may have dropped the instance already; its entry then goes too,
        // without a stop.
        ParticleEmitterInstance* instance = particles.findInstance(effect.id);
        if (instance == nullptr) {
            timedEffects.erase(timedEffects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // A system without a measured life (duration 0) is at its end values at once.
        const float t = effect.durationMs > 0
                            ? 1.0f - static_cast<float>(effect.remainingMs) / static_cast<float>(effect.durationMs)
                            : 1.0f;
        // t runs from 0 to 1 over the effect's life. With 500 of 2000 ms remaining it is 0.75, and
        // a power from 1 to 3 stands at 2.5.
        instance->speedScale = effect.power[0] + (effect.power[1] - effect.power[0]) * t;
        instance->intensity = effect.intensity[0] + (effect.intensity[1] - effect.intensity[0]) * t;
        instance->sizeScale = effect.size[0] + (effect.size[1] - effect.size[0]) * t;
        if (effect.node.model >= 0)
            map.nodeMatrix(instance->transform, effect.node, levelClock * map.modelFrameRate(effect.node.model));
        if (clockRan || effect.countsAlways) effect.remainingMs = Tolm::oneTickLess(effect.remainingMs);
        if (effect.remainingMs <= 0) {
            particles.stopInstance(effect.id);
            timedEffects.erase(timedEffects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void Level::tickLoopingSounds() {
    for (size_t i = 0; i < loopingSounds.size();) {
        LoopingSound& sound = loopingSounds[i];
        // A sound that has not started or has no node to follow stays in the list untouched; the
        // others are dropped when they stop playing.
        if (!startedSound(sound.handle) || sound.node.model < 0) {
            ++i;
            continue;
        }
        if (!audio->isPlaying(sound.handle)) {
            loopingSounds.erase(loopingSounds.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Tolm::Matrix34 at;
        map.nodeMatrix(at, sound.node, levelClock * map.modelFrameRate(sound.node.model));
        const Tolm::Vec3 position = at.translation();
        audio->place(sound.handle, position, (position - sound.position) * 0.01f);
        sound.position = position;
        ++i;
    }
}

// Shows the variant for the device of the first active player. A group changes over in two steps:
// the playing variant is told to finish, and the new one starts in a later tick, when all of the
// group's assets are inactive.
void Level::tickOnCameraGroups() {
    const GameState& game = *GameState::instance();
    int player = -1;
    for (int p = 0; p < kPlayers && player == -1; ++p)
        if (game.players[p].active) player = p;
    if (player == -1) return;
    const int device = PlayerControls::instance()->deviceType(player);
    for (OnCameraGroup& group : onCameraGroups) {
        // Slot 0 is for the mouse and slot 1 for the pad. -2 stands for another device and leaves
        // the group as it is, while -1 is an empty slot: the old variant still finishes, but none
        // follows.
        const int candidate = device == kControlsPad ? group.assets[1] : (device == kControlsMouse ? group.assets[0] : -2);
        if (candidate == -2) continue;
        bool allInactive = true, candidatePlays = false;
        for (int32_t index : group.assets) {
            if (index < 0 || static_cast<size_t>(index) >= onCameraAssets.size()) continue;
            if (onCameraAssets[static_cast<size_t>(index)].state == OnCameraAsset::kInactive) continue;
            allInactive = false;
            candidatePlays = candidatePlays || index == candidate;
        }
        if (!allInactive) {
            // Another device's variant plays: it finishes through its disappear phase first.
            if (candidatePlays || group.switching) continue;
            // Keeps the finishing states below from being set again in each tick until the old
            // variant is gone.
            group.switching = true;
            for (int32_t index : group.assets) {
                if (index < 0 || static_cast<size_t>(index) >= onCameraAssets.size()) continue;
                OnCameraAsset& asset = onCameraAssets[static_cast<size_t>(index)];
                if (asset.state == OnCameraAsset::kInactive) continue;
                asset.state =
                    asset.state == OnCameraAsset::kAppearing ? OnCameraAsset::kAppearingOnce : OnCameraAsset::kLoopingToEnd;
            }
            continue;
        }
        group.switching = false;
        if (candidate < 0 || static_cast<size_t>(candidate) >= onCameraAssets.size()) continue;
        OnCameraAsset& asset = onCameraAssets[static_cast<size_t>(candidate)];
        asset.reset();
        asset.state = OnCameraAsset::kAppearing;
    }
}

// Gives false when the player has left the level from the menu, so that update stops there.
bool Level::tickPause() {
    for (int p = 0; p < kPlayers; ++p) {
        if (!pressed(p, kButtonPause)) continue;
        pointerFrozen = true;
        audio->pauseCategories(kPauseCategories, true);
        PlayerControls* controls = PlayerControls::instance();
        controls->resetCursorBounds();
        controls->noteHeldButtons();
        const Tolm::WString answer = menus->showOptions(this);
        // A press that closed the menu (a click on OK, a pad's Cancel) and is still held belongs
        // to it: held on, it would fire or reload in the level.
        controls->holdBackNewPresses();
        // The sounds are resumed before the answer is looked at, so the pause is lifted on both
        // ways out; on leaving, finishWith then stops them.
        audio->pauseCategories(kPauseCategories, false);
        pointerFrozen = false;
        if (answer == kResultEnd) {
            menus->fadeOut(this, 500);
            finishWith(kResultEnd);
            return false;
        }
    }
    return true;
}

}  // namespace Level
