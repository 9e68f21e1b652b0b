#pragma once
// One projectile kind (grenade, rocket, tank shell) as its file under "assets/projectiles/" of
// the level archive describes it. The combat manager reads every file of that folder at level
// load; weapons name their projectile kind and find it by its index in that list.
//
// Lines are "KEY: value"; "//" starts a comment. Each key must open its line and every key is
// tried on every line; a line holding LOW SPEED DETONATION OFF lets the projectile roll until
// its fuse ends.
#include <cstdint>
#include <string>
#include <vector>

class Blob;
class CombatAssets;

namespace Tolm {
class Object;
class Sound_Buffer;
}  // namespace Tolm

struct ProjectileDef {
    // Reads the archive entry; name becomes the entry's file name up to its last ".". Keys the
    // file lacks keep the defaults below, as does a speed, bounce or particle scale past the
    // float range (logged with the entry and key).
    void load(const std::string& entry, CombatAssets& assets, const Blob& archive);

    std::string name;
    Tolm::Object* model = nullptr;
    Tolm::Sound_Buffer* explosionSound = nullptr;
    Tolm::Sound_Buffer* launchSound = nullptr;
    float explosionVolume = 2.0f;
    float explosionSourceSize = 3.0f;  // minimum distance of the 3D sound
    float explosionPriority = 1.0f;
    float launchVolume = 1.0f;
    float launchPriority = 1.0f;
    float throwAnimationFrames = 0.0f;
    float throwMoment = 0.0f;
    float bounce = 0.0f;          // speed factor at each bounce
    float detonationTime = 0.0f;  // seconds from the launch
    float speed = 0.0f;           // units per second
    float range = 0.0f;           // splash radius
    float damage = 0.0f;
    std::string particleType;
    float particlePower = 0.0f;
    float particleSize = 0.0f;
    float particleIntens = 0.0f;
    std::string trailType;
    float trailPower = 0.0f;
    float trailSize = 0.0f;
    float trailIntens = 0.0f;
    std::string node;
    int32_t nodeIndex = -1;
    // Units per second squared; the file gives a whole number.
    float gravity = 9.81f;
    int32_t iconId = 0;
    bool lowSpeedDetonation = true;
};

// Empties the list, then appends one definition per entry of "assets/projectiles/".
void loadProjectileDefs(const Blob& archive, CombatAssets& assets, std::vector<ProjectileDef>& out);

// The index of the definition with exactly that name, or -1.
int32_t projectileIndex(const std::vector<ProjectileDef>& projectiles, const std::string& name);
