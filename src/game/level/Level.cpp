#include "game/level/Level.h"

#include <cmath>
#include <cstdio>

#include <utility>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "engine/core/FatalAssert.h"
#include "engine/core/Log.h"
#include "draw2d/Image.h"
#include "engine/files/LineFiles.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/PointerFreeze.h"
#include "game/shell/RunMode.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace Level {

namespace {

// Ten minutes of level time off the rail (stages, cameras) for the viewer's fast start.
constexpr int kViewerOffRailTicks = 60000;

LevelAudio& defaultAudio() {
    static LevelAudio audio;
    return audio;
}

LevelPainter& defaultPainter() {
    static LevelPainter painter;
    return painter;
}

LevelCheckpoint& checkpointRecord(int index) {
    static LevelCheckpoint records[kCheckpointRecords];
    return records[index];
}

bool& savedFlag(int index) {
    static bool saved[kCheckpointRecords] = {};
    return saved[index];
}

// The level whose audio keeps the music and ambient tracks of the saved records.
Level*& recordsKeeper() {
    static Level* keeper = nullptr;
    return keeper;
}

// The records' tracks go with them: kept, they would hold the level's streamed tracks (each an
// open file and a decoder) until a later checkpoint saved over them.
void forgetEveryRecord() {
    for (int index = 0; index < kCheckpointRecords; ++index) savedFlag(index) = false;
    if (Level* keeper = std::exchange(recordsKeeper(), nullptr)) keeper->audio->forgetTrackStates();
}

MapCheckpoint saveMap(const ZqMap& map) {
    MapCheckpoint m;
    m.ambientStates = map.ambientStates;
    m.ambientTimers = map.ambientTimers;
    m.sun = map.sun;
    m.nearClip = map.nearClip;
    m.farClip = map.farClip;
    for (int i = 0; i < 3; ++i) m.particleColour[i] = map.particleColour[i];
    m.sequenced = map.sequenced;
    return m;
}

void restoreMap(ZqMap& map, const MapCheckpoint& m) {
    map.ambientStates = m.ambientStates;
    map.ambientTimers = m.ambientTimers;
    map.sun = m.sun;
    map.nearClip = m.nearClip;
    map.farClip = m.farClip;
    for (int i = 0; i < 3; ++i) map.particleColour[i] = m.particleColour[i];
    map.sequenced = m.sequenced;
}

}  // namespace

const LevelCheckpoint& levelCheckpoint(int record) { return checkpointRecord(record); }

Level::Level() : audio(&defaultAudio()), hud(&layoutHud), painter(&defaultPainter()) {
    std::printf("LEVEL KONSTRUKTOREK \n");
    editorNodeTypes = makeEditorNodeTypes();
    freeCamera.reset(0.0f, 0.0f, 0.0f);
    name = "Level";
    map.setDistances(distances);
}

Level::~Level() {
    if (recordsKeeper() == this) recordsKeeper() = nullptr;
    for (OnCameraAsset& asset : onCameraAssets) delete asset.image;
    if (pointerFreezeSource() == &pointerFrozen) bindPointerFreeze(nullptr);
}

void Level::setLevel(const std::string& dir, int number) {
    levelDir = dir;
    if (levelDir.empty() || levelDir.back() != '/') levelDir += '/';
    levelNumber = number;
}

void Level::setViewerOptions(bool hudOff_, bool allWeaponsMode_, bool goodMode_, bool editMode_, bool screenMode_,
                             bool freeCam_, int, float startTime) {
    hudOff = hudOff_;
    allWeaponsMode = allWeaponsMode_;
    goodMode = goodMode_;
    editMode = editMode_;
    screenMode = screenMode_;
    freeCam = freeCam_;
    viewerStartTime = startTime;
}

void Level::setCombat(std::unique_ptr<LevelCombat> newCombat) {
    combat = std::move(newCombat);
    rayTest.combat = combat.get();
    sunlightRayTest.combat = combat.get();
}

void Level::setAudio(LevelAudio* newAudio) { audio = newAudio != nullptr ? newAudio : &defaultAudio(); }
void Level::setHud(LevelHud* newHud) { hud = newHud != nullptr ? newHud : &layoutHud; }
void Level::setPainter(LevelPainter* newPainter) {
    painter = newPainter != nullptr ? newPainter : &defaultPainter();
}

bool Level::isPlayerOut(int player) const {
    Tolm::fatalAssert(player >= 0 && player < kPlayers, "Przekroczony zakres tablicy addExcepPlayers");
    return addExcepPlayers[player];
}

bool Level::isPlayerIn(int player) const {
    if (player < 0 || player >= kPlayers) return false;
    return !addExcepPlayers[player];
}

void Level::jumpToTime(float t) {
    levelClock = t;
    const std::vector<LevelScriptEvent>& events = scriptEvents();
    uint32_t i = 0;
    while (i < events.size() && !(events[i].time > t)) ++i;
    nextEvent = i;
}

void Level::resetPlayerForRun(int player) {
    PlayerInfo& p = GameState::instance()->players[player];
    p.schemaNoticeTimerMs = PlayerInfo::kIdleSchemaNoticeMs;
    p.grenadesUsed = 0;
    p.weaponHeat = 0.0f;
    p.overheated = 0;
    p.reserveAmmoUsed = 0;
    p.unhurt = 1;
    p.fromLevelStart = 0;
    p.killChainTimerMs = 0;
    p.killChainCount = 0;
}

void Level::start() {
    GameState& game = *GameState::instance();
    bindPointerFreeze(&pointerFrozen);
    // The crosshair starts at the screen's centre, not where the menus left the pointer.
    PlayerControls::instance()->clearPointer(-1);
    // A click on the loading prompt or the briefing held on would fire from the first tick.
    PlayerControls::instance()->holdBackHeldButtons();

    demolitionDamage = fadeStep = fadeValue = demolitionPenalty = challengeResultTime = 0.0f;
    hitCamTime = killCamStart = killCamEnd = 0.0f;
    destroyedCount = warningCooldownMs = 0;
    timeline = 0;
    subtitleVoice = 0;
    deathCamActive = demolitionActive = stageCountdownActive = stageCountdownDeathCam = hitCamActive = false;
    fadeActive = endAfterFade = invulnerable = restoredFromCheckpoint = killCamActive = sniperBonusOff = false;
    endVictory = skipOffered = debugVoices = false;
    debugVoiceHandles.clear();
    cameraOverride = "NULL";
    killCamNode.clear();
    harmVolume = 1.1f;
    ground = defaultGround;
    harmType = "std";
    // The script may have hidden the HUD, chosen another vignette or set the footsteps' volume
    // in a run before; the run begins as the level was loaded.
    hudShown = true;
    if (!vignettes.empty()) vignette = vignettes.front().image;
    footstepVolume = Tolm::tuningFloat(Tolm::kTuningFootstepVolume);
    coverBroken() = false;
    distances = LevelDistances{};
    endCountdown = skipTarget = -1.0f;
    hudBlink = true;
    qteResult = -1;
    bloodSplats.clear();
    bloodSplatTimes.clear();

    if (map.sequenced) {
        if (turnPlayer >= 0 && turnPlayer < kPlayers) game.players[turnPlayer].mission = MissionRecord{};
    } else {
        for (PlayerInfo& p : game.players) p.mission = MissionRecord{};
    }

    if (continueFromCheckpoint && savedFlag(checkpointRecordIndex())) {
        restoreCheckpoint();
    } else {
        freshStart();
    }

    hud->setLabelText(u"LABEL_CheckPoint", Tolm::WString(), 1, 1, true);
    voiceCooldownMs = 0;
    if (!continueFromCheckpoint)
        for (PlayerInfo& p : game.players)
            if (p.active) p.fromLevelStart = 1;
}

void Level::freshStart() {
    GameState& game = *GameState::instance();
    if (combat) combat->resetQuickTimeEvent();
    for (int p = 0; p < kPlayers; ++p) healthHighlightMs[p] = ammoHighlightMs[p] = grenadeHighlightMs[p] = 0;
    pendingSpawnResets.clear();
    weaponCoverLocked = false;
    for (std::string& c : coverCameras) c.clear();
    coverSide = -1;
    filmText.reset();
    filmText.setText(Tolm::WString(), 0.0f, 0.0f, 1.0f, 1.0f);
    coverBlend = 0.0f;
    playTimeMs = -1;
    map.assignLodAssets();
    // The script may have moved the scene to other properties in a run before.
    if (scenePropsPath != levelScenePropsPath_) {
        applySceneProperties(levelScenePropsPath_);
        scenePropsPath = levelScenePropsPath_;
    }
    subtitle.clear();
    subtitleActive = false;
    hiddenLayers.clear();
    rayTest.map = &map;
    sunlightRayTest.map = &map;
    onCameraGroups.clear();
    loopingSounds.clear();
    bobAngle = pathChoiceTimer = 0.0f;
    pathChoiceButton = -1;
    if (combat) combat->clearCollisionWorld();
    for (Flare& flare : flares) {
        flare.reset();
        flare.setFadeIn(200);
        flare.setFadeOut(200);
    }
    timeSinceStart = 0.0f;
    timedEffects.clear();
    particles.clear();

    for (int p = 0; p < kPlayers; ++p) {
        // Every slot's: the entries left by an earlier hot-seat turn were counted when it ended.
        bonusEntries[p].clear();
        if (map.sequenced && p != turnPlayer) {
            PlayerInfo& info = game.players[p];
            info.damage = info.profile.maxHealth();
            addExcepPlayers[p] = true;
        } else {
            resetPlayerForRun(p);
            addExcepPlayers[p] = false;
        }
    }
    damageIndicators.clear();
    bloodSplats.clear();
    bloodSplatTimes.clear();
    // A kill's points of the run before, which would also keep the spawn point of its index
    // from showing the points of its next kill while they linger.
    pointsPopups.clear();
    cameraNode = "Camera001";
    cameraModel = findCameraModel();
    stageKey = 0;
    firstFrame = true;
    state = RunState::Rail;
    crossCover = false;
    stageTimeMs = stageHoldMs = checkpointLabelMs = effectCounter = 0;
    nextEvent = 0;
    audio->stopCategories(kSoundMusic | kSoundAmbient);
    // A stopped channel still names its last track, which a checkpoint of this run would save
    // and a retry from it play: the tracks of a run before are forgotten.
    audio->clearTracks();
    levelClock = 0.0f;
    hud->resetAll();
    for (int p = 0; p < kPlayers; ++p) {
        const Tolm::Vec2 pointer = PlayerControls::instance()->pointerPosition(p);
        pointerStart[p][0] = pointer.x;
        pointerStart[p][1] = pointer.y;
        outOfAmmoMs[p] = 1;
    }
    for (OnCameraAsset& asset : onCameraAssets) asset.bindParticles(particles);

    flareInstances.clear();
    for (int model = 0; model < map.modelCount(); ++model) {
        for (int node = 0; node < map.nodeCount(model); ++node) {
            ZqMapNodeInfo info;
            int local = 0;
            map.nodeInfo(model, node, info, local);
            const size_t at = info.name.find("FLARE[");
            if (at == std::string::npos) continue;
            FlarePlacement placement;
            placement.node = {model, node};
            const size_t open = at + 6;
            const size_t close = info.name.find(']', open);
            if (close != std::string::npos) {
                const std::string wanted = info.name.substr(open, close - open);
                for (size_t f = 0; f < flareNames.size(); ++f)
                    if (flareNames[f] == wanted) {
                        placement.flare = static_cast<int32_t>(f);
                        break;
                    }
            }
            flareInstances.push_back(placement);
        }
    }
    for (MuzzleFlash& m : muzzleFlash) m = MuzzleFlash{};
    if (combat) combat->initLayers(Tolm::Vec3{}, map, std::string(), *this);
    for (int p = 0; p < kPlayers; ++p) game.players[p].damage = game.players[p].active ? 0 : -1;

    const std::vector<LevelScriptEvent>& events = scriptEvents();
    // A jump back before 0 leaves the events of 0 to the tick, which meets them again once the
    // clock is back at 0; run here, they would jump back for ever. An end of the level is the
    // last one, as in the tick: after it a track would play on past the level, a checkpoint
    // would keep the ended run and a later end would change its result.
    while (nextEvent < events.size() && events[nextEvent].time == 0.0f && levelClock >= 0.0f && !finished) {
        // Run, then step, as the tick does: a jump leaves the index one before its target.
        const LevelScriptEvent event = events[nextEvent];
        runScriptEvent(event);
        ++nextEvent;
    }
    if (editMode) {
        // The viewer's fast start. The end of the level ends it, after which the run loop
        // would tick it no more, and so does a rail tick that does not move the clock on (a
        // prompt nobody answers, a jump back). A stage loops its clock until its time has run
        // out, which in the viewer ends it: the start goes on through it, for no more than a
        // budget that a stage time read from the file cannot stretch into weeks.
        int offRailTicks = 0;
        while (levelClock < viewerStartTime && !finished && offRailTicks < kViewerOffRailTicks) {
            const float before = levelClock;
            const bool onRail = state == RunState::Rail;
            update();
            if (onRail && state == RunState::Rail && !(levelClock > before)) break;
            if (state != RunState::Rail) ++offRailTicks;
        }
    }
    if (cameraModel >= 0) {
        const float rate = map.modelFrameRate(cameraModel);
        map.getCameraFromNode(levelClock * rate, cameraModel, cameraNode.c_str(), &camera, &cameraFov);
    }
}

bool Level::checkpointSaved() {
    for (int index = 0; index < kCheckpointRecords; ++index)
        if (savedFlag(index)) return true;
    return false;
}

void Level::forgetCheckpoint() { forgetEveryRecord(); }

int Level::checkpointRecordIndex() const {
    return map.sequenced && turnPlayer >= 0 && turnPlayer < kCheckpointRecords ? turnPlayer : 0;
}

void Level::saveCheckpoint() {
    const int index = checkpointRecordIndex();
    checkpointLabelMs = 5000;
    savedFlag(index) = true;
    checkpointScenePropsPath = scenePropsPath;
    audio->saveTrackState(index);
    recordsKeeper() = this;
    checkpointLoopingSounds.clear();
    for (const LoopingSound& sound : loopingSounds) {
        if (!startedSound(sound.handle) || !audio->isPlaying(sound.handle)) continue;
        LoopingSound kept = sound;
        kept.playPosition = audio->playPosition(sound.handle);
        checkpointLoopingSounds.push_back(kept);
    }
    LevelCheckpoint& record = checkpointRecord(index);
    GameState& game = *GameState::instance();
    record.players.assign(game.players, game.players + kPlayers);
    for (PlayerInfo& copy : record.players) {
        const float limit = 0.66f * static_cast<float>(copy.profile.maxHealth());
        if (static_cast<float>(copy.damage) > limit) copy.damage = static_cast<int32_t>(std::floor(limit));
    }
    record.state = *this;
    record.particles = particles;
    record.map = saveMap(map);
    record.particleDensity = particleDensity();
    record.slowMotion = slowMotion;
    if (combat) combat->saveCheckpoint(index);
}

void Level::restoreCheckpoint() {
    const int index = checkpointRecordIndex();
    if (!savedFlag(index)) return;
    const LevelCheckpoint& record = checkpointRecord(index);
    if (combat) combat->removeSpawnColliders();
    const std::string propsPath = record.state.checkpointScenePropsPath;
    if (!propsPath.empty() && propsPath != scenePropsPath) applySceneProperties(propsPath);
    // The pointers the level owns are its own: the record only holds copies of them. Whether
    // this run continues, and whose turn it is, are this run's own, not the saved run's.
    const bool continuing = continueFromCheckpoint;
    const int32_t turn = turnPlayer;
    static_cast<LevelState&>(*this) = record.state;
    continueFromCheckpoint = continuing;
    turnPlayer = turn;
    particles = record.particles;
    restoreMap(map, record.map);
    setParticleDensity(record.particleDensity);
    setSlowMotion(record.slowMotion);
    rayTest.map = sunlightRayTest.map = &map;
    rayTest.combat = sunlightRayTest.combat = combat.get();
    if (combat) combat->restoreCheckpoint(index);
    restoredFromCheckpoint = true;

    GameState& game = *GameState::instance();
    for (int p = 0; p < kPlayers && p < static_cast<int>(record.players.size()); ++p) {
        PlayerInfo& live = game.players[p];
        if (map.sequenced && p != turnPlayer) {
            // Another hot-seat turn's player keeps the records of its own turn (this record's
            // copy of them is stale) and, out of play, the damage a fresh start gives it.
            live.damage = live.active ? 0 : -1;
            continue;
        }
        const uint8_t active = live.active;
        const int32_t notice = live.schemaNoticeTimerMs;
        PlayerProfile profile = live.profile;
        live = record.players[static_cast<size_t>(p)];
        // The saved run was played from the level's beginning; this one is not.
        live.fromLevelStart = 0;
        live.active = active;
        live.schemaNoticeTimerMs = notice;
        live.profile = std::move(profile);
    }
    if (combat) combat->createSpawnColliders();
    audio->restoreTrackState(index);
    restartCheckpointSounds();
    audio->resetInstanceLimits();
}

void Level::applySceneProperties(const std::string& path) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, path);
    if (!lines.empty()) map.loadSceneProperties(lines);
}

void Level::restartCheckpointSounds() {
    loopingSounds.clear();
    const PlayerInfo& main = GameState::instance()->mainPlayer();
    for (const LoopingSound& kept : checkpointLoopingSounds) {
        LoopingSound sound = kept;
        const auto found = scriptSounds.find(kept.name);
        Tolm::Sound_Buffer* buffer = found != scriptSounds.end() ? found->second : nullptr;
        // Positional first: a positional sound whose name makes it a voice stays positional.
        if (!kept.nonPositional) {
            sound.handle = audio->play3D(buffer, kSoundEffect, kept.volume, kept.loop, kept.priorityWeight,
                                         kept.minimumDistance);
            if (startedSound(sound.handle)) {
                Tolm::Matrix34 at;
                const float rate = kept.node.model >= 0 ? map.modelFrameRate(kept.node.model) : 0.0f;
                if (kept.node.model >= 0) map.nodeMatrix(at, kept.node, levelClock * rate);
                audio->place(sound.handle, kept.node.model >= 0 ? at.translation() : kept.position, Tolm::Vec3{});
                if (debugVoices && kept.loop) debugVoiceHandles.push_back(sound.handle);
            }
        } else if (kept.voice) {
            sound.handle = audio->play(buffer, kSoundVoice, kept.volume, kept.loop, kept.priorityWeight);
            const Tolm::WString key(kept.name.begin(), kept.name.end());
            if (Tolm::localisation.keyCount(key, Tolm::Probe::SubtitleKey) >= 1 && main.profile.options.subtitles) {
                subtitle = Tolm::localisation.text(key);
                subtitleActive = true;
            }
            subtitleVoice = sound.handle;
        } else {
            sound.handle = audio->play(buffer, kSoundEffect, kept.volume, kept.loop, kept.priorityWeight);
        }
        if (startedSound(sound.handle)) audio->seek(sound.handle, kept.playPosition);
        loopingSounds.push_back(sound);
    }
}

void Level::unload() {
    scenePropsPath.clear();
    checkpointScenePropsPath.clear();
    levelScenePropsPath_.clear();
    forgetEveryRecord();
    Tolm::debugConsole << "ZWALNIAM LEVEL\n";
    editorNodeTypes.clear();
    for (const ParticleDuration& d : particleDurations()) particles.removeSystem(d.name);
    for (OnCameraAsset& asset : onCameraAssets) delete asset.image;
    onCameraAssets.clear();
    // The channels would name the level's last tracks, and so keep them loaded, until the next
    // level clears them; what plays goes on.
    for (int channel = 0; channel < SoundManager::kTrackChannels; ++channel)
        audio->fadeToTrack(nullptr, 0, 1.0f, false, channel);
    for (const NamedSound& s : musicSounds) audio->releaseSound(s.sound, kSoundMusic);
    for (const NamedSound& s : ambientSounds) audio->releaseSound(s.sound, kSoundAmbient);
    musicSounds.clear();
    ambientSounds.clear();
    bonusDefs().clear();
    audio->resetInstanceLimits();
    audio->releaseCategories(kSoundEffect | kSoundVoice);
    if (combat) combat->unload();
    Modul::unload();
}

}  // namespace Level
