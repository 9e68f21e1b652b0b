#pragma once
// One player weapon as its ".gun" file describes it: models, sounds, timings, ammunition,
// particle and muzzle settings, animation frame ranges, pointer limits and behaviour flags.
// One definition is shared by the weapon instances of all four players.
//
// The file is a list of lines. A line with a colon whose text holds one of the keys (searched
// in a fixed order, the first found decides) sets that key's field from the text after the
// first colon with every blank removed; any other line may hold one flag word, the first of
// a fixed order taking effect. So "PROJECTILES_FIRE_RUMBLE" sets only the rumble flag and
// every flag word needs a line of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"

class Blob;
class CombatAssets;
struct ProjectileDef;

namespace Tolm {
class Object;
class Sound_Buffer;
}  // namespace Tolm

// The shared cache of first-person throw models kept by the player weapon slots: weapons with
// the same throw model get the one object.
class ThrowModelCache {
public:
    virtual ~ThrowModelCache() = default;
    virtual Tolm::Object* getModel(const std::string& path) = 0;
};

class WeaponDef {
public:
    // Sets the defaults, then reads "assets/guns/<name>.gun" of the archive. Models and sounds
    // come from assets (the throw model from the cache; none without one). A name with no
    // file keeps the defaults, with a warning in the log; so does a particle scale past the
    // float range (the warning names the entry and key).
    WeaponDef(CombatAssets& assets, ThrowModelCache* modelCache, const std::string& name, const Blob& archive);
    WeaponDef(const WeaponDef&) = delete;
    WeaponDef& operator=(const WeaponDef&) = delete;

    void load(CombatAssets& assets, const Blob& archive);

    // Once the weapon model is ready: the lowered, cover and barrel poses and the inverse of
    // the model's own camera. In every call, also before that, projectileType is looked up in
    // the level's projectile definitions by projectileName.
    void bindNodes(const std::vector<ProjectileDef>& projectiles);

    int32_t logic = 0;  // 0 standard, 1 shotgun, 2 tank
    ThrowModelCache* modelCache = nullptr;
    Tolm::Object* weaponModel = nullptr;
    Tolm::Object* throwModel = nullptr;
    Tolm::Matrix34 hideNode;
    Tolm::Matrix34 coverNode;
    Tolm::Matrix34 smokeNode;
    Tolm::Matrix34 cameraNode;
    Tolm::Sound_Buffer* shootSound = nullptr;
    Tolm::Sound_Buffer* reloadSound = nullptr;
    Tolm::Sound_Buffer* emptySound = nullptr;
    float shootVolume = 1.0f;
    float reloadVolume = 1.0f;
    std::string name;
    std::string projectileName;
    std::string projectileNode;
    int32_t targeterId = 1;
    int32_t iconId = 1;
    float cursorLeft = -1000.0f;
    float cursorRight = -1000.0f;
    float cursorTop = -1000.0f;
    float cursorBottom = -1000.0f;
    bool muzzle2D = false;
    float damage = 1.0f;
    float reloadTime = 1.0f;
    // Negative: semi-automatic, the magnitude being the time between shots.
    float autoShootTime = 0.075f;
    float recoilTime = 0.0f;
    float heatBuildUp = 0.0f;
    int32_t clipSize = -1;         // -1: no clip
    int32_t projectilesNum = 3;    // -1: the player's own grenade supply
    int32_t projectileType = -1;   // index in the level's projectile definitions
    float projectileRecoveryTime = -1.0f;
    int32_t minigunBarrelThreshold = 1500;
    bool shotgunFire = false;
    bool sniperMag = false;
    std::string recoilParticleName;
    float recoilParticleSize = 1.0f;
    float recoilParticlePower = 1.0f;
    float recoilParticleIntens = 1.0f;
    float hitParticleSize = 1.0f;
    float hitParticlePower = 1.0f;
    float hitParticleIntens = 1.0f;
    std::vector<int32_t> muzzleIds;
    float muzzleSize = 2.0f;
    float recoilStartFrame = 0.0f;
    float recoilEndFrame = 0.0f;
    float preReloadStartFrame = 0.0f;
    float preReloadEndFrame = 0.0f;
    float postReloadStartFrame = 0.0f;
    float postReloadEndFrame = 0.0f;
    float reloadStartFrame = 0.0f;
    float reloadEndFrame = 15.0f;
    float preShootingStartFrame = 0.0f;
    float preShootingEndFrame = 0.0f;
    float postShootingStartFrame = 0.0f;
    float postShootingEndFrame = 0.0f;
    float muzzleStartFrame = 0.0f;
    float muzzleEndFrame = 10.0f;
    float projectileCookFrame = -1.0f;
    float projectileThrowFrame = -1.0f;
    float decalsSize = 0.5f;
    bool alternativeFire = false;
    bool infiniteClips = false;
    bool delayedFire = false;
    bool trail = false;
    bool tracing = true;
    bool projectilesFire = false;
    bool forceMuzzle = false;
    bool noReloadInfo = false;
    bool noDeathCamera = false;
    bool projectilesFireRumble = false;
    bool nodesBound = false;

private:
    // A projectile name without a definition is logged on the first binding only.
    bool missingProjectileLogged_ = false;
};

// The archive entry "assets/guns/<name>.gun" as the game finds it (entry names are lower
// case, so a name with capitals has none); empty when there is none.
std::string weaponFileEntry(const Blob& archive, const std::string& name);
