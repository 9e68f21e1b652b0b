#pragma once
// A live level with a combat manager whose players hold weapons made in the test, on a ground
// of concrete (hit effect "hit_fx") seen from 10 units up, looking 45 degrees down along +x:
// the ray through the screen's centre meets the ground at (10, 0, 0). The manager records the
// hit sounds and splash damage asked of it.
#include <memory>
#include <string>
#include <vector>

#include "AiFixture.h"
#include "game/combat/weapons/WeaponDef.h"

namespace SpawnTest {

class ArmedMechanic : public Mechanic {
public:
    const WeaponDef* currentWeaponDef(int player) const override {
        return player >= 0 && player < 4 ? weapons[player] : nullptr;
    }
    void playHitSound(int material, const Tolm::Vec3& position) override {
        hitSounds.push_back(material);
        Mechanic::playHitSound(material, position);
    }
    void splashDamage(const Tolm::Vec3& position, float radius, int player, const Tolm::Matrix44& shot,
                      Level::Level& level, float damage, bool counts) override {
        splashes.push_back({position, radius, player, damage});
        Mechanic::splashDamage(position, radius, player, shot, level, damage, counts);
    }
    struct Splash {
        Tolm::Vec3 position;
        float radius = 0.0f;
        int player = 0;
        float damage = 0.0f;
    };
    const WeaponDef* weapons[4] = {};
    std::vector<int> hitSounds;
    std::vector<Splash> splashes;
};

class ShotFixture : public AiFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // A weapon of the name with the definition's defaults (no file).
    WeaponDef& makeWeapon(const std::string& name);
    // The ground's collider with that material (-1 for none).
    void addGround(int material);
    // Particle effects the level has started, by system name.
    int effectsStarted() const;
    void aim(float x, float y, int player = 0);

    ArmedMechanic* armed = nullptr;
    std::unique_ptr<CombatTest::LoadedModel> ground;
    std::vector<std::unique_ptr<WeaponDef>> weapons;
};

}  // namespace SpawnTest
