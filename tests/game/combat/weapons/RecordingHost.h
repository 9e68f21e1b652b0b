#pragma once
// A combat manager stand-in for weapons: it records the shots and launches asked of it and
// answers the weapons' questions from its fields.
#include <vector>

#include "game/combat/weapons/ProjectileDef.h"
#include "game/combat/weapons/Weapon.h"
#include "game/shell/PlayerControls.h"

namespace WeaponTest {

class RecordingHost : public WeaponHost {
public:
    struct Shot {
        int player;
        float damage;
        bool sixRays;
        Tolm::Vec2 aim;  // the player's pointer, which the combat manager shoots through
    };
    struct Launch {
        int player;
        int type;
        int fuseMs;
    };
    void playerShot(const Tolm::Matrix44&, int player, Level::Level&, float damage, bool sixRays) override {
        shots.push_back({player, damage, sixRays, PlayerControls::instance()->pointerPosition(player)});
    }
    void spawnProjectile(int player, int type, int fuseMs) override { launches.push_back({player, type, fuseMs}); }
    bool isAvatarVisible() const override { return avatarVisible; }
    float weaponCoverBlend() const override { return coverBlend; }
    float weaponWalkPhase() const override { return walkPhase; }
    int weaponMainPlayer() const override { return mainPlayer; }
    void addShotEffect(const Tolm::Matrix34&, Tolm::Object*) override { ++shotEffects; }
    const std::vector<ProjectileDef>& weaponProjectiles() const override { return projectiles; }

    std::vector<Shot> shots;
    std::vector<Launch> launches;
    std::vector<ProjectileDef> projectiles;
    bool avatarVisible = true;
    float coverBlend = 0.0f;
    float walkPhase = 0.0f;
    int mainPlayer = 0;
    int shotEffects = 0;
};

}  // namespace WeaponTest
