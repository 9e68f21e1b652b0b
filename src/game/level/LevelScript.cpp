// The level script at play: reading it with the level's loads, running its events, the
// cutscene skip's fast-forward and the proximity warning.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "audio/manager/SoundCategory.h"
#include "engine/files/PathLookup.h"
#include "engine/files/LineFiles.h"
#include "engine/math/PositiveFinite.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"
#include "game/level/script/ScriptParser.h"
#include "game/level/script/ScriptText.h"
#include "game/particles/ParticleManager.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/RunMode.h"
#include "game/shell/StartupSettings.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace Level {

namespace {

// What the script reader asks of the level while the level loads.
class LevelScriptHooks : public ScriptHooks {
public:
    explicit LevelScriptHooks(Level& level) : level_(level) {}

    void requestTrack(const std::string& track, bool ambient) override {
        const int category = ambient ? kSoundAmbient : kSoundMusic;
        Tolm::Sound_Buffer* sound = level_.audio->loadTrack("ost/" + track, category);
        (ambient ? level_.ambientSounds : level_.musicSounds).push_back({sound, track});
    }
    void requestVignette(const std::string& name) override {
        for (const NamedImage& v : level_.vignettes)
            if (v.name == name) return;
        level_.vignettes.push_back({name, level_.loadImage("data/winiety/" + name, false)});
    }
    int loadOnCameraAsset(const std::string& name) override { return level_.loadOnCameraAsset(name); }

private:
    Level& level_;
};

// The types the fast-forward runs: those that leave lasting state behind.
bool replayed(ScriptEventType type) {
    switch (type) {
    case kEventMusic:
    case kEventWeaponDown:
    case kEventHideAvatar:
    case kEventCamera:
    case kEventSpawn:
    case kEventLayers:
    case kEventSlowMotion:
    case kEventBlurParams:
    case kEventGlowSelf:
    case kEventGlowParams:
    case kEventContrastParams:
    case kEventHud:
    case kEventWeapon:
    case kEventCheckPoint:
    case kEventSceneParams:
    case kEventLight:
    case kEventFog:
    case kEventGodMode:
    case kEventSniperBonus:
    case kEventShooting:
    case kEventAiDistance:
    case kEventLodDistance:
    case kEventLodFarPlane:
    case kEventLightFarPlane:
    case kEventParticleIntensity:
    case kEventDestructibleFarPlane:
    case kEventDestructibleDistance:
    case kEventHarm:
    case kEventFootsteps:
    case kEventHarmSound:
        return true;
    case kEventWeaponCover:
    case kEventFilmText:
    case kEventSound3D:
    case kEventGoToFrame:
    case kEventSound:
    case kEventParticles:
    case kEventStage:
    case kEventEndLevel:
    case kEventClearLastStage:
    case kEventOnCamera:
    case kEventInstruction:
    case kEventGesture:
    case kEventSplashDamage:
    case kEventCutscene:
    case kEventFade:
    case kEventDemolition:
    case kEventTimeline:
    case kEventAlert:
    case kEventKillHero:
    case kEventChoosePath:
    case kEventPostProcess:
    case kEventManualWarning:
    case kEventWeaponBob:
    case kEventDebugVoices:
        return false;
    }
    // A number no type has (the file cannot produce one) is passed over.
    return false;
}

// Whether an end of block 0 (an END_LEVEL or a timed end, not a cancel) comes at or after from.
bool endLies(const std::vector<LevelScriptEvent>& events, size_t from) {
    for (size_t i = from; i < events.size(); ++i)
        if (events[i].type == kEventEndLevel && events[i].block == 0 && events[i].end.delay >= 0.0f) return true;
    return false;
}

// A stage's pace, 1 / (speed x the tuning's stage factor). Both come from files: a speed or a
// factor that is not positive and finite (0 would make the pace infinite, NaN would make it
// NaN, and either way every enemy of the stage hit on every tick) counts as 1, as a stage
// line without a speed does; a product too small to turn over leaves the pace at 1.
float stagePace(float speed, float factor) {
    const float pace = 1.0f / (Tolm::positiveFiniteOr(speed, 1.0f) * Tolm::positiveFiniteOr(factor, 1.0f));
    return std::isfinite(pace) ? pace : 1.0f;
}

}  // namespace

bool Level::parseScript(const Blob& archive, const std::string& path, ScriptNames& names, std::size_t* problemCount) {
    LevelScriptHooks hooks(*this);
    return parseScriptEntry(archive, path, hooks, names, scriptEvents(), problemCount);
}

bool Level::nodePosition(const char* node, float time, Tolm::Matrix34& matrix) {
    const ZqMapNodeRef ref = map.findNode(node);
    if (ref.model < 0 || ref.node < 0) return false;
    map.nodeMatrix(matrix, ref, map.modelFrameRate(ref.model) * time);
    return true;
}

void Level::runSoundEvent(const LevelScriptEvent& e) {
    const bool positional = e.type == kEventSound3D;
    const char* name = positional ? e.sound3D.sound : e.sound.sound;
    LoopingSound record;
    record.name = name;
    Tolm::Matrix34 matrix;
    bool placed = false;
    if (positional) {
        record.volume = e.sound3D.volume;
        record.priorityWeight = e.sound3D.priority;
        record.minimumDistance = e.sound3D.minDistance;
        record.loop = e.sound3D.loop;
        record.node = map.findNode(e.sound3D.node);
        // A sound at a node the map lacks has nowhere to play.
        if (record.node.model < 0 || record.node.node < 0) return;
        placed = nodePosition(e.sound3D.node, levelClock, matrix);
    } else {
        record.volume = e.sound.volume;
        record.priorityWeight = e.sound.priority;
        record.loop = e.sound.loop;
        record.minimumDistance = -1.0f;
        record.nonPositional = 1;
    }

    const Tolm::WString key = Tolm::widen(name);
    const bool localised = Tolm::localisation.keyCount(key, Tolm::Probe::SubtitleKey) != 0;
    if (localised) {
        const GameState& game = *GameState::instance();
        const int main = game.mainPlayerIndex == -1 ? 0 : game.mainPlayerIndex;
        if (main >= 0 && main < kPlayers && game.players[main].profile.options.subtitles) {
            subtitleActive = true;
            subtitle = Tolm::localisation.text(key);
        }
    }
    const bool voice = localised || std::string(name).rfind("ve", 0) == 0;
    record.voice = voice ? 1 : 0;
    const int category = voice ? kSoundVoice : kSoundEffect;
    const auto found = scriptSounds.find(name);
    Tolm::Sound_Buffer* sound = found != scriptSounds.end() ? found->second : nullptr;

    if (!positional) {
        record.handle = sound != nullptr ? audio->play(sound, category, record.volume, record.loop != 0,
                                                       record.priorityWeight)
                                         : (localised ? 0 : -1);
        if (localised) subtitleVoice = record.handle;
    } else {
        record.handle = audio->play3D(sound, category, record.volume, record.loop != 0, record.priorityWeight,
                                      record.minimumDistance);
        if (localised) subtitleVoice = record.handle;
        if (debugVoices && e.sound3D.loop) debugVoiceHandles.push_back(record.handle);
        // The sound manager answers 0 for "nothing played".
        if (placed && startedSound(record.handle) && audio->isPlaying(record.handle)) {
            record.position = {matrix.m[0][3], matrix.m[1][3], matrix.m[2][3]};
            audio->place(record.handle, record.position, Tolm::Vec3{});
        }
    }
    loopingSounds.push_back(record);
}

void Level::runParticleEvent(const LevelScriptEvent& e) {
    const ParticlePayload& p = e.particles;
    Tolm::Matrix34 matrix;
    // An effect at a node the map lacks has no place to appear.
    if (!nodePosition(p.node, e.time, matrix)) return;
    float zone[3] = {0.0f, 0.0f, 0.0f};
    if (p.zone) {
        const ZqMapNodeRef ref = map.findNode(p.node);
        const Tolm::Vec3 extent = map.nodeExtent(ref.model, ref.node);
        zone[0] = extent.x, zone[1] = extent.y, zone[2] = extent.z;
    }
    const float power[2] = {p.factor[2], p.factor[3]};
    const float intensity[2] = {p.factor[0], p.factor[1]};
    const float size[2] = {p.factor[4], p.factor[5]};
    const float colour[3] = {p.factor[6], p.factor[6], p.factor[6]};
    if (p.durationMs == -2) {
        const float none[3] = {0.0f, 0.0f, 0.0f};
        spawnParticleEffect(p.system, matrix, power, intensity, size, colour, p.node, none);
    } else {
        spawnParticleEffectEx(p.system, matrix, p.durationMs, zone, power, intensity, size, colour, p.node);
    }
}

int Level::runStageEvent(const LevelScriptEvent& e) {
    if (freeCam) return 1;
    const StagePayload& s = e.stage;
    weaponCoverLocked = s.weaponsUpInCover != 0;
    for (int side = 0; side < 3; ++side) coverCameras[side] = Tolm::removeSpacesNarrow(s.coverCamera[side]);
    cameraOverride = s.cameraOverride[0] == '\0' ? std::string("NULL") : std::string(s.cameraOverride);
    levelClock = e.time;
    stageTimeMs = truncateToInt(s.stageTimeMs);
    stageHoldMs = s.hold;
    state = RunState::Stage;
    stageCountdownActive = s.countdown != 0;
    if (!demolitionActive) {
        challengeCountdown = s.countdownTime;
        stageCountdownDeathCam = s.countdownDeathCamera != 0;
    }
    stageKey = s.key;
    crossCover = s.multi != 0;
    stageLoopStart = e.time;
    stageLoopEnd = s.endTime > 0.0f ? s.endTime : e.time;
    if (combat) combat->startStage(stageKey, stagePace(s.speed, Tolm::tuningFloat(Tolm::kTuningStagePace)), *this);
    return 1;
}

void Level::runGestureEvent(const LevelScriptEvent& e) {
    const GameState& game = *GameState::instance();
    PlayerControls& controls = *PlayerControls::instance();
    for (int player = 0; player < kPlayers; ++player)
        if (game.players[player].active && controls.deviceType(player) == 1 &&
            !isValidControllerId(controls.deviceBinding(player).device))
            return;
    const GesturePayload& g = e.gesture;
    bobAngle = 0.0f;
    pathChoiceTimer = g.timeLimit;
    pathChoiceButton = g.direction;
    pathDefaultTime = g.fallback;
    if (combat) {
        combat->resetQuickTimeEvent();
        if (g.timeLimit > 0.0f)
            combat->startQuickTimeEvent(g.direction, *this, levelClock,
                                        truncateToInt((static_cast<double>(g.timeLimit) - 0.01) * 1000.0), g.kind,
                                        g.damage);
        else
            combat->startQuickTimeEvent(g.direction, *this, levelClock, 0, 0, 1);
    }
    if (g.kind == 2) {
        killCamNode = g.killCameraNode;
        killCamStart = g.killCameraDuration;
        killCamEnd = g.killCameraEnd;
    }
}

void Level::runInstructionEvent(const LevelScriptEvent& e) {
    const InstructionPayload& in = e.instruction;
    if (in.start) {
        Tolm::debugConsole << "INSTRUKCAJ START: \n\r";
        OnCameraGroup group;
        for (int i = 0; i < 6; ++i) group.assets[i] = in.asset[i];
        onCameraGroups.push_back(group);
        return;
    }
    Tolm::debugConsole << "INSTRUKCAJ STOP: \n\r";
    // Every group with the six indices stops, not only the first.
    for (std::size_t g = 0; g < onCameraGroups.size();) {
        bool same = true;
        for (int i = 0; i < 6; ++i) same = same && onCameraGroups[g].assets[i] == in.asset[i];
        if (!same) {
            ++g;
            continue;
        }
        for (int32_t index : onCameraGroups[g].assets) {
            if (index < 0 || static_cast<std::size_t>(index) >= onCameraAssets.size()) continue;
            OnCameraAsset& asset = onCameraAssets[static_cast<std::size_t>(index)];
            if (asset.state != OnCameraAsset::kInactive)
                asset.state = asset.state == OnCameraAsset::kAppearing ? OnCameraAsset::kAppearingOnce
                                                                       : OnCameraAsset::kLoopingToEnd;
        }
        onCameraGroups[g] = onCameraGroups.back();
        onCameraGroups.pop_back();
    }
}

void Level::runHeroKillEvent(const LevelScriptEvent& e) {
    if (!combat || !combat->holdsStage(e.name.name)) return;
    const bool deathCamera = combat->deathCameraAllowed(0);
    fadeStep = 0.02f;
    deathCamActive = deathCamera;
    fadeActive = endAfterFade = !deathCamera;
    combat->coverAll(true, 0.5f);
    deathCamTime = 0.0f;
}

void Level::runCheckPointEvent() {
    // A run on its way to defeat keeps the checkpoint it had: saved now, every retry would
    // bring that defeat back with it.
    if (defeatUnderway()) return;
    const GameState& game = *GameState::instance();
    for (int player = 0; player < kPlayers; ++player) {
        const PlayerInfo& p = game.players[player];
        if (p.active && !addExcepPlayers[player] && p.damage < p.profile.maxHealth()) {
            saveCheckpoint();
            return;
        }
    }
}

int Level::runScriptEvent(const LevelScriptEvent& e) {
    if (e.block != 0 && e.block != static_cast<int8_t>(timeline)) return 0;
    const bool flag = e.flag.flag != 0;
    switch (static_cast<ScriptEventType>(e.type)) {
    case kEventMusic: {
        const MusicPayload& m = e.music;
        if (m.fadeMs < 0) break;
        for (const NamedSound& track : m.ambient ? ambientSounds : musicSounds)
            if (track.name == m.track) {
                audio->fadeToTrack(track.sound, m.fadeMs, m.volume, m.loop != 0, m.ambient ? m.channel : 0);
                break;
            }
        break;
    }
    case kEventWeaponCover: if (combat) combat->setWeaponCover(flag, 0.25f); break;
    case kEventWeaponDown: if (combat) combat->coverAll(flag, 0.5f); break;
    case kEventFilmText: {
        float rect[4];
        hud->helperRect(u"HELPER_filmText", rect);
        filmText.reset();
        filmText.setText(Tolm::localisation.text(Tolm::widen(e.filmText.text)), rect[0], rect[1], rect[2], rect[3]);
        filmText.setTiming(e.filmText.charIntervalMs, e.filmText.fadeDelayMs);
        filmText.setActive(true);
        break;
    }
    case kEventSound3D:
    case kEventSound: runSoundEvent(e); break;
    case kEventGoToFrame:
    case kEventTimeline:
        if (e.type == kEventTimeline) timeline = static_cast<uint8_t>(e.timeline.block & 0xff);
        jumpToTime(e.type == kEventTimeline ? e.timeline.jumpTime : e.jump.time);
        // The dispatcher steps past this event next; a jump to the list's start wraps the
        // index round, and that step brings it back to 0.
        --nextEvent;
        break;
    case kEventHideAvatar: if (combat) combat->hideAvatar(flag); break;
    case kEventParticles: runParticleEvent(e); break;
    case kEventStage: return runStageEvent(e);
    case kEventEndLevel:
        // Players already out lose the mission, even when its winning end comes meanwhile.
        if (e.end.victory != 0 && e.end.delay == 0.0f && defeatUnderway()) break;
        if (e.end.delay == 0.0f) {
            endLevel(e.end.victory != 0, false);
            return 2;
        }
        endCountdown = e.end.delay;
        endVictory = e.end.victory != 0;
        break;
    case kEventCamera:
        cameraNode = e.name.name;
        cameraModel = findCameraModel();
        break;
    case kEventSpawn:
        pendingSpawnResets.push_back({e.spawn.resetMs, e.spawn.name});
        if (combat)
            combat->activateByName(e.spawn.name, *this, e.spawn.burstDelayMs, e.spawn.burstPeriodMs,
                                   e.spawn.hitPointFactor);
        break;
    case kEventLayers: {
        const std::string name = e.layers.name;
        std::size_t found = hiddenLayers.size();
        for (std::size_t i = hiddenLayers.size(); i-- > 0;)
            if (hiddenLayers[i] == name) {
                found = i;
                break;
            }
        const bool present = found < hiddenLayers.size();
        if (e.layers.off && !present) {
            hiddenLayers.push_back(name);
        } else if (!e.layers.off && present) {
            std::swap(hiddenLayers[found], hiddenLayers.back());
            hiddenLayers.pop_back();
        }
        break;
    }
    case kEventSlowMotion: setSlowMotion(flag); break;
    case kEventHud: hudShown = flag; break;
    case kEventWeapon:
        if (combat)
            for (int player = 0; player < kPlayers; ++player) combat->changeWeapon(player, e.name.name);
        break;
    case kEventClearLastStage: if (combat) combat->resetStageSpawns(stageKey); break;
    case kEventCheckPoint: runCheckPointEvent(); break;
    case kEventOnCamera: {
        const int32_t index = e.onCamera.asset;
        if (index < 0 || static_cast<std::size_t>(index) >= onCameraAssets.size()) break;
        OnCameraAsset& asset = onCameraAssets[static_cast<std::size_t>(index)];
        if (e.onCamera.start)
            asset.start();
        else
            asset.state = asset.state == OnCameraAsset::kAppearing ? OnCameraAsset::kAppearingOnce
                                                                   : OnCameraAsset::kLoopingToEnd;
        break;
    }
    case kEventInstruction: runInstructionEvent(e); break;
    case kEventGesture: runGestureEvent(e); break;
    case kEventSplashDamage: {
        Tolm::Matrix34 matrix;
        if (nodePosition(e.splash.node, e.time, matrix))
            splashDamage({matrix.m[0][3], matrix.m[1][3], matrix.m[2][3]}, e.splash.radius, -1, e.splash.damage,
                         true);
        break;
    }
    case kEventSceneParams: {
        const int quality = Tolm::startupSettings.scenePropertyQuality;
        const char* file = quality == 0 ? e.sceneParams.quality0
                           : quality == 1 ? e.sceneParams.quality1
                                          : e.sceneParams.quality2;
        scenePropsPath = levelDir + file;
        std::vector<std::string> lines;
        if (Tolm::acceptDataPath(scenePropsPath)) Tolm::readNarrowLines(lines, scenePropsPath);
        map.loadSceneProperties(lines);
        break;
    }
    case kEventLight: if (combat) combat->setWeaponLight(flag); break;
    case kEventGodMode: if (combat) combat->setGodMode(flag); break;
    case kEventSniperBonus: sniperBonusOff = flag; break;
    case kEventShooting: if (combat) combat->holdWeapons(flag); break;
    case kEventCutscene:
        skipOffered = true;
        skipTarget = e.jump.time;
        break;
    case kEventAiDistance: distances.aiDistance = e.value.value; break;
    case kEventLodDistance: distances.lodDistanceFactor = e.value.value * e.value.value; break;
    case kEventLodFarPlane: distances.lodFarPlane = e.value.value; break;
    case kEventLightFarPlane: distances.lightFarPlane = e.value.value; break;
    case kEventParticleIntensity: setParticleDensity(e.value.value); break;
    case kEventDestructibleFarPlane: distances.destructibleFarPlane = e.value.value; break;
    case kEventDestructibleDistance: distances.destructibleDistanceFactor = e.value.value * e.value.value; break;
    case kEventFade:
        // The fade of a lost run is the defeat's own: turned round, it would stop at clear and
        // leave the dead hero playing on, or a later END_LEVEL winning.
        if (defeatUnderway()) break;
        if (e.fade.duration == 0.0f) {
            fadeValue = e.fade.fadeOut ? 1.0f : 0.0f;
        } else {
            fadeActive = true;
            fadeStep = (e.fade.fadeOut ? 1.0f : -1.0f) / (e.fade.duration * 100.0f);
        }
        break;
    case kEventDemolition:
        demolitionActive = true;
        challengeCountdown = e.demolition.countdown;
        demolitionTarget = e.demolition.targetDamage;
        demolitionDamage = 0.0f;
        demolitionPenalty = e.demolition.penaltyDamage;
        break;
    case kEventAlert:
    case kEventKillHero: runHeroKillEvent(e); break;
    case kEventPostProcess:
        for (const NamedImage& v : vignettes)
            if (v.name == e.name.name) {
                vignette = v.image;
                break;
            }
        break;
    case kEventManualWarning:
        if (combat) combat->setManualWarning(e.warning.name, e.warning.on != 0, e.warning.value);
        break;
    case kEventWeaponBob: if (combat) combat->setWeaponBob(flag); break;
    case kEventHarm: invulnerable = flag; break;
    case kEventDebugVoices: debugVoices = true; break;
    // Inert on purpose: the script accepts these lines and keeps them (so a script reads and
    // writes back whole), but the look they would set (blur, glow, contrast, fog) comes from the
    // scene property files of kEventSceneParams, and a path is chosen by the gesture events.
    case kEventBlurParams:
    case kEventGlowSelf:
    case kEventGlowParams:
    case kEventContrastParams:
    case kEventFog:
    case kEventChoosePath:
        break;
    case kEventFootsteps:
        footstepVolume = e.ground.volume;
        if (std::string(e.ground.name) == "null" || footstepSets().count(e.ground.name) != 0) ground = e.ground.name;
        break;
    case kEventHarmSound:
        if (harmSets().count(e.ground.name) != 0) {
            harmType = e.ground.name;
            harmVolume = e.ground.volume;
        }
        break;
    }
    return 0;
}

void Level::replayScriptEvents(float target) {
    // A run that ended earlier in this tick (a fade, a camera) takes no more events: a
    // checkpoint of it would bring back an ended run, and spawns or tracks would outlive it.
    if (finished) return;
    const int blockBefore = static_cast<int8_t>(timeline);
    timeline = 0;
    const std::vector<LevelScriptEvent>& events = scriptEvents();
    std::optional<LevelScriptEvent> lastEnd;
    while (nextEvent < events.size() && events[nextEvent].time < target) {
        const LevelScriptEvent event = events[nextEvent];
        if (replayed(static_cast<ScriptEventType>(event.type))) {
            // A checkpoint saved here keeps the time of its own event, so that a retry starts
            // after the cutscene rather than replaying its rail.
            levelClock = event.time;
            (void)runScriptEvent(event);
        } else if (event.type == kEventEndLevel && (event.block == 0 || event.block == blockBefore)) {
            lastEnd = event;
        }
        ++nextEvent;
    }
    levelClock = target;
    // An end skipped over leaves it to a later one; with none left ahead the level would run
    // on for ever, so the last end skipped takes effect, less the time skipped past it.
    if (!lastEnd || endLies(events, nextEvent)) return;
    LevelScriptEvent end = *lastEnd;
    end.block = 0;  // its block was left by the skip, which goes on in block 0
    if (end.end.delay > 0.0f) end.end.delay = std::max(0.0f, end.end.delay - (target - end.time));
    (void)runScriptEvent(end);
}

void Level::playProximityWarning() {
    if (warningCooldownMs > 0) return;
    Tolm::Sound_Buffer* sound = sounds.warning[(std::rand() & 1) != 0 ? 0 : 1];
    (void)audio->play(sound, kSoundEffect, 1.0f, false, 0.6f);
    warningCooldownMs = 1000;
}

}  // namespace Level
