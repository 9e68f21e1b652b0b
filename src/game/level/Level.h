#pragma once
// The screen a mission is played on. It owns what lives only while a level runs: the map, the
// particles, the combat (through LevelCombat), the editor node types, and the run's state in
// its LevelState base. One live level exists at a time (the singleton); the checkpoint keeps a
// copy of its state that a retry brings back.
//
// Main thread only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/files/Blob.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "game/gui/LayoutGUI.h"
#include "game/level/HudTally.h"
#include "game/level/LayoutHud.h"
#include "game/level/LevelCombat.h"
#include "game/level/LevelMenus.h"
#include "game/level/LevelHudAssets.h"
#include "game/level/LevelServices.h"
#include "game/level/LevelState.h"
#include "game/level/map/EditorNode.h"
#include "game/level/map/ZqMap.h"
#include "game/level/script/ScriptParser.h"
#include "game/particles/ParticleManager.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

#include "game/state/PlayerInfo.h"

namespace Level {

// What the map keeps that a run changes.
struct MapCheckpoint {
    std::vector<AmbientLayerState> ambientStates;
    std::vector<float> ambientTimers;
    SunSettings sun;
    float nearClip = 1.0f;
    float farClip = 10000.0f;
    float particleColour[3] = {1.0f, 1.0f, 1.0f};
    bool sequenced = false;
};

// A damage for heroHit, which carries 16 signed bits: a larger one (an unsigned 16-bit forced
// hit, a gesture's 32-bit damage) is the most the hit holds rather than its low bits, which
// could read as a negative damage that heals.
constexpr int16_t heroHitDamage(int damage) {
    return static_cast<int16_t>(std::clamp<int>(damage, std::numeric_limits<int16_t>::min(),
                                                std::numeric_limits<int16_t>::max()));
}

class Level : public Modul, public Singleton<Level>, public LevelState {
public:
    Level();
    ~Level() override;

    // --- Screen.
    void update() override;
    void frameUpdate() override;
    // The frame: the world, the level's 2D items, the HUD, the fade and the shared notices.
    void render() override;
    void start() override;
    void loadResources() override;
    void unload() override;
    void refreshHints() override {}
    // The world shows between the letterbox bands of a narrower screen and across the whole
    // width of a wider one.
    Tolm::Rect pictureArea() const override;

    // --- Set-up.
    void setLevel(const std::string& dir, int number);
    void setViewerOptions(bool hudOff, bool allWeaponsMode, bool goodMode, bool editMode, bool screenMode,
                          bool freeCam, int reserved, float startTime);
    // The combat the level talks to; the level owns it.
    void setCombat(std::unique_ptr<LevelCombat> newCombat);
    // Where sounds, the HUD calls and the 2D draws go; the level does not own them. Null
    // restores the defaults (the HUD's is the level's own layout).
    void setAudio(LevelAudio* newAudio);
    void setHud(LevelHud* newHud);
    void setPainter(LevelPainter* newPainter);

    // --- The checkpoint.
    // The checkpoint keeps the level's state record, its map state and particles, the players'
    // records, the particle density and slow motion and, through LevelCombat, the combat's own
    // state. Nothing is loaded or released by either, and a restore leaves the other screen
    // fields of the run in progress alone. Each hot-seat turn keeps a record of its own, and
    // its restore brings back only the turn player's record; a turn that saved none starts
    // afresh.
    void saveCheckpoint();
    void restoreCheckpoint();
    // Some record is saved (a hot-seat turn's, or the run's).
    static bool checkpointSaved();
    // Forgets every record (the game flow's restart of a mission).
    static void forgetCheckpoint();
    void jumpToTime(float t);
    // Outside 0..3 isPlayerOut stops the program; isPlayerIn answers false.
    bool isPlayerOut(int player) const;
    bool isPlayerIn(int player) const;

    // --- Play, damage and the end of the run.
    Tolm::WString play(bool continueFromCheckpoint, Modul* parent);
    void playerHurt(int player, int damage, bool ignoreInvulnerable);
    void heroHit(float x, float y, int variantBase, int variantRange, bool holdFire, int16_t damage, bool splats,
                 bool single);
    void setUpFatalHit();
    void endLevel(bool victory, bool cannotKill);
    // The run is on its way to a lost end: every player out (the death camera, or the fade
    // that ends the run), the kill camera, or the cannot-kill fade. A victory the script brings
    // meanwhile does not end it, nor does a checkpoint save it.
    bool defeatUnderway() const;
    void awardBonus(const std::string& name, int player, const Tolm::WString& text);
    void checkHiddenObjects();
    void playFootstep();
    // The tick's way out: the particle count factor back to 1, every sound stopped, the run
    // ended with the result.
    void finishWith(const Tolm::WString& text);

    // --- Camera, ray tests, on-camera assets and timed effects.
    void applyCamera(const Tolm::Matrix44& cameraMatrix);
    int findCameraModel();
    int loadOnCameraAsset(const std::string& assetName);
    int spawnParticleEffect(const std::string& system, const Tolm::Matrix34& transform, const float power[2],
                            const float intensity[2], const float size[2], const float colourScale[3],
                            const std::string& node, const float zone[3]);
    // durationMs -1: the effect runs until it is stopped.
    int spawnParticleEffectEx(const std::string& system, const Tolm::Matrix34& transform, int durationMs,
                              const float zone[3], const float power[2], const float intensity[2],
                              const float size[2], const float colourScale[3], const std::string& node);
    ParticleEmitterInstance* findEmitterInstance(int id);
    bool stopEmitterInstance(int id);
    void startMuzzleFlash(int player, int timeMs);
    int muzzleFlashVariant(int player) const;
    int flashHealth(int player);
    int flashAmmo(int player);
    int flashGrenades(int player);
    void bonusPopupRect(float progress, int player, float out[4]);
    bool pathButtonDown(int direction, int player) const;
    void splashDamage(const Tolm::Vec3& position, float radius, int player, float damage, bool counts);
    void alert(const Tolm::Vec3& position, float radius, const std::string& event, float parameter);

    // Where the death camera's model is drawn: the rail camera at the rail's frame times the
    // model's "DeathCam" camera at deathCamTime, its first element negated.
    Tolm::Matrix34 deathModelPlacement();

    // --- The HUD. The camera position is the render's; the panels come with the HUD.
    void drawHud(float cameraX, float cameraY, float cameraZ);
    void drawPlayerPanels();

    // --- The level script. Reads the script of the archive entry into the event list, loading
    // the tracks, vignettes and on-camera assets it names; false when the entry is missing.
    // problemCount, when given, receives how many problems the parse printed.
    bool parseScript(const Blob& archive, const std::string& path, ScriptNames& names,
                     std::size_t* problemCount = nullptr);
    // Runs one event; the answer: 0 go on, 1 stop this tick's dispatch, 2 the level ended.
    virtual int runScriptEvent(const LevelScriptEvent& event);
    // The cutscene skip: runs the events before the target that leave lasting state behind.
    // A level that has ended takes none.
    void replayScriptEvents(float target);
    // One of the two warning sounds, at most once a second.
    void playProximityWarning();

    // --- The tick's parts: bonus pop-ups, the screens it runs, its program-wide counters.
    void updateBonusPopups();
    void drawBonusPopups();
    // Null restores the stand-ins.
    void setMenus(LevelMenus* newMenus) { menus = newMenus != nullptr ? newMenus : &LevelMenus::standIn(); }
    LevelMenus* menus = &LevelMenus::standIn();
    int particleTicks = 0;
    int blinkMs = 0;
    float pulseStep = 0.0015f;
    // --- End of the tick's parts.
    LayoutGUI hudLayout;
    LevelHudAssets hudAssets;

    // --- Loading.
    // The level's load (its loadResources): the archive, HUD, camera models, construct lists,
    // flares, script, scene description, map and combat data; every image, object and sound
    // is queued on the background loader. Stops early only where the level could not run;
    // see loadError.
    void loadMOD();
    // True after a load the level must not run: the archive failed its check or has no
    // script, the scene description or the map file was refused, or the HUD layout lacks
    // helpers. loadErrorMessage says what failed.
    bool loadError() const { return !loadErrorMessage_.empty(); }
    const std::string& loadErrorMessage() const { return loadErrorMessage_; }
    // The archive the load opens and the digest it must have (32 lower-case hex digits); the
    // program's own "data/ai.zip" and its built-in digest by default.
    void setArchive(const std::string& path, const std::string& expectedDigest);
    // The digest this build's data/ai.zip has, which a load holds the archive to by default.
    static const char* builtInArchiveDigest();
    // The archive of the load in progress (empty outside a load), for the combat's load.
    const Blob& archive() const;
    // The preloads, before any level: every compiled particle system of
    // "data/assets/particle/" with its textures requested through owner, in place of what an
    // earlier preload gave.
    static void preloadParticles(Modul* owner);
    // One system's folder (ending in "/"): the system joins the particle definition list;
    // the answer is its name and longest emitter life in ms, less 35.
    static ParticleDuration loadParticleFolder(const std::string& folder, Modul* owner);
    // The sound sets of "data/sounds/footsteps.cfg" and "data/sounds/harm.cfg".
    void loadFootsteps();
    void loadHarmSounds();
    // The script check: parses the script of "data/ls.zip" at path (its problems printed), then
    // forgets its events.
    enum class ScriptCheck { Good, Missing, NoEvents, Faulty };
    ScriptCheck preloadScript(const std::string& path);

    // The level's "_usedEnemis" lines, read by the load; the map adds the enemy types only its
    // nodes name, and the combat loads them all.
    std::vector<Tolm::WString> usedEnemies;

    std::vector<std::unique_ptr<EditorNodeType>> editorNodeTypes;
    ParticleManager particles;
    ZqMap map;
    std::unique_ptr<LevelCombat> combat;
    // The HUD calls over hudLayout (before hud, which points at it by default).
    LayoutHud layoutHud{hudLayout};
    LevelAudio* audio;
    LevelHud* hud;
    LevelPainter* painter;
    // Told of each rarely seen item the frame draws; none in the game.
    HudTally* hudTally = nullptr;
    void tally(HudItem item) {
        if (hudTally != nullptr) hudTally->drew(item);
    }
    // Tolm::clockMs of the last drawn frame.
    int64_t lastRenderMs = 0;

private:
    // --- Loading.
    void loadHudHelpers(HudHelperGroup group, std::vector<std::string>& missing);
    Tolm::Sound_Buffer* requestSound(const std::string& name, int category);
    void loadSoundSets(const std::string& path, SoundSets& sets);
    void loadFlares();
    void failLoad(const std::string& message);
    // A load stopped where the level could not run: no archive and no script events left.
    void abandonLoad();
    std::string archivePath_ = "data/ai.zip";
    std::string archiveDigest_;
    std::unique_ptr<Blob> archive_;
    std::string loadErrorMessage_;

    // The node's world matrix at the time; false when the map has no such node.
    bool nodePosition(const char* node, float time, Tolm::Matrix34& matrix);
    void runSoundEvent(const LevelScriptEvent& event);
    void runParticleEvent(const LevelScriptEvent& event);
    int runStageEvent(const LevelScriptEvent& event);
    void runGestureEvent(const LevelScriptEvent& event);
    void runInstructionEvent(const LevelScriptEvent& event);
    void runHeroKillEvent(const LevelScriptEvent& event);
    void runCheckPointEvent();
    // The checkpoint record of the run: the turn player's in a hot-seat run, else the first.
    int checkpointRecordIndex() const;
    // The run's fresh start (no checkpoint to continue from).
    void freshStart();
    void resetPlayerForRun(int player);
    void startHitCamera();
    void playHarmSound();
    void playVoice(float volume);
    void allOutCheck();
    void restartCheckpointSounds();
    // Reads a scene property file into the map; a file that gives no lines changes nothing.
    void applySceneProperties(const std::string& path);
    // The scene property file the level's description chose, which every fresh start takes.
    std::string levelScenePropsPath_;
    // The tick's steps.
    void tickSpecialCameras();
    void tickChallenges();
    void tickTimers();
    // false when the run ended inside the state's work.
    bool tickState(bool& clockRan);
    void tickStage();
    void tickCover();
    bool tickRail(bool& clockRan);
    void tickEffects(bool clockRan);
    void tickLoopingSounds();
    void tickOnCameraGroups();
    // false when the pause ended the run.
    bool tickPause();
    void updateCamera();
    // camera = camera x the offset of the model's camera node at the time.
    void applyCameraOffset(Tolm::Object* model, const char* node, float time);
    void drawWorld(const Tolm::Matrix44& view);
    void drawFlares(const Tolm::Vec3& eye);
    void drawCountdown(float seconds, const char16_t* info);
    void drawLevelItems();
    void drawLetterboxBands();
    void drawCrosshairs(int activePlayers);
    void drawLifeBars(const Tolm::Vec3& eye);
    void drawPointsPopups();
    void drawDebugVoices();
    void drawPanelBars(int slot, const CombatWeaponStatus& status);

    // The life bars of the frame being drawn.
    std::vector<CombatLifeBar> lifeBars_;
    int addTimedEffect(const std::string& system, const Tolm::Matrix34& transform, int durationMs, bool endless,
                       bool countsAlways, const float zone[3], const float power[2], const float intensity[2],
                       const float size[2], const float colourScale[3], const std::string& node);
};

// Set by the AI's cover breaker: nobody may take cover (the level start clears it).
bool& coverBroken();

// One checkpoint record: the four players' records as the checkpoint keeps them, with the
// script's particle density and slow motion, which the end of every run gives up.
struct LevelCheckpoint {
    LevelState state;
    ParticleManager particles;
    MapCheckpoint map;
    std::vector<PlayerInfo> players;
    float particleDensity = 1.0f;
    bool slowMotion = false;
};

// The program-wide checkpoint records, one per hot-seat turn (tests look inside).
const LevelCheckpoint& levelCheckpoint(int record = 0);

}  // namespace Level
