#pragma once
// Everything a level run changes, in one copyable record: the checkpoint keeps a copy of it
// and a retry assigns the copy back. Pointers to loaded images, objects and sounds are copied
// as pointers; nothing is loaded or released by a copy. The screen fields of the level (its
// parent, result, finished flag) are not part of it: they belong to the run in progress.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audio/mixer/SoundHandle.h"
#include "engine/core/WideString.h"
#include "engine/math/Matrix44.h"
#include "game/gui/TypewriterText.h"
#include "game/level/LevelCombat.h"
#include "game/level/LevelRayTest.h"
#include "game/level/LevelRecords.h"
#include "game/level/OnCameraAsset.h"
#include "game/level/ScreenOverlay.h"
#include "game/level/map/Flare.h"
#include "game/level/map/MapSettings.h"
#include "game/level/map/ZqMap.h"
#include "input/FreeCamera.h"

namespace Tolm {
class Image;
class Object;
class Sound_Buffer;
}  // namespace Tolm

namespace Level {

inline constexpr int kPlayers = 4;

// What the run is doing, which decides what each tick does.
enum class RunState : int32_t {
    Stage = 0,           // a combat stage: the clock loops over the stage's span until it is over
    Rail = 1,            // on the rails: the clock runs on and the script's events fire
    KillCamera = 2,      // a failed quick-time event's kill camera plays
    Ended = 3,           // the run has ended and waits for its screen to go
    CannotKillFade = 4,  // the slow fade of a "cannot kill" defeat
};

struct MuzzleFlash {
    int32_t timeMs = 0;
    int32_t variant = -1;
    int32_t previousVariant = -1;
};

struct BloodSplat {
    float x = 0.0f;
    float y = 0.0f;
    float size = 2.0f;
    int32_t variant = 0;
};

struct DamageIndicator {
    int32_t side = 0;  // 0 on screen, 1 left, 2 right
    float time = 2.0f;
};

// Six on-camera assets, one per device variant, of which the tick shows the current one.
struct OnCameraGroup {
    bool switching = false;
    int32_t assets[6] = {-1, -1, -1, -1, -1, -1};
};

struct FlarePlacement {
    ZqMapNodeRef node;
    int32_t flare = 0;
};

struct PendingSpawnReset {
    int32_t ms = 0;
    std::string spawn;
};

struct NamedSound {
    Tolm::Sound_Buffer* sound = nullptr;
    std::string name;
};

struct NamedImage {
    std::string name;
    Tolm::Image* image = nullptr;
};

struct LevelSounds {
    Tolm::Sound_Buffer* getDown = nullptr;
    Tolm::Sound_Buffer* needMedic = nullptr;
    Tolm::Sound_Buffer* outOfAmmo[2] = {};
    Tolm::Sound_Buffer* filmText = nullptr;
    Tolm::Sound_Buffer* warning[2] = {};
    Tolm::Sound_Buffer* hiddenObject = nullptr;
};

struct LevelState {
    float demolitionDamage = 0.0f;
    // Every hit on a spawn point adds its damage here too, and takes it off damageToGo while
    // that is above 0.
    float damageDealt = 0.0f;
    float damageToGo = 0.0f;
    bool debugVoices = false;
    std::vector<SoundHandle> debugVoiceHandles;
    float fadeStep = 0.0f;
    float fadeValue = 0.0f;
    bool fadeActive = false;
    bool endAfterFade = false;
    uint8_t timeline = 0;
    int16_t voiceCooldownMs = 0;
    bool invulnerable = false;
    int32_t playTimeMs = 0;
    TypewriterText filmText;
    Tolm::FreeCamera freeCamera;
    bool freeCameraAllowed = true;
    bool continueFromCheckpoint = false;
    std::string levelDir = "data/levels/default/";
    int32_t levelNumber = 0;
    std::string scenePropsPath;
    std::string checkpointScenePropsPath;
    bool firstFrame = false;
    bool goodMode = false, editMode = false, screenMode = false, allWeaponsMode = false, hudOff = false,
         freeCam = false;
    int32_t particleInterval = 3;
    Tolm::Matrix44 camera;
    float cameraFov = 60.0f;
    float viewerStartTime = 0.0f;
    float stageLoopStart = 0.0f;
    float stageLoopEnd = 0.0f;
    float coverBlend = 0.0f;
    std::string coverCameras[3];
    bool weaponCoverLocked = false;
    int32_t healthHighlightMs[kPlayers] = {};
    int32_t ammoHighlightMs[kPlayers] = {};
    int32_t grenadeHighlightMs[kPlayers] = {};
    Tolm::WString subtitle;
    bool subtitleActive = false;
    SoundHandle subtitleVoice = 0;
    bool hudBlink = true;
    bool hudShown = true;
    int32_t checkpointLabelMs = 0;
    float pointerStart[kPlayers][2] = {};
    Tolm::Image* blackImage = nullptr;
    Tolm::Image* markerImage = nullptr;
    LevelSounds sounds;
    int32_t warningCooldownMs = 0;
    MuzzleFlash muzzleFlash[kPlayers];
    std::vector<BloodSplat> bloodSplats;
    std::vector<float> bloodSplatTimes;
    std::vector<DamageIndicator> damageIndicators;
    std::vector<PointsPopup> pointsPopups;
    std::vector<OnCameraAsset> onCameraAssets;
    std::vector<OnCameraGroup> onCameraGroups;
    float pathChoiceTimer = 0.0f;
    int32_t pathChoiceButton = -1;
    float bobAngle = 0.0f;
    float pathDefaultTime = -1.0f;
    std::vector<BonusEntry> bonusEntries[kPlayers];
    bool sniperBonusOff = false;
    std::vector<Flare> flares;
    std::vector<std::string> flareNames;  // parallel to flares; 0 is "default"
    std::vector<FlarePlacement> flareInstances;
    LevelRayTest rayTest;
    LevelRayTestSunlight sunlightRayTest;
    float timeSinceStart = 0.0f;
    float skipTarget = -1.0f;
    bool skipOffered = false;
    Tolm::Image* vignette = nullptr;
    std::vector<NamedImage> vignettes;
    VignetteRing vignetteRing;
    int32_t cameraModel = -1;
    std::string cameraNode = "Camera001";
    float levelClock = 0.0f;
    int32_t stageTimeMs = 0, stageHoldMs = 0, stageKey = 0;
    Tolm::Object* allCamerasModel = nullptr;
    Tolm::Object* loopCoverModel = nullptr;
    std::string cameraOverride = "NULL";
    float loopCameraTime = 0.0f;
    Tolm::Object* deathModel = nullptr;
    bool deathCamActive = false;
    float deathCamTime = 0.0f;
    bool killCamActive = false;
    std::string killCamNode;
    float killCamStart = 0.0f, killCamEnd = 0.0f;
    Tolm::Object* hitModel = nullptr;
    float hitCamTime = 0.0f;
    bool hitCamActive = false;
    std::string hitCamNode;
    bool addExcepPlayers[kPlayers] = {};
    int32_t turnPlayer = 0;
    std::map<std::string, Tolm::Sound_Buffer*> scriptSounds;
    bool demolitionActive = false;
    float challengeCountdown = 0.0f, demolitionTarget = 0.0f, demolitionPenalty = 0.0f;
    float challengeResultTime = 0.0f;
    bool challengeWon = false;
    bool stageCountdownActive = false, stageCountdownDeathCam = false;
    uint32_t nextEvent = 0;
    std::vector<NamedSound> musicSounds;
    std::vector<NamedSound> ambientSounds;
    std::vector<LoopingSound> loopingSounds;
    std::vector<LoopingSound> checkpointLoopingSounds;
    std::string defaultGround = "ground";
    std::string ground = "ground";
    float footstepVolume = 1.0f;
    float harmVolume = 1.1f;
    std::string harmType = "std";
    std::vector<PendingSpawnReset> pendingSpawnResets;
    int32_t effectCounter = 0;
    std::vector<TimedEffect> timedEffects;
    int32_t outOfAmmoMs[kPlayers] = {};
    float pulse = 0.0f;
    float endCountdown = -1.0f;
    bool endVictory = false;
    LevelDistances distances;
    bool pointerFrozen = false;
    std::vector<std::string> hiddenLayers;
    RunState state = RunState::Rail;
    bool crossCover = false;
    int32_t coverSide = -1;
    int32_t destroyedCount = 0;
    bool restoredFromCheckpoint = false;
    int32_t qteResult = -1;
};

}  // namespace Level
